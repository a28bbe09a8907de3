/*
 * Picks a format from a file name and offers one paint device to draw on, whichever format it is.
 * PNG draws on the image and leaves document_ null; SVG and PDF set document_, so a null check
 * there tells the two cases apart. Draw on Device(), end the painter, then call Finish(). The sink
 * is held by reference and must outlive the object.
 */
#include "documents/picture_device.h"

#include <algorithm>
#include <new>

#include "documents/png_encoder.h"
#include "scanner/failure.h"
#include "documents/vector_picture.h"

namespace dwg {

std::optional<PictureFormat> PictureFormatOfName(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  // A dot counts only in the last path component: "plots.d/a" has a slash after its last dot and
  // so no extension.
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
      // At a ratio of 2, a 100 x 50 picture has 200 x 100 pixels but is still painted in 100 x 50
      // coordinates.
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
  if (image_.isNull()) throw Failure(FailureKind::CannotEncodePicture, pictureName);
  WritePng(image_, sink_, pictureName);
}

}  // namespace dwg
