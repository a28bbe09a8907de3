#include "plotting/fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "scanner/failure.h"

namespace dwg {
namespace {

constexpr char kTextFamily[] = "Courier New";
constexpr char kAxisFamily[] = "Arial";
constexpr int kWholeSheetCells = 64;  // TextFont's cells up to this height try the sizes one by one

QFont PixelFont(const char* family, QFont::StyleHint hint, int pixelSize) {
  QFont font(QString::fromLatin1(family));
  font.setStyleHint(hint);
  font.setPixelSize(pixelSize);
  return font;
}

// Plot text is drawn in crisp pixels, as on the original surface.
QFont PlotFont(const char* family, QFont::StyleHint hint, int pixelSize) {
  QFont font = PixelFont(family, hint, pixelSize);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

QFont TextFontOf(int pixels) { return PlotFont(kTextFamily, QFont::TypeWriter, pixels); }
QFont AxisFontAsked() { return PlotFont(kAxisFamily, QFont::SansSerif, 11); }

// What PreparePlotFonts found: set on the main thread before any worker
// starts, only read afterwards.
struct PlotFaces {
  bool prepared = false;
  QString text, axis;  ///< the faces Qt gives for kTextFamily and kAxisFamily
  bool textFixedPitch = false;
  std::array<int, kWholeSheetCells + 2> textHeights{};  ///< QFontMetrics::height by pixel size, 1 to 65
};
PlotFaces& Faces() {
  static PlotFaces faces;
  return faces;
}

// The tables that tell one font file from another (the head table's
// checksum covers the whole file) and hold what is drawn.
constexpr std::array<const char*, 11> kTags = {"head", "name", "cmap", "hmtx", "OS/2", "post",
                                               "glyf", "CFF ", "fpgm", "prep", "cvt "};

std::vector<QByteArray> TablesOf(const QRawFont& raw) {
  std::vector<QByteArray> tables;
  for (const char* tag : kTags) tables.push_back(raw.fontTable(tag));
  return tables;
}

// What tells one face from another, cheaply: its head table (whose checksum
// covers the whole file) and its names.
QByteArray IdentityOf(const QRawFont& raw) { return raw.fontTable("head") + raw.fontTable("name"); }

// Table `tag` of face `index` of a TrueType or OpenType file or collection,
// as the font's directory gives it; empty when there is none.
QByteArray SfntTable(const QByteArray& file, int index, const char* tag) {
  const auto u32 = [&](qsizetype at) -> quint32 {
    return at >= 0 && at + 4 <= file.size() ? qFromBigEndian<quint32>(file.constData() + at) : 0;
  };
  qsizetype directory = 0;
  if (file.startsWith("ttcf")) {
    if (index < 0 || static_cast<quint32>(index) >= u32(8)) return {};
    directory = u32(12 + 4 * qsizetype(index));
  } else if (index != 0) {
    return {};
  }
  const quint32 tables = u32(directory + 4) >> 16;
  for (quint32 i = 0; i < tables; ++i) {
    const qsizetype entry = directory + 12 + 16 * qsizetype(i);
    if (entry + 16 > file.size()) return {};
    if (std::memcmp(file.constData() + entry, tag, 4) != 0) continue;
    const quint32 offset = u32(entry + 8), length = u32(entry + 12);
    if (offset > file.size() || length > file.size() - offset) return {};
    return file.mid(offset, length);
  }
  return {};
}

// Qt's stand-in where no face could be loaded: no style, no tables, and no
// name (QRawFont::familyName would read past an empty list).
bool IsBoxes(const QRawFont& raw) {
  return !raw.isValid() || (raw.styleName().isEmpty() && raw.fontTable("head").isEmpty() && raw.fontTable("name").isEmpty());
}

// Every character a plot text can hold: Latin-1, and U+FFFD, which the
// documents show in place of control characters.
QString EveryCharacter() {
  QString text;
  for (char16_t c = 1; c < 0x100; ++c) text += QChar(c);
  return text + QChar(QChar::ReplacementCharacter);
}

// The faces Qt draws `font`'s texts in: its own first, then those it takes
// the characters it lacks from.
std::vector<QRawFont> FacesOf(const QFont& font) {
  std::vector<QRawFont> faces{QRawFont::fromFont(font)};
  QTextLayout layout(EveryCharacter(), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  std::vector<QByteArray> known{IdentityOf(faces.front())};
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    if (IsBoxes(raw)) continue;
    QByteArray identity = IdentityOf(raw);
    if (std::find(known.begin(), known.end(), identity) != known.end()) continue;
    known.push_back(std::move(identity));
    faces.push_back(raw);
  }
  return faces;
}

// The whole file of `face`: of the files fontconfig lists for its family, the
// one whose tables are the face's. Empty for a face that is no TrueType or
// OpenType face.
QByteArray FaceFile(const QRawFont& face) {
  const QString family = face.familyName();
  const std::vector<QByteArray> tables = TablesOf(face);
  if (tables.front().isEmpty()) return {};
  std::string failure = "no file of it found";
  QByteArray found;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  FcFontSet* files = nullptr;
  if (pattern && objects && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()))) {
    files = FcFontList(nullptr, pattern, objects);
  }
  for (int i = 0; files && i < files->nfont && found.isEmpty(); ++i) {
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(files->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
    FcPatternGetInteger(files->fonts[i], FC_INDEX, 0, &index);
    QFile file(QFile::decodeName(reinterpret_cast<const char*>(path)));
    if (!file.open(QIODevice::ReadOnly)) {
      failure = "cannot read " + file.fileName().toStdString() + ": " + file.errorString().toStdString();
      continue;
    }
    const QByteArray bytes = file.readAll();
    bool same = file.error() == QFileDevice::NoError;
    for (std::size_t t = 0; same && t < kTags.size(); ++t) same = SfntTable(bytes, index, kTags[t]) == tables[t];
    if (same) found = bytes;
  }
  if (files) FcFontSetDestroy(files);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  if (found.isEmpty()) throw Failure::Saying(FailureKind::CannotLoadFont, "Cannot load font " + family.toStdString() + ": " + failure);
  return found;
}

// Every face `fonts` are drawn in, in the order found, and what tells them apart.
std::vector<QByteArray> FacesOf(const std::vector<QFont>& fonts, std::vector<QRawFont>* faces) {
  std::vector<QByteArray> all;
  for (const QFont& font : fonts) {
    for (const QRawFont& face : FacesOf(font)) {
      QByteArray identity = IdentityOf(face);
      if (std::find(all.begin(), all.end(), identity) != all.end()) continue;
      all.push_back(std::move(identity));
      if (faces) faces->push_back(face);
    }
  }
  return all;
}

// Why Qt has no face for `family` although fonts are installed: the file
// fontconfig picks for it, and why it cannot be read.
std::string WhyNoFace(const char* family) {
  std::string why;
  FcPattern* pattern = FcPatternCreate();
  if (pattern && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family))) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        QFile file(QFile::decodeName(reinterpret_cast<const char*>(path)));
        why = file.open(QIODevice::ReadOnly) ? ": " + file.fileName().toStdString() + " is no face Qt can load"
                                             : ": cannot read " + file.fileName().toStdString() + ": " +
                                                   file.errorString().toStdString();
      }
      FcPatternDestroy(match);
    }
  }
  if (pattern) FcPatternDestroy(pattern);
  return why;
}

