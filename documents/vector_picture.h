#pragma once

#include <QPaintDevice>
#include <memory>
#include <string>

#include "scanner/byte_sink.h"

namespace dwg {

class DocumentWriter;
class DocumentEngine;

enum class DocumentFormat { Svg, Pdf };

// A picture drawn as an SVG or PDF document of `width` x `height` pixels at
// 96 dpi, written into the sink while it is drawn: lines as paths, texts as
// text. The document is complete when the painter on it ends; one painter
// per document. What is drawn is cut at the clip rectangle (a zoomed view's
// frame); no images or gradients: the plot draws none.
class VectorPicture final : public QPaintDevice {
 public:
  VectorPicture(DocumentFormat format, int width, int height, ByteSink& sink);
  ~VectorPicture() override;

  QPaintEngine* paintEngine() const override;
  // Once the painter has ended: throws "Cannot encode picture
  // <pictureName>" unless a whole document was written, and what the sink
  // threw.
  void Finish(const std::string& pictureName);

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  int width_;
  int height_;
  std::unique_ptr<DocumentEngine> engine_;
};

}  // namespace dwg
