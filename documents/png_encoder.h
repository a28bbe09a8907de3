#pragma once

// The PNG file of a plot. A plot has a handful of colours: its pixels are
// written as indexes into a palette at the smallest bit depth that holds
// them (2 bits for the usual three colours), and deflated as runs (zlib's
// Z_RLE), which is what a plot's long rows of one colour are. That is a
// twentieth of the time of a general encoder at its default level, and a
// smaller file, with the same pixels. A picture of more than 256 colours is
// written as 8-bit RGB.

#include <QImage>
#include <string>

#include "scanner/byte_sink.h"

namespace dwg {

// `image` in Format_RGB32 (opaque). Throws "Cannot encode picture
// <pictureName>" when the compressor will not start, and what the sink throws.
void WritePng(const QImage& image, ByteSink& sink, const std::string& pictureName);

}  // namespace dwg
