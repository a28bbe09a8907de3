// SVG written as it is drawn: QSvgGenerator keeps the whole body as a string
// until the painter ends, several times the file's size for a large drawing.

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>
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
    // A high and a low surrogate together are one character, so the low one is consumed here too;
    // a surrogate without its partner is replaced.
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
  // Room for '#', six hex digits and the terminator, exactly 8.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red(), colour.green(), colour.blue());
  return text;
}

// Starts with a space so that it can directly follow another attribute, and is empty for an opaque
// colour, which is SVG's default. An alpha of 51 out of 255 is an opacity of 0.2.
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
  // SVG measures dashes in user units, so pattern and offset are multiplied by the width written
  // above: a pattern of 4, 2 at width 3 becomes 12, 6. A cosmetic pen counts as width 1 here too,
  // or its dashes would shrink to zero.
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
  // pixelSize() is -1 for a font set in points. At 96 dpi, 9 points are 9 * 96 / 72 = 12 pixels.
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
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                       "version=\"1.1\" width=\"" +
                       std::to_string(width_) + "\" height=\"" + std::to_string(height_) + "\" viewBox=\"0 0 " +
                       std::to_string(width_) + " " + std::to_string(height_) +
                       // The picture is drawn without antialiasing: readers that
                       // take the hint draw it on the same pixels.
                       "\" shape-rendering=\"crispEdges\" text-rendering=\"optimizeSpeed\">\n<title>";
    AppendXml(head, title_);
    head += "</title>\n";
    out_ << head;
  }

  // Closes from the inside out: text, group, document. Another order would nest the tags wrongly
  // and the file would not parse.
  void End() override {
    CloseText();
    CloseGroup();
    out_ << "</svg>\n";
    out_.Flush();
  }

  // The open group carries the old clip and cannot be changed once written, so it ends here.
  // Without a rectangle clip_ stays empty and later groups name no clip.
  void SetClip(const std::optional<QRectF>& rect) override {
    CloseText();
    CloseGroup();
    clip_.clear();
    if (!rect) return;
    // An id must be unique in the document, so the number goes up with each clip, even when a
    // rectangle comes back: clip1, clip2 and so on.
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

  // Writes nothing itself: the next Group() finds different attributes and starts another group.
  // The identity is kept as empty text, so that it adds no attribute.
  void SetTransform(const QTransform& transform) override {
    if (transform.isIdentity()) {
      transform_.clear();
      return;
    }
    // SVG takes the matrix as a, b, c, d, e, f with the translation last, which is Qt's m11, m12,
    // m21, m22, dx, dy in that order.
    transform_ = "transform=\"matrix(" + Number(transform.m11()) + "," + Number(transform.m12()) + "," +
                 Number(transform.m21()) + "," + Number(transform.m22()) + "," + Number(transform.dx()) + "," +
                 Number(transform.dy()) + ")\" ";
  }

  // Each line is a path of its own in the shared group, in the form M0,0L10,5. Without a pen
  // nothing would show, so not even a group is opened.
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
    // Qt stores a cubic curve as three elements, the first marked as a curve and the other two as
    // its data. The data points get only a space before them, which gives the form C1,2 3,4 5,6
    // for one curve.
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
    const bool boxes = IsReplacements(text);
    if (!continues) {
      Group(attributes);
      element_ = "<text x=\"" + Number(baseline.x()) + "\" y=\"" + Number(baseline.y()) + "\">";
      textOpen_ = true;
      drift_ = 0;
    } else {
      element_.clear();
    }
    if (continues || boxes) {
      // Where the picture puts this part, after the other face's characters
      // or the boxes: a reader advances by its own faces' widths, which need
      // not be Qt's.
      element_ += "<tspan x=\"" + Number(baseline.x() + drift_) + "\"" + (boxes ? " fill-opacity=\"0\"" : "") + ">";
      AppendXml(element_, text);
      element_ += "</tspan>";
    } else {
      AppendXml(element_, text);
    }
    if (boxes) {
      drift_ += DrawEmptyBoxes(QPointF(baseline.x() + drift_, baseline.y()), static_cast<int>(text.size()), font) - width;
    }
    out_ << element_;
    textEnd_ = QPointF(baseline.x() + width, baseline.y());
  }

 private:
  // Appends to element_, so the caller must have put the start of the element there already.
  void Point(QPointF p) {
    AppendNumber(element_, p.x());
    element_ += ",";
    AppendNumber(element_, p.y());
  }

  // A run of U+FFFD alone is what a text's control bytes become (a face of
  // their own draws them), where the picture draws the text face's empty
  // box: the characters stay in the text, drawn clear, and the box is drawn
  // in their place once the text element ends.
  static bool IsReplacements(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == QChar::ReplacementCharacter; });
  }

  // Draws `count` boxes from `start` as the picture does, the text face's
  // own width apart (the picture draws no other face for them); returns how
  // wide they are.
  double DrawEmptyBoxes(const QPointF& start, int count, const QFont& font) {
    const double advance = EmptyBoxWidth(font);
    for (int i = 0; i < count; ++i) {
      const double x = start.x() + advance * i;
      const double whole = std::floor(x);
      const std::string& box = EmptyBox(font, static_cast<int>(std::lround((x - whole) * 64)) & 63);
      if (box.empty()) continue;
      boxes_ += "<use xlink:href=\"#" + box + "\" x=\"";
      AppendNumber(boxes_, whole);
      boxes_ += "\" y=\"";
      AppendNumber(boxes_, std::floor(start.y()));
      boxes_ += "\"/>\n";
    }
    return advance * count;
  }

  double EmptyBoxWidth(const QFont& font) {
    const auto key = std::make_pair(font.family().toStdString(), font.pixelSize());
    const auto found = boxWidths_.find(key);
    if (found != boxWidths_.end()) return found->second;
    return boxWidths_[key] = QFontMetricsF(font, &metricsDevice_).horizontalAdvance(QChar(1));
  }

  // The id of the text face's empty box as the picture draws it at this size
  // and 64th of a pixel across: its pixels, whole, from Qt's aliased
  // drawing of a control character (the face's glyph 0, hinted), defined at
  // its first use and placed at whole pixels; empty where it has none.
  const std::string& EmptyBox(const QFont& font, int fraction) {
    const auto key = std::make_tuple(font.family().toStdString(), font.pixelSize(), fraction);
    auto found = emptyBoxes_.find(key);
    if (found != emptyBoxes_.end()) return found->second;
    std::string& id = emptyBoxes_[key];
    if (metricsDevice_.isNull()) {  // Qt had no memory even for its one pixel
      out_.FailOutOfMemory();
      return id;
    }
    const QFontMetrics metrics(font, &metricsDevice_);
    const int above = metrics.ascent() + 2, side = metrics.height() + metrics.maxWidth() + 4;
    QImage image(side, side, QImage::Format_RGB32);
    if (image.isNull()) {  // no memory for its pixels: the picture fails, never a box left out
      out_.FailOutOfMemory();
      return id;
    }
    image.fill(Qt::black);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setRenderHint(QPainter::TextAntialiasing, false);
      painter.setPen(Qt::white);
      painter.setFont(font);
      painter.drawText(QPointF(2 + fraction / 64.0, above), QString(QChar(1)));
    }
    // Runs of lit pixels, a run below another of the same columns joined to it.
    struct Run {
      int left, right, top, bottom;
    };
    std::vector<Run> runs;
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width();) {
        if (row[x] == qRgb(0, 0, 0)) {
          ++x;
          continue;
        }
        const int start = x;
        while (x < image.width() && row[x] != qRgb(0, 0, 0)) ++x;
        const auto joined = std::find_if(runs.begin(), runs.end(),
                                         [&](const Run& r) { return r.left == start && r.right == x && r.bottom == y; });
        if (joined != runs.end()) joined->bottom = y + 1;
        else runs.push_back({start, x, y, y + 1});
      }
    }
    std::string d;
    for (const Run& r : runs) {
      d += 'M';
      AppendNumber(d, r.left - 2);
      d += ',';
      AppendNumber(d, r.top - above);
      d += 'h';
      AppendNumber(d, r.right - r.left);
      d += 'v';
      AppendNumber(d, r.bottom - r.top);
      d += 'h';
      AppendNumber(d, r.left - r.right);
      d += 'z';
    }
    if (d.empty()) return id;
    std::string& shape = boxShapes_[d];  // most fractions draw the same pixels
    if (shape.empty()) {
      shape = 'b' + std::to_string(boxShapes_.size());
      boxes_ += "<defs><path id=\"" + shape + "\" d=\"" + d + "\"/></defs>\n";
    }
    id = shape;
    return id;
  }

  void CloseText() {
    if (textOpen_) out_ << "</text>\n" << boxes_;  // in the text's group: its colour
    boxes_.clear();
    textOpen_ = false;
  }

  void CloseGroup() {
    if (!group_.empty()) out_ << "</g>\n";
    group_.clear();
  }

  // Elements go into groups that carry their style, one group for each run
  // of elements drawn alike: the style is written once, not per line.
  void Group(const std::string& attributes) {
    // Done before the comparison, because a new element cannot go inside an open text even when
    // its group stays the same.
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
  std::string boxes_;  ///< the open text's empty boxes, and any box defined for them
  std::map<std::tuple<std::string, int, int>, std::string> emptyBoxes_;  ///< (family, pixels, 64ths): the box's id
  std::map<std::string, std::string> boxShapes_;  ///< a box's path: its id
  std::map<std::pair<std::string, int>, double> boxWidths_;  ///< (family, pixels): a box's width
  double drift_ = 0;  ///< how far the picture's boxes took the open text from Qt's layout
  QImage metricsDevice_{1, 1, QImage::Format_RGB32};  ///< the picture's kind of device: its font metrics
  bool textOpen_ = false;
  QPointF textEnd_;
};

}  // namespace

std::unique_ptr<DocumentWriter> MakeSvgWriter(ByteSink& sink, int width, int height, const QString& title) {
  return std::make_unique<SvgWriter>(sink, width, height, title);
}

}  // namespace dwg
