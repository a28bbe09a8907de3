#pragma once

// What a vector document is made of, as the picture's paint engine hands it
// over: every writer gets the same calls in drawing order and streams them.

#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>

#include "documents/document_output.h"

class QPaintDevice;

namespace dwg {

class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
  virtual void SetTransform(const QTransform& transform) = 0;
  // What is drawn from now on shows only inside `rect` (page pixels);
  // nothing: everywhere.
  virtual void SetClip(const std::optional<QRectF>& rect) = 0;
  virtual void Lines(const QLineF* lines, int count, const QPen& pen) = 0;
  virtual void Rects(const QRectF* rects, int count, const QPen& pen, const QBrush& brush) = 0;
  virtual void Path(const QPainterPath& path, const QPen& pen, const QBrush& brush) = 0;
  // A run of text on one baseline, `width` pixels wide as Qt laid it out;
  // a text Qt splits between faces comes as adjacent runs.
  virtual void Text(const QPointF& baseline, const QString& text, const QFont& font, qreal width,
                    const QColor& colour) = 0;
  virtual DocumentOutput& Output() = 0;
};

std::unique_ptr<DocumentWriter> MakeSvgWriter(ByteSink& sink, int width, int height, const QString& title);
// Texts are laid out as on `device`, the picture they are drawn on.
std::unique_ptr<DocumentWriter> MakePdfWriter(ByteSink& sink, int width, int height, const QString& title,
                                              QPaintDevice& device);

}  // namespace dwg
