#pragma once

#include <array>
#include <string_view>

#include "pads/pads_item_builder.h"
#include "scanner/byte_sink.h"

namespace dwg {

// The PADS section keywords; the writer uses the first-line, *SCH*, *TEXT*,
// *LINES* and *END* entries and the line end, the rest name sections this
// converter never writes.
inline constexpr std::array<std::string_view, 14> PadsKeywords = {
    "*PADS-POWERLOGIC-V4.0*", "*END*",      "*SCH*",     "*REMARK*",  "*LINES*",
    "*TEXT*",                 "*CAEDECAL*", "*PARTTYPE*", "*PART*",   "*BUSSES*",
    "*TIEDOTS*",              "*CONNECTION*", "*NETNAMES*", "\r\n",
};

// Writes the whole PADS file: the frame around the text items and the line
// items, every line but the last ("*END*") followed by CR LF.
void WritePadsFile(const PadsItems& items, ByteSink& sink);

}  // namespace dwg
