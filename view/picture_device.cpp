/*
 * Gives a painter a target in one of three formats and hands back the encoded file as a string.
 * SVG and PDF are written to an in-memory buffer, while a PNG is held as an image and encoded only
 * when its bytes are asked for. The extension of a file name picks the format.
 */
#include "view/picture_device.h"

#include <QPageSize>
#include <algorithm>

namespace dwg {
namespace {

constexpr int kDpi = 96;

// The picture as an indexed image when it has at most 256 colours (a plot
// has a handful): the same pixels, encoded ten times faster and smaller.
// Otherwise the image itself.
QImage Indexed(const QImage& image) {
  QVector<QRgb> table;
  QImage indexed(image.size(), QImage::Format_Indexed8);
  QRgb last = 0;
  uchar lastIndex = 0;
  bool any = false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      // Neighbouring pixels are often equal, so the table is searched only where the colour
      // changes.
      if (!any || in[x] != last) {
        const auto found = std::find(table.cbegin(), table.cend(), in[x]);
        if (found == table.cend()) {
          // A 257th colour has no 8-bit index, so the half-built copy is dropped.
          if (table.size() == 256) return image;
          table.push_back(in[x]);
        }
        last = in[x];
        lastIndex = static_cast<uchar>(std::find(table.cbegin(), table.cend(), in[x]) - table.cbegin());
        any = true;
      }
      out[x] = lastIndex;
    }
  }
  indexed.setColorTable(table);
  return indexed;
}

}  // namespace

std::optional<PictureFormat> PictureFormatOfName(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  // A slash after the last dot puts that dot in a folder's name, as in "a.b/plot", which has no
  // extension.
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = fileName.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "png") return PictureFormat::Png;
  if (extension == "svg") return PictureFormat::Svg;
  if (extension == "pdf") return PictureFormat::Pdf;
  return std::nullopt;
}

// The writers hold a pointer to buffer_, and it one to bytes_; declared in that order, they are
// destroyed in reverse, users first.
PictureDevice::PictureDevice(PictureFormat format, int width, int height) : format_(format), buffer_(&bytes_) {
  buffer_.open(QIODevice::WriteOnly);
  switch (format) {
    case PictureFormat::Png:
      image_ = QImage(width, height, QImage::Format_RGB32);
      image_.fill(Qt::black);
      break;
    case PictureFormat::Svg:
      svg_ = std::make_unique<QSvgGenerator>();
      svg_->setOutputDevice(&buffer_);
      svg_->setSize(QSize(width, height));
      svg_->setViewBox(QRect(0, 0, width, height));
      svg_->setResolution(kDpi);
      svg_->setTitle(QStringLiteral("Drawing Graphics"));
      break;
    case PictureFormat::Pdf:
      pdf_ = std::make_unique<QPdfWriter>(&buffer_);
      // One painter unit becomes 1/96 inch, so a width of 960 fills a page of 960 * 72 / 96 = 720
      // points.
      pdf_->setResolution(kDpi);
      // One page of the picture's size: pixels at 96 dpi, no margins.
      pdf_->setPageSize(QPageSize(QSizeF(width * 72.0 / kDpi, height * 72.0 / kDpi), QPageSize::Point,
                                  QStringLiteral("Picture"), QPageSize::ExactMatch));
      pdf_->setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf_->setTitle(QStringLiteral("Drawing Graphics"));
      break;
  }
}

QPaintDevice& PictureDevice::Device() {
  switch (format_) {
    case PictureFormat::Svg: return *svg_;
    case PictureFormat::Pdf: return *pdf_;
    case PictureFormat::Png: break;
  }
  return image_;
}

std::string PictureDevice::Bytes() {
  if (format_ == PictureFormat::Png) {
    // Clearing and rewinding lets a second call replace the earlier PNG instead of adding to it.
    bytes_.clear();
    buffer_.seek(0);
    Indexed(image_).save(&buffer_, "PNG");
  }
  return bytes_.toStdString();
}

}  // namespace dwg
