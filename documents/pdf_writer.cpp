// PDF written as it is drawn: the page's content goes through the deflater
// into the file as it comes. QPdfWriter keeps the whole content of a page in
// memory (up to 100 MB before it spills to a file), rounds the page to whole
// points and writes its fonts in an order that changes from run to run.

#include <zlib.h>

#include <QFontInfo>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "documents/font_subset.h"
#include "documents/vector_writer.h"

namespace dwg {
namespace {

constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr std::size_t kDeflateInput = 1 << 16;

// A text string as PDF writes it: literal when plain ASCII, otherwise
// UTF-16 with its byte-order mark, in hex.
std::string TextString(const QString& text) {
  bool plain = true;
  for (const QChar c : text) plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'(' && c != u')' && c != u'\\';
  if (plain) return "(" + text.toStdString() + ")";
  std::string out = "<FEFF";
  char hex[8];
  for (const QChar c : text) {
    std::snprintf(hex, sizeof hex, "%04X", c.unicode());
    out += hex;
  }
  return out + ">";
}

// The document's date: SOURCE_DATE_EPOCH when set, so that a build system
// can date its outputs; otherwise none, so that the same drawing always
// gives the same bytes.
std::string CreationDate() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!epoch || !*epoch) return {};
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (*end != '\0' || errno != 0 || seconds < 0 || seconds > 253402300799LL) return {};  // up to the year 9999
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (!gmtime_r(&time, &utc)) return {};
  char text[32];
  std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
  return text;
}

std::string Hex4(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 12) & 0xF], kDigits[(value >> 8) & 0xF], kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

// A face on the page: embedded as a subset when it has TrueType outlines,
// otherwise its glyphs are drawn as outlines.
struct PdfFont {
  QRawFont raw;
  TrueTypeFace face;
  std::string resource;                     ///< "F1", ...
  std::set<std::uint32_t> glyphs;
  std::map<std::uint32_t, std::u16string> text;  ///< what each glyph stands for, as it first came
  double Width(std::uint32_t glyph) const { return face.Advance(glyph) * 1000.0 / face.unitsPerEm; }
};

class PdfWriter final : public DocumentWriter {
 public:
  PdfWriter(ByteSink& sink, int width, int height, const QString& title, QPaintDevice& device)
      : out_(sink), width_(width), height_(height), title_(title), device_(device) {}
  ~PdfWriter() override {
    if (deflating_) deflateEnd(&zip_);
  }

  DocumentOutput& Output() override { return out_; }

  void Begin() override {
    out_ << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    contentObject_ = NewObject();
    contentLengthObject_ = NewObject();
    StartObject(contentObject_);
    out_ << "<< /Length " << std::to_string(contentLengthObject_) << " 0 R /Filter /FlateDecode >>\nstream\n";
    contentStart_ = out_.Offset();
    zip_ = {};
    const int started = deflateInit(&zip_, Z_DEFAULT_COMPRESSION);
    deflating_ = started == Z_OK;
    if (!deflating_) out_.FailEncoding(started == Z_MEM_ERROR);  // the stream says /FlateDecode: never raw bytes under it
    // Pixels at 96 dpi, y downwards, as the picture is drawn.
    content_ = Number(kPointsPerPixel) + " 0 0 " + Number(-kPointsPerPixel) + " 0 " +
               Number(height_ * kPointsPerPixel) + " cm\nq\n";
  }

