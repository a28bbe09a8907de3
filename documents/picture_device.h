#pragma once

// Where a picture is drawn for saving: a PNG image, an SVG or a PDF document,
// all made the same way, at the paint box's size in pixels at 96 dpi, so that
// the same plotting gives the same places and font metrics on each. Vector
// documents keep lines as paths and texts as text, and go into their sink as
// they are drawn; a PNG is encoded into it at the end.

#include <QImage>
#include <QPaintDevice>
#include <memory>
#include <optional>
#include <string>

#include "scanner/byte_sink.h"

namespace dwg {

class VectorPicture;

enum class PictureFormat { Png, Svg, Pdf };

// By the name's extension (any case): .png, .svg, .pdf.
std::optional<PictureFormat> PictureFormatOfName(const std::string& fileName);

class PictureDevice {
 public:
  // A PNG may have `pixelRatio` pixels per pixel of the picture: the same
  // drawing, as a screen of that ratio shows it.
  PictureDevice(PictureFormat format, int width, int height, ByteSink& sink, int pixelRatio = 1);
  ~PictureDevice();
  PictureDevice(const PictureDevice&) = delete;
  PictureDevice& operator=(const PictureDevice&) = delete;

  QPaintDevice& Device();
  // Once every painter on the device has ended: writes the rest of the file.
  // Throws "Cannot encode picture <pictureName>" when there is no picture to
  // write (nothing was drawn, or it could not be encoded), and what the sink
  // threw.
  void Finish(const std::string& pictureName);

 private:
  ByteSink& sink_;
  QImage image_;
  std::unique_ptr<VectorPicture> document_;
};

}  // namespace dwg