// A font file fontconfig's folders hold that cannot be opened, and why:
// where fontconfig lists no font at all, this tells fonts it could not read
// (no descriptor left, no permission) from a machine that has none. Empty
// when every font file opens (or there is none).
std::string UnreadableFontFile() {
  static constexpr std::array<const char*, 12> kFontEndings = {".ttf", ".ttc", ".otf", ".otc", ".pfb", ".pfa",
                                                               ".t1", ".pcf", ".pcf.gz", ".bdf", ".woff", ".woff2"};
  const auto isFontFile = [](std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(kFontEndings.begin(), kFontEndings.end(), [&](const char* ending) {
      const std::size_t length = std::strlen(ending);
      return name.size() > length && name.compare(name.size() - length, length, ending) == 0;
    });
  };
  FcStrList* folders = FcConfigGetFontDirs(nullptr);
  if (!folders) return {};
  std::string why;
  int looked = 0;  // a bound on the folders' size: this only tells why
  for (FcChar8* folder = FcStrListNext(folders); folder && why.empty() && looked < 10000; folder = FcStrListNext(folders)) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(reinterpret_cast<const char*>(folder), error), end;
         !error && it != end && why.empty() && looked < 10000; it.increment(error), ++looked) {
      if (!it->is_regular_file(error) || !isFontFile(it->path().filename().string())) continue;
      const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) why = "cannot read " + it->path().string() + ": " + std::strerror(errno);
      else ::close(fd);
    }
  }
  FcStrListDone(folders);
  return why;
}

}  // namespace

