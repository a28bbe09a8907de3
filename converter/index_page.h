#pragma once

#include <string>

namespace dwg {

// The index page: static HTML with its style and script inline, which reads
// its data from index.data.js beside it. Every name and text goes into the
// page as text (textContent), never as markup; links and pictures only to
// plain file names in the folder.
const std::string& IndexPageHtml();

}  // namespace dwg
