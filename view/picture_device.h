#pragma once

// Where a picture is drawn for saving: a PNG image, an SVG or a PDF document,
// all made the same way, at the paint box's size in pixels at 96 dpi, so that
// the same plotting gives the same places and font metrics on each. Vector
// documents keep lines as paths and texts as text.

#include <QBuffer>
#include <QImage>
#include <QPaintDevice>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <memory>
#include <optional>
#include <string>

namespace dwg {

enum class PictureFormat { Png, Svg, Pdf };

// By the name's extension (any case): .png, .svg, .pdf.
std::optional<PictureFormat> PictureFormatOfName(const std::string& fileName);

class PictureDevice {
 public:
  PictureDevice(PictureFormat format, int width, int height);
  PictureDevice(const PictureDevice&) = delete;
  PictureDevice& operator=(const PictureDevice&) = delete;

  QPaintDevice& Device();
  // The file's bytes, once every painter on the device has ended.
  std::string Bytes();

 private:
  PictureFormat format_;
  QImage image_;
  QByteArray bytes_;
  QBuffer buffer_;
  std::unique_ptr<QSvgGenerator> svg_;
  std::unique_ptr<QPdfWriter> pdf_;
};

}  // namespace dwg