void PreparePlotFonts() {
  PlotFaces faces;
  const QFont text = TextFontOf(12), axis = AxisFontAsked();
  // Here fontconfig reads its configuration and lists the fonts, and Qt picks
  // the stand-ins, with all of the process's memory and descriptors to spare.
  faces.text = QFontInfo(text).family();
  faces.axis = QFontInfo(axis).family();
  if (faces.text.isEmpty() || faces.axis.isEmpty()) {
    const FcFontSet* installed = FcConfigGetFonts(nullptr, FcSetSystem);
    if (faces.text.isEmpty() && faces.axis.isEmpty() && (!installed || installed->nfont == 0)) {
      // No font installed: Qt's empty boxes, as always, unless it was the
      // descriptors that ran out while fontconfig read its configuration,
      // or fonts are there that could not be read: that is a failure, not
      // a drawing in boxes.
      const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (probe < 0) throw Failure::Saying(FailureKind::CannotLoadFont, std::string("Cannot load fonts: ") + std::strerror(errno));
      ::close(probe);
      const std::string unreadable = UnreadableFontFile();
      if (!unreadable.empty()) throw Failure::Saying(FailureKind::CannotLoadFont, "Cannot load fonts: " + unreadable);
      return;
    }
    const char* family = faces.text.isEmpty() ? kTextFamily : kAxisFamily;
    throw Failure::Saying(FailureKind::CannotLoadFont, std::string("Cannot load font ") + family + WhyNoFace(family));
  }
  // The faces the plot's texts are drawn in (the text and axis fonts' own,
  // and those Qt takes characters they lack from), and their files.
  for (const QFont& font : {text, axis}) {
    const QRawFont own = QRawFont::fromFont(font);
    if (own.fontTable("head").isEmpty()) {
      throw Failure::Saying(FailureKind::CannotLoadFont, "Cannot load font " + own.familyName().toStdString() + ": not a TrueType or OpenType face");
    }
  }
  std::vector<QRawFont> used;
  const std::vector<QByteArray> identities = FacesOf({text, axis}, &used);
  std::vector<QByteArray> files;
  for (const QRawFont& face : used) {
    QByteArray file = FaceFile(face);  // empty for a stand-in of another kind: Qt opens that one itself
    if (!file.isEmpty() && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  }
  // Qt makes these faces from these bytes from now on, in place of their
  // files: a thread that makes one for itself opens no file.
  for (const QByteArray& file : files) {
    if (QFontDatabase::addApplicationFontFromData(file) < 0) throw Failure::Saying(FailureKind::CannotLoadFont, "Cannot load font from memory");
  }
  // Adding them emptied Qt's database (and its list of stand-ins): filled
  // again here, and the faces are still those found.
  if (QFontInfo(text).family() != faces.text || QFontInfo(axis).family() != faces.axis ||
      FacesOf({text, axis}, nullptr) != identities) {
    throw Failure::Saying(FailureKind::CannotLoadFont, "Cannot load font " + faces.text.toStdString() + " from memory");
  }
  faces.textFixedPitch = QFontInfo(text).fixedPitch();
  // The whole sheet's text sizes, measured here once rather than on every
  // thread that draws.
  for (int pixels = 1; pixels <= kWholeSheetCells + 1; ++pixels) {
    const QFont font = TextFontOf(pixels);
    if (QFontInfo(font).family() != faces.text) throw Failure::Saying(FailureKind::CannotLoadFont, "Cannot load font " + faces.text.toStdString());
    faces.textHeights[static_cast<std::size_t>(pixels)] = QFontMetrics(font).height();
  }
  faces.prepared = true;
  Faces() = faces;
}

void RequirePlotFace(const QFont& font) {
  const PlotFaces& faces = Faces();
  if (!faces.prepared) return;
  const QString asked = font.family();
  const bool isText = asked == QLatin1String(kTextFamily);
  if (!isText && asked != QLatin1String(kAxisFamily)) return;
  const QString& expected = isText ? faces.text : faces.axis;
  const QFontInfo info(font);
  if (info.family() == expected && (!isText || info.fixedPitch() == faces.textFixedPitch)) return;
  std::string error = "Cannot load font " + expected.toStdString() + " at " + std::to_string(font.pixelSize()) + " pixels";
  if (!info.family().isEmpty() && info.family() != expected) error += " (" + info.family().toStdString() + " came instead)";
  throw Failure::Saying(FailureKind::CannotLoadFont, error);
}

void WarmPlotFonts() {
  if (!Faces().prepared) return;
  AxisFont();  // each makes and checks this thread's face
  for (int cell = 1; cell <= kWholeSheetCells; ++cell) TextFont(cell);
}

QFont WindowFont(const char* family, QFont::StyleHint hint) { return PixelFont(family, hint, 11); }

QFont FormFont() {
  QFont font = WindowFont("MS Sans Serif", QFont::SansSerif);
  font.setFamilies(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  return font;
}

QFont AxisFont() {
  QFont font = AxisFontAsked();
  RequirePlotFace(font);
  return font;
}

QFont TextFont(int cellHeight) {
  // A scan asks for a handful of sizes, millions of times; one cache per
  // thread, as batch workers draw at once.
  thread_local std::map<int, QFont> fonts;
  const auto found = fonts.find(cellHeight);
  if (found != fonts.end()) return found->second;
  const PlotFaces& faces = Faces();
  QFont best = TextFontOf(1);
  const auto fits = [&](int pixels) {
    if (pixels <= kWholeSheetCells + 1 && faces.prepared) return faces.textHeights[static_cast<std::size_t>(pixels)] <= cellHeight;
    const QFont font = TextFontOf(pixels);
    RequirePlotFace(font);
    return QFontMetrics(font).height() <= cellHeight;
  };
  if (cellHeight <= kWholeSheetCells) {  // the sizes of the whole-sheet picture: one by one, as always
    int pixels = 1;
    while (pixels <= std::max(cellHeight, 1) && fits(pixels)) ++pixels;
    if (pixels > 1) best = TextFontOf(pixels - 1);
  } else {  // a zoomed view's: the largest size that fits, by halving
    int low = 1, high = cellHeight;
    while (low < high) {
      const int middle = (low + high + 1) / 2;
      if (fits(middle)) low = middle;
      else high = middle - 1;
    }
    best = TextFontOf(low);
  }
  best.setFixedPitch(true);
  RequirePlotFace(best);
  return fonts.emplace(cellHeight, best).first->second;
}

}  // namespace dwg
