#include "documents/picture_device.h"

#include <algorithm>
#include <new>

#include "documents/document_output.h"
#include "documents/vector_picture.h"

namespace dwg {
namespace {

// The picture as an indexed image when it has at most 256 colours (a plot
// has a handful): the same pixels, encoded ten times faster and smaller.
// Otherwise the image itself.
QImage Indexed(const QImage& image) {
  QVector<QRgb> table;
  QImage indexed(image.size(), QImage::Format_Indexed8);
  if (indexed.isNull() && !image.isNull()) throw std::bad_alloc();  // Qt's way of saying it had no memory
  QRgb last = 0;
  uchar lastIndex = 0;
  bool any = false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      if (!any || in[x] != last) {
        const auto found = std::find(table.cbegin(), table.cend(), in[x]);
        if (found == table.cend()) {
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
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = fileName.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "png") return PictureFormat::Png;
  if (extension == "svg") return PictureFormat::Svg;
  if (extension == "pdf") return PictureFormat::Pdf;
  return std::nullopt;
}

PictureDevice::PictureDevice(PictureFormat format, int width, int height, ByteSink& sink, int pixelRatio)
    : sink_(sink) {
  switch (format) {
    case PictureFormat::Png:
      image_ = QImage(width * pixelRatio, height * pixelRatio, QImage::Format_RGB32);
      if (image_.isNull()) throw std::bad_alloc();  // no memory for its pixels
      image_.setDevicePixelRatio(pixelRatio);
      image_.fill(Qt::black);
      break;
    case PictureFormat::Svg:
      document_ = std::make_unique<VectorPicture>(DocumentFormat::Svg, width, height, sink);
      break;
    case PictureFormat::Pdf:
      document_ = std::make_unique<VectorPicture>(DocumentFormat::Pdf, width, height, sink);
      break;
  }
}

PictureDevice::~PictureDevice() = default;

QPaintDevice& PictureDevice::Device() {
  if (document_) return *document_;
  return image_;
}

void PictureDevice::Finish(const std::string& pictureName) {
  if (document_) return document_->Finish(pictureName);
  DocumentOutput output(sink_);
  OutputDevice device(output);
  const bool encoded = Indexed(image_).save(&device, "PNG");
  output.Flush();
  output.ThrowIfFailed(pictureName);
  if (!encoded) throw Failure(FailureKind::CannotEncodePicture, pictureName);
}

}  // namespace dwg
