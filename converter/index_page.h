#pragma once

#include <string>

namespace dwg {

// The index page: static HTML with its style and script inline, which reads
// its list from index.data.js beside it, then the texts it searches
// (index.texts.js), then a part of the texts' places when a hit is opened.
// Every name and text goes into the page as text (textContent), never as
// markup; links and pictures only to plain file names in the folder, and to
// the original drawings by their absolute paths.
const std::string& IndexPageHtml();

}  // namespace dwg