  void End() override {
    content_ += "Q\n";
    Deflate(Z_FINISH);
    if (deflating_) deflateEnd(&zip_);
    deflating_ = false;
    const std::uint64_t length = out_.Offset() - contentStart_;
    out_ << "\nendstream\nendobj\n";
    StartObject(contentLengthObject_);
    out_ << std::to_string(length) << "\nendobj\n";

    std::string fontResources;
    for (PdfFont& font : fonts_) {
      if (!font.face.outlines || font.glyphs.empty()) continue;
      fontResources += "/" + font.resource + " " + std::to_string(WriteFont(font)) + " 0 R ";
    }
    const int page = NewObject(), pages = NewObject(), catalog = NewObject(), info = NewObject();
    StartObject(page);
    out_ << "<< /Type /Page /Parent " << std::to_string(pages) << " 0 R /MediaBox [0 0 "
         << Number(width_ * kPointsPerPixel) << " " << Number(height_ * kPointsPerPixel) << "] /Contents "
         << std::to_string(contentObject_) << " 0 R /Resources << /ProcSet [/PDF /Text] /Font << " << fontResources
         << ">> >> >>\nendobj\n";
    StartObject(pages);
    out_ << "<< /Type /Pages /Kids [" << std::to_string(page) << " 0 R] /Count 1 >>\nendobj\n";
    StartObject(catalog);
    out_ << "<< /Type /Catalog /Pages " << std::to_string(pages) << " 0 R >>\nendobj\n";
    StartObject(info);
    out_ << "<< /Title " << TextString(title_);
    if (const std::string date = CreationDate(); !date.empty()) out_ << " /CreationDate (" << date << ")";
    out_ << " >>\nendobj\n";

    const std::uint64_t xref = out_.Offset();
    out_ << "xref\n0 " << std::to_string(offsets_.size()) << "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t object = 1; object < offsets_.size(); ++object) {
      std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets_[object]));
      out_ << entry;
    }
    out_ << "trailer\n<< /Size " << std::to_string(offsets_.size()) << " /Root " << std::to_string(catalog)
         << " 0 R /Info " << std::to_string(info) << " 0 R >>\nstartxref\n" << std::to_string(xref) << "\n%%EOF\n";
    out_.Flush();
  }

  void SetClip(const std::optional<QRectF>& rect) override {
    clip_ = rect;
    SetTransform(transform_);
  }

  void SetTransform(const QTransform& t) override {
    content_ += "Q\nq\n";  // back to the page's pixels, and the state known at its start
    state_ = GraphicsState();
    transform_ = t;
    if (clip_) {
      content_ += Number(clip_->x()) + " " + Number(clip_->y()) + " " + Number(clip_->width()) + " " +
                  Number(clip_->height()) + " re W n\n";
    }
    if (!t.isIdentity()) {
      content_ += Number(t.m11()) + " " + Number(t.m12()) + " " + Number(t.m21()) + " " + Number(t.m22()) + " " +
                  Number(t.dx()) + " " + Number(t.dy()) + " cm\n";
    }
  }

  void Lines(const QLineF* lines, int count, const QPen& pen) override {
    if (pen.style() == Qt::NoPen || count <= 0) return;
    Stroke(pen);
    for (int i = 0; i < count; ++i) {
      Point(lines[i].p1());
      content_ += "m ";
      Point(lines[i].p2());
      content_ += "l\n";
    }
    content_ += "S\n";
    MaybeDeflate();
  }

  void Rects(const QRectF* rects, int count, const QPen& pen, const QBrush& brush) override {
    const char* paint = Paint(pen, brush, Qt::WindingFill);
    if (!paint) return;
    for (int i = 0; i < count; ++i) {
      Point(rects[i].topLeft());
      AppendNumber(content_, rects[i].width());
      content_ += " ";
      AppendNumber(content_, rects[i].height());
      content_ += " re\n";
    }
    content_ += paint;
    MaybeDeflate();
  }

  void Path(const QPainterPath& path, const QPen& pen, const QBrush& brush) override {
    if (path.isEmpty()) return;
    const char* paint = Paint(pen, brush, path.fillRule());
    if (!paint) return;
    AppendPath(path);
    content_ += paint;
    MaybeDeflate();
  }

  void Text(const QPointF& baseline, const QString& text, const QFont& font, qreal, const QColor& colour) override {
    // Without any font installed Qt draws boxes from a face that has no name
    // and no outlines: nothing a document could embed or a reader search.
    // Asked of each font drawn with, not once for the process.
    if (text.isEmpty() || !HasOutlines(font)) return;
    Fill(colour);
    if (FixedPitchText(baseline, text, font)) return;
    // Qt's own layout, so that every glyph lands where the PNG has it.
    QTextLayout layout(text, font, &device_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const QPointF origin = baseline - QPointF(0, line.y() + line.ascent());
    // Which character each glyph stands for: one for one, as a Latin text
    // in one face has it; otherwise asked character by character.
    const bool oneForOne = runs.size() == 1 && runs[0].glyphIndexes().size() == text.size();
    for (const QGlyphRun& run : runs) {
      if (IsBoxes(run.rawFont())) continue;  // no face could be loaded: nothing Qt could draw either
      PdfFont& pdfFont = FontOf(run.rawFont());
      const QList<quint32> glyphs = run.glyphIndexes();
      std::vector<double> x;
      for (const QPointF& p : run.positions()) x.push_back(origin.x() + p.x());
      for (qsizetype i = 0; i < glyphs.size(); ++i) {
        pdfFont.glyphs.insert(glyphs[i]);
        if (oneForOne && !pdfFont.text.count(glyphs[i])) pdfFont.text[glyphs[i]] = std::u16string(1, text[i].unicode());
      }
      const double y = run.positions().isEmpty() ? baseline.y() : origin.y() + run.positions()[0].y();
      if (pdfFont.face.outlines) {
        GlyphText(pdfFont, run.rawFont().pixelSize(), glyphs, x, y);
      } else {
        GlyphOutlines(run.rawFont(), glyphs, x, y);
      }
    }
    if (!oneForOne) MapCharacters(layout, text);
    MaybeDeflate();
  }

 private:
  struct GraphicsState {
    std::string stroke = "0 0 0", fill = "0 0 0";
    double width = 1;
    int cap = 0, join = 0;
    std::string dash = "[] 0";
    const PdfFont* font = nullptr;
    double fontSize = 0;
    double spacing = 0;  ///< Tc, in pixels
  };

  // A face whose glyphs all advance alike (the text font): Qt places each
  // glyph one hinted advance after the last, so the glyphs and places come
  // from a table per font size rather than from a layout per text, many
  // times faster. Used only where a layout of every character agreed.
  struct FixedPitchFace {
    QFont font;
    bool usable = false;
    QRawFont raw;
    PdfFont* pdfFont = nullptr;
    std::array<quint32, 256> glyph{};  ///< 0: not in the face
    double advance = 0;
  };

  int NewObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
  }
  void StartObject(int object) {
    offsets_[static_cast<std::size_t>(object)] = out_.Offset();
    out_ << std::to_string(object) << " 0 obj\n";
  }

  void Point(QPointF p) {
    AppendNumber(content_, p.x());
    content_ += " ";
    AppendNumber(content_, p.y());
    content_ += " ";
  }

  static std::string Rgb(const QColor& colour) {
    return Number(colour.redF()) + " " + Number(colour.greenF()) + " " + Number(colour.blueF());
  }

  void Fill(const QColor& colour) {
    const std::string rgb = Rgb(colour);
    if (rgb == state_.fill) return;
    content_ += rgb + " rg\n";
    state_.fill = rgb;
  }

  void Stroke(const QPen& pen) {
    const std::string rgb = Rgb(pen.color());
    if (rgb != state_.stroke) content_ += rgb + " RG\n", state_.stroke = rgb;
    const double width = pen.widthF() > 0 ? pen.widthF() : 1.0;
    if (width != state_.width) content_ += Number(width) + " w\n", state_.width = width;
    const int cap = pen.capStyle() == Qt::SquareCap ? 2 : pen.capStyle() == Qt::RoundCap ? 1 : 0;
    if (cap != state_.cap) content_ += std::to_string(cap) + " J\n", state_.cap = cap;
    const int join = pen.joinStyle() == Qt::BevelJoin ? 2 : pen.joinStyle() == Qt::RoundJoin ? 1 : 0;
    if (join != state_.join) content_ += std::to_string(join) + " j\n", state_.join = join;
    std::string dash = "[] 0";
    if (pen.style() != Qt::SolidLine) {  // Qt's dashes are in pen widths
      dash = "[";
      const QList<qreal> pattern = pen.dashPattern();
      for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (i > 0) dash += ' ';
        AppendNumber(dash, pattern[i] * width);
      }
      dash += "] " + Number(pen.dashOffset() * width);
    }
    if (dash != state_.dash) content_ += dash + " d\n", state_.dash = dash;
  }

  // Sets up pen and brush; the operator that paints the path, or null for nothing to paint.
  const char* Paint(const QPen& pen, const QBrush& brush, Qt::FillRule rule) {
    const bool stroke = pen.style() != Qt::NoPen, fill = brush.style() != Qt::NoBrush;
    if (stroke) Stroke(pen);
    if (fill) Fill(brush.color());
    if (stroke && fill) return rule == Qt::OddEvenFill ? "B*\n" : "B\n";
    if (fill) return rule == Qt::OddEvenFill ? "f*\n" : "f\n";
    if (stroke) return "S\n";
    return nullptr;
  }

  void AppendPath(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element& e = path.elementAt(i);
      Point(e);
      if (e.isMoveTo()) content_ += "m\n";
      else if (e.isLineTo()) content_ += "l\n";
      else if (e.type == QPainterPath::CurveToDataElement && (i + 1 == path.elementCount() ||
                                                              path.elementAt(i + 1).type != QPainterPath::CurveToDataElement)) {
        content_ += "c\n";
      }
    }
  }

  bool HasOutlines(const QFont& font) {
    for (const auto& [known, outlines] : outlines_) {
      if (known == font) return outlines;
    }
    const QRawFont raw = QRawFont::fromFont(font);
    return outlines_.emplace_back(font, raw.isValid() && !raw.fontTable("head").isEmpty()).second;
  }

  // Qt's stand-in where no face could be loaded (for a font, or for the
  // characters it lacks): no style, no tables, and no name, where
  // QRawFont::familyName would read past an empty list.
  static bool IsBoxes(const QRawFont& raw) {
    return !raw.isValid() ||
           (raw.styleName().isEmpty() && raw.fontTable("head").isEmpty() && raw.fontTable("name").isEmpty());
  }

  PdfFont& FontOf(const QRawFont& raw) {
    const QString key = raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.weight()) + u'|' +
                        QString::number(int(raw.style()));
    const auto found = fontIndex_.find(key);
    if (found != fontIndex_.end()) return fonts_[found->second];
    PdfFont font;
    font.raw = raw;
    font.face = ReadTrueTypeFace(raw);
    font.resource = "F" + std::to_string(fonts_.size() + 1);
    fontIndex_.emplace(key, fonts_.size());
    fonts_.push_back(std::move(font));
    return fonts_.back();
  }

  bool FixedPitchText(const QPointF& baseline, const QString& text, const QFont& font) {
    FixedPitchFace& face = FixedPitchFaceOf(font);
    if (!face.usable) return false;
    thread_local QList<quint32> glyphs;
    thread_local std::vector<double> x;
    glyphs.clear();
    x.clear();
    for (const QChar c : text) {
      const quint32 glyph = c.unicode() < 256 ? face.glyph[c.unicode()] : 0;
      if (glyph == 0) return false;
      glyphs.push_back(glyph);
      x.push_back(baseline.x() + face.advance * static_cast<double>(x.size()));
    }
    PdfFont& pdfFont = *face.pdfFont;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      pdfFont.glyphs.insert(glyphs[i]);
      if (!pdfFont.text.count(glyphs[i])) pdfFont.text[glyphs[i]] = std::u16string(1, text[i].unicode());
    }
    GlyphText(pdfFont, face.raw.pixelSize(), glyphs, x, baseline.y());
    MaybeDeflate();
    return true;
  }

  FixedPitchFace& FixedPitchFaceOf(const QFont& font) {
    for (FixedPitchFace& face : fixedPitch_) {
      if (face.font == font) return face;
    }
    FixedPitchFace& face = fixedPitch_.emplace_back();
    face.font = font;
    face.raw = QRawFont::fromFont(font);
    if (IsBoxes(face.raw) || !QFontInfo(font).fixedPitch()) return face;
    QString probe;
    for (char16_t c = 0x20; c < 0x100; ++c) {
      // Not controls, the no-break space or the soft hyphen, which Qt lays out apart.
      if ((c >= 0x7F && c <= 0xA0) || c == 0xAD) continue;
      if (face.raw.supportsCharacter(QChar(c))) probe += QChar(c);
    }
    const QList<quint32> glyphs = face.raw.glyphIndexesForString(probe);
    QTextLayout layout(probe, font, &device_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (glyphs.size() != probe.size() || runs.size() != 1 || runs[0].glyphIndexes() != glyphs ||
        !(runs[0].rawFont() == face.raw)) {
      return face;
    }
    const QList<QPointF> positions = runs[0].positions();
    face.advance = positions.size() > 1 ? positions[1].x() - positions[0].x() : 0;
    for (qsizetype i = 0; i < positions.size(); ++i) {
      if (positions[i].x() - positions[0].x() != face.advance * static_cast<double>(i)) return face;
    }
    for (qsizetype i = 0; i < probe.size(); ++i) face.glyph[probe[i].unicode()] = glyphs[i];
    face.pdfFont = &FontOf(face.raw);
    face.usable = face.pdfFont->face.outlines;
    return face;
  }

  // Glyphs on one baseline at the given places, in as few bytes as the
  // places allow: the font's own advance plus one spacing (Tc) where they
  // follow it, a shift in the TJ array for each glyph that does not.
  void GlyphText(const PdfFont& font, qreal size, const QList<quint32>& glyphs, const std::vector<double>& x,
                 double y) {
    if (glyphs.isEmpty() || size <= 0) return;
    const auto natural = [&](qsizetype i) { return font.Width(glyphs[i]) * size / 1000.0; };
    if (state_.font != &font || state_.fontSize != size) {
      content_ += "/" + font.resource + " ";
      AppendNumber(content_, size);
      content_ += " Tf\n";
      state_.font = &font;
      state_.fontSize = size;
    }
    if (glyphs.size() > 1) {
      const double spacing = x[1] - x[0] - natural(0);
      if (std::abs(spacing - state_.spacing) > 1e-9) {
        AppendNumber(content_, spacing);
        content_ += " Tc\n";
        state_.spacing = spacing;
      }
    }
    content_ += "BT\n1 0 0 -1 ";
    Point(QPointF(x[0], y));
    content_ += "Tm\n[<";
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      if (i > 0) {
        const double shift = (x[size_t(i) - 1] + natural(i - 1) + state_.spacing - x[size_t(i)]) * 1000.0 / size;
        if (std::abs(shift) >= 0.0005) {
          content_ += ">";
          AppendNumber(content_, shift);
          content_ += "<";
        }
      }
      content_ += Hex4(glyphs[i]);
    }
    content_ += ">] TJ\nET\n";
  }

  void GlyphOutlines(const QRawFont& raw, const QList<quint32>& glyphs, const std::vector<double>& x, double y) {
    QPainterPath outlines;
    for (qsizetype i = 0; i < glyphs.size(); ++i) outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(x[size_t(i)], y));
    if (outlines.isEmpty()) return;
    AppendPath(outlines);
    content_ += "f\n";
  }

  void MapCharacters(const QTextLayout& layout, const QString& text) {
    for (qsizetype at = 0; at < text.size(); ++at) {
      const int length = QChar::isHighSurrogate(text[at].unicode()) && at + 1 < text.size() ? 2 : 1;
      for (const QGlyphRun& run : layout.glyphRuns(int(at), length)) {
        if (IsBoxes(run.rawFont())) continue;
        PdfFont& font = FontOf(run.rawFont());
        for (const quint32 glyph : run.glyphIndexes()) {
          if (!font.text.count(glyph)) font.text[glyph] = text.mid(at, length).toStdU16String();
        }
      }
      at += length - 1;
    }
  }

  // The font's objects: the Type 0 font, its CID font, descriptor, file and
  // ToUnicode map. Returns the Type 0 font's number.
  int WriteFont(const PdfFont& font) {
    const int type0 = NewObject(), cid = NewObject(), descriptor = NewObject(), file = NewObject(),
              toUnicode = NewObject();
    const TrueTypeFace& face = font.face;
    const double scale = 1000.0 / face.unitsPerEm;
    // A subset's name starts with six capitals of its own.
    std::uint32_t hash = 2166136261u;
    for (const std::uint32_t glyph : font.glyphs) hash = (hash ^ glyph) * 16777619u;
    for (const char c : face.postScriptName) hash = (hash ^ std::uint8_t(c)) * 16777619u;
    std::string name;
    for (int i = 0; i < 6; ++i, hash /= 26) name += static_cast<char>('A' + hash % 26);
    name += "+" + face.postScriptName;

    StartObject(type0);
    out_ << "<< /Type /Font /Subtype /Type0 /BaseFont /" << name << " /Encoding /Identity-H /DescendantFonts ["
         << std::to_string(cid) << " 0 R] /ToUnicode " << std::to_string(toUnicode) << " 0 R >>\nendobj\n";

    std::string widths;
    for (const std::uint32_t glyph : font.glyphs) widths += std::to_string(glyph) + " [" + Number(font.Width(glyph)) + "] ";
    StartObject(cid);
    out_ << "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" << name
         << " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
         << std::to_string(descriptor) << " 0 R /CIDToGIDMap /Identity /W [" << widths << "] >>\nendobj\n";

    StartObject(descriptor);
    out_ << "<< /Type /FontDescriptor /FontName /" << name << " /Flags " << (face.fixedPitch ? "5" : "4")
         << " /FontBBox [" << Number(face.xMin * scale) << " " << Number(face.yMin * scale) << " "
         << Number(face.xMax * scale) << " " << Number(face.yMax * scale) << "] /ItalicAngle "
         << Number(face.italicAngle) << " /Ascent " << Number(face.ascender * scale) << " /Descent "
         << Number(face.descender * scale) << " /CapHeight " << Number(face.capHeight * scale)
         << " /StemV 80 /FontFile2 " << std::to_string(file) << " 0 R >>\nendobj\n";

    const std::string program = SubsetTrueType(font.raw, font.glyphs);
    uLongf packedSize = compressBound(static_cast<uLong>(program.size()));
    std::string packed(packedSize, '\0');
    const int packing = compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                                  reinterpret_cast<const Bytef*>(program.data()), static_cast<uLong>(program.size()),
                                  Z_DEFAULT_COMPRESSION);
    if (packing != Z_OK) {
      out_.FailEncoding(packing == Z_MEM_ERROR);
      packedSize = 0;
    }
    packed.resize(packedSize);
    StartObject(file);
    out_ << "<< /Length " << std::to_string(packed.size()) << " /Length1 " << std::to_string(program.size())
         << " /Filter /FlateDecode >>\nstream\n" << packed << "\nendstream\nendobj\n";

    std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint32_t, std::u16string>> entries(font.text.begin(), font.text.end());
    for (std::size_t at = 0; at < entries.size(); at += 100) {  // at most 100 a block
      const std::size_t end = std::min(entries.size(), at + 100);
      map += std::to_string(end - at) + " beginbfchar\n";
      for (std::size_t k = at; k < end; ++k) {
        map += '<';
        map += Hex4(entries[k].first);
        map += "> <";
        for (const char16_t unit : entries[k].second) map += Hex4(unit);
        map += ">\n";
      }
      map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    StartObject(toUnicode);
    out_ << "<< /Length " << std::to_string(map.size()) << " >>\nstream\n" << map << "\nendstream\nendobj\n";
    return type0;
  }

  void MaybeDeflate() {
    if (content_.size() >= kDeflateInput) Deflate(Z_NO_FLUSH);
  }

  void Deflate(int flush) {
    if (!deflating_) {  // the deflater would not start: the picture has failed
      content_.clear();
      return;
    }
    zip_.next_in = reinterpret_cast<Bytef*>(content_.data());
    zip_.avail_in = static_cast<uInt>(content_.size());
    char packed[1 << 15];
    int result = Z_OK;
    do {
      zip_.next_out = reinterpret_cast<Bytef*>(packed);
      zip_.avail_out = sizeof packed;
      result = deflate(&zip_, flush);
      if (result == Z_STREAM_ERROR) {
        out_.FailEncoding();
        break;
      }
      out_.Write(std::string_view(packed, sizeof packed - zip_.avail_out));
    } while (zip_.avail_out == 0 || (flush == Z_FINISH && result == Z_OK));
    content_.clear();
  }

  DocumentOutput out_;
  int width_;
  int height_;
  QString title_;
  QPaintDevice& device_;
  std::vector<std::uint64_t> offsets_{0};  ///< per object number; 0 is the free list's head
  int contentObject_ = 0;
  int contentLengthObject_ = 0;
  std::uint64_t contentStart_ = 0;
  z_stream zip_{};
  bool deflating_ = false;
  std::string content_;  ///< page content not yet deflated
  std::vector<std::pair<QFont, bool>> outlines_;  ///< per font drawn with: whether it has outlines to embed
  GraphicsState state_;
  QTransform transform_;
  std::optional<QRectF> clip_;
  std::deque<PdfFont> fonts_;  ///< in the order of first use: the same file every run
  std::map<QString, std::size_t> fontIndex_;
  std::deque<FixedPitchFace> fixedPitch_;
};

}  // namespace

std::unique_ptr<DocumentWriter> MakePdfWriter(ByteSink& sink, int width, int height, const QString& title,
                                              QPaintDevice& device) {
  return std::make_unique<PdfWriter>(sink, width, height, title, device);
}

}  // namespace dwg
