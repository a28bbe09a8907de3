#pragma once

// The entries an earlier dwg2pads left beside each drawing's outputs for its
// index (<name>.index.json, before the catalogue held the index): read into
// the catalogue once, when it is made, so that the folder's index keeps
// every drawing it listed. The files are left as they are.

#include <cstddef>
#include <string>

#include "converter/catalogue.h"

namespace dwg {

// Adds each entry of OUTDIR and the folders in it (links to folders not
// followed, folders that cannot be read passed over) whose fields are what
// dwg2pads wrote; returns how many. Throws a Failure where the catalogue
// cannot be written.
std::size_t AddOldEntries(const std::string& outDir, Catalogue& catalogue);

}  // namespace dwg
