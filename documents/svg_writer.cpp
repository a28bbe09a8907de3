// SVG written as it is drawn: QSvgGenerator keeps the whole body as a string
// until the painter ends, several times the file's size for a large drawing.

#include <cmath>
#include <cstdio>
#include <string>

#include "scanner/utf8.h"
#include "documents/vector_writer.h"

namespace dwg {
namespace {

// Text as XML character data or an attribute value. A character XML cannot
// hold becomes U+FFFD, so the file always parses; tab and line ends stay as
// they are.
void AppendXml(std::string& out, const QString& text) {
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
      c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i].unicode());
    } else if (QChar::isSurrogate(c)) {
      c = 0xFFFD;
    }
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      default: break;
    }
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
    AppendUtf8(out, c);
  }
}

std::string Colour(const QColor& colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red(), colour.green(), colour.blue());
  return text;
}

std::string Opacity(const char* name, const QColor& colour) {
  if (colour.alpha() == 255) return {};
  return std::string(" ") + name + "=\"" + Number(colour.alphaF()) + "\"";
}

std::string StrokeAttributes(const QPen& pen) {
  if (pen.style() == Qt::NoPen) return "stroke=\"none\"";
  const double width = pen.widthF() > 0 ? pen.widthF() : 1.0;  // a cosmetic pen is one pixel
  std::string out = "stroke=\"" + Colour(pen.color()) + "\"" + Opacity("stroke-opacity", pen.color()) +
                    " stroke-width=\"" + Number(width) + "\"";
  switch (pen.capStyle()) {
    case Qt::SquareCap: out += " stroke-linecap=\"square\""; break;
    case Qt::RoundCap: out += " stroke-linecap=\"round\""; break;
    default: out += " stroke-linecap=\"butt\""; break;
  }
  switch (pen.joinStyle()) {
    case Qt::RoundJoin: out += " stroke-linejoin=\"round\""; break;
    case Qt::BevelJoin: out += " stroke-linejoin=\"bevel\""; break;
    default: out += " stroke-linejoin=\"miter\""; break;
  }
  if (pen.style() != Qt::SolidLine) {  // Qt's dashes are in pen widths
    const QList<qreal> pattern = pen.dashPattern();
    out += " stroke-dasharray=\"";
    for (qsizetype i = 0; i < pattern.size(); ++i) {
      if (i > 0) out += ',';
      AppendNumber(out, pattern[i] * width);
    }
    out += "\" stroke-dashoffset=\"" + Number(pen.dashOffset() * width) + "\"";
  }
  return out;
}

std::string FillAttributes(const QBrush& brush) {
  if (brush.style() == Qt::NoBrush) return "fill=\"none\"";
  return "fill=\"" + Colour(brush.color()) + "\"" + Opacity("fill-opacity", brush.color());
}

std::string FontAttributes(const QFont& font) {
  std::string out = "font-family=\"";
  AppendXml(out, font.family());
  const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
  out += "\" font-size=\"" + Number(size) + "\"";
  if (font.weight() != QFont::Normal) out += " font-weight=\"" + std::to_string(font.weight()) + "\"";
  if (font.style() != QFont::StyleNormal) out += " font-style=\"italic\"";
  return out;
}

class SvgWriter final : public DocumentWriter {
 public:
  SvgWriter(ByteSink& sink, int width, int height, const QString& title)
      : out_(sink), width_(width), height_(height), title_(title) {}

  DocumentOutput& Output() override { return out_; }

  void Begin() override {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                       std::to_string(width_) + "\" height=\"" + std::to_string(height_) + "\" viewBox=\"0 0 " +
                       std::to_string(width_) + " " + std::to_string(height_) +
                       // The picture is drawn without antialiasing: readers that
                       // take the hint draw it on the same pixels.
                       "\" shape-rendering=\"crispEdges\" text-rendering=\"optimizeSpeed\">\n<title>";
    AppendXml(head, title_);
    head += "</title>\n";
    out_ << head;
  }

  void End() override {
    CloseText();
    CloseGroup();
    out_ << "</svg>\n";
    out_.Flush();
  }

  void SetClip(const std::optional<QRectF>& rect) override {
    CloseText();
    CloseGroup();
    clip_.clear();
    if (!rect) return;
    const std::string id = "clip" + std::to_string(++clips_);
    std::string path = "<clipPath id=\"" + id + "\"><rect x=\"";
    AppendNumber(path, rect->x());
    path += "\" y=\"";
    AppendNumber(path, rect->y());
    path += "\" width=\"";
    AppendNumber(path, rect->width());
    path += "\" height=\"";
    AppendNumber(path, rect->height());
    path += "\"/></clipPath>\n";
    out_ << path;
    clip_ = "clip-path=\"url(#" + id + ")\" ";
  }

  void SetTransform(const QTransform& transform) override {
    if (transform.isIdentity()) {
      transform_.clear();
      return;
    }
    transform_ = "transform=\"matrix(" + Number(transform.m11()) + "," + Number(transform.m12()) + "," +
                 Number(transform.m21()) + "," + Number(transform.m22()) + "," + Number(transform.dx()) + "," +
                 Number(transform.dy()) + ")\" ";
  }

  void Lines(const QLineF* lines, int count, const QPen& pen) override {
    if (pen.style() == Qt::NoPen) return;
    Group("fill=\"none\" " + StrokeAttributes(pen));
    element_.clear();
    for (int i = 0; i < count; ++i) {
      element_ += "<path d=\"M";
      Point(lines[i].p1());
      element_ += "L";
      Point(lines[i].p2());
      element_ += "\"/>\n";
    }
    out_ << element_;
  }

  void Rects(const QRectF* rects, int count, const QPen& pen, const QBrush& brush) override {
    Group(FillAttributes(brush) + " " + StrokeAttributes(pen));
    element_.clear();
    for (int i = 0; i < count; ++i) {
      element_ += "<rect x=\"" + Number(rects[i].x()) + "\" y=\"" + Number(rects[i].y()) + "\" width=\"" +
                  Number(rects[i].width()) + "\" height=\"" + Number(rects[i].height()) + "\"/>\n";
    }
    out_ << element_;
  }

  void Path(const QPainterPath& path, const QPen& pen, const QBrush& brush) override {
    if (path.isEmpty() || (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)) return;
    std::string fillRule = path.fillRule() == Qt::OddEvenFill ? " fill-rule=\"evenodd\"" : "";
    Group(FillAttributes(brush) + fillRule + " " + StrokeAttributes(pen));
    element_ = "<path d=\"";
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element& e = path.elementAt(i);
      if (e.isMoveTo()) element_ += "M";
      else if (e.isLineTo()) element_ += "L";
      else if (e.isCurveTo()) element_ += "C";
      else element_ += " ";
      Point(e);
    }
    element_ += "\"/>\n";
    out_ << element_;
  }

  void Text(const QPointF& baseline, const QString& text, const QFont& font, qreal width,
            const QColor& colour) override {
    const std::string attributes = "fill=\"" + Colour(colour) + "\"" + Opacity("fill-opacity", colour) +
                                   " stroke=\"none\" " + FontAttributes(font) + " xml:space=\"preserve\"";
    // One text element for a text Qt draws in parts (a character from
    // another face), as it is one text to whoever reads or searches the file.
    const bool continues = textOpen_ && group_ == clip_ + transform_ + attributes &&
                           baseline.y() == textEnd_.y() && std::abs(baseline.x() - textEnd_.x()) < 1e-3;
    if (!continues) {
      Group(attributes);
      element_ = "<text x=\"" + Number(baseline.x()) + "\" y=\"" + Number(baseline.y()) + "\">";
      AppendXml(element_, text);
      textOpen_ = true;
    } else {
      // Where Qt put this part, after the other face's characters: a reader
      // advances by its own faces' widths, which need not be Qt's.
      element_ = "<tspan x=\"" + Number(baseline.x()) + "\">";
      AppendXml(element_, text);
      element_ += "</tspan>";
    }
    out_ << element_;
    textEnd_ = QPointF(baseline.x() + width, baseline.y());
  }

 private:
  void Point(QPointF p) {
    AppendNumber(element_, p.x());
    element_ += ",";
    AppendNumber(element_, p.y());
  }

  void CloseText() {
    if (textOpen_) out_ << "</text>\n";
    textOpen_ = false;
  }

  void CloseGroup() {
    if (!group_.empty()) out_ << "</g>\n";
    group_.clear();
  }

  // Elements go into groups that carry their style, one group for each run
  // of elements drawn alike: the style is written once, not per line.
  void Group(const std::string& attributes) {
    CloseText();
    std::string wanted = clip_ + transform_ + attributes;
    if (wanted == group_) return;
    CloseGroup();
    out_ << "<g " << wanted << ">\n";
    group_ = std::move(wanted);
  }

  DocumentOutput out_;
  int width_;
  int height_;
  QString title_;
  std::string transform_;  ///< the group attribute, or empty for none
  std::string clip_;       ///< the group attribute of the clip in force, or empty
  int clips_ = 0;
  std::string group_;      ///< the open group's attributes; empty when none is open
  std::string element_;
  bool textOpen_ = false;
  QPointF textEnd_;
};

}  // namespace

std::unique_ptr<DocumentWriter> MakeSvgWriter(ByteSink& sink, int width, int height, const QString& title) {
  return std::make_unique<SvgWriter>(sink, width, height, title);
}

}  // namespace dwg
