/*
 * Reads a face's metrics from its raw big-endian SFNT tables and builds a smaller font file that
 * keeps only the outlines asked for. ReadTrueTypeFace and SubsetTrueType each fetch their tables
 * from the QRawFont and share no state but the small byte helpers. The subset is made in three
 * passes: mark the glyphs to keep, rebuild 'glyf' with a matching 'loca', then lay out the table
 * directory and data. The checksum stored in 'head' comes last, as it covers the finished file.
 */
#include "documents/font_subset.h"

#include <algorithm>
#include <map>
#include <vector>

namespace dwg {
namespace {

// Reads past the end give 0, so a short or absent table yields zeros and callers need no check of
// their own for each field.
std::uint32_t U16(const QByteArray& table, qsizetype at) {
  if (at < 0 || at + 2 > table.size()) return 0;
  return (std::uint32_t(std::uint8_t(table[at])) << 8) | std::uint8_t(table[at + 1]);
}
int S16(const QByteArray& table, qsizetype at) { return static_cast<std::int16_t>(U16(table, at)); }
std::uint32_t U32(const QByteArray& table, qsizetype at) { return (U16(table, at) << 16) | U16(table, at + 2); }

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// Sums big-endian 32-bit words modulo 2^32, a short last word being filled with zero bytes: 00 01
// 00 00 02 gives 0x00010000 + 0x02000000 = 0x02010000.
std::uint32_t CheckSum(std::string_view data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j) word = (word << 8) | (i + j < data.size() ? std::uint8_t(data[i + j]) : 0u);
    sum += word;
  }
  return sum;
}

// The PostScript name (name 6), from a Windows or Macintosh record.
std::string PostScriptName(const QByteArray& name) {
  const std::uint32_t count = U16(name, 2), strings = U16(name, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const qsizetype record = 6 + 12 * qsizetype(i);
    if (U16(name, record + 6) != 6) continue;
    const std::uint32_t platform = U16(name, record), length = U16(name, record + 8);
    const qsizetype at = strings + U16(name, record + 10);
    if (at + length > name.size()) continue;
    std::string text;
    // These platforms store two bytes per character, high byte first, so the low bytes from index
    // 1 are taken: 00 41 00 72 reads as "Ar".
    const bool wide = platform == 0 || platform == 3;
    for (std::uint32_t k = wide ? 1 : 0; k < length; k += wide ? 2 : 1) text += name[at + k];
    return text;
  }
  return {};
}

// The PDF writer puts this name unescaped after a slash, where a space or bracket would end it.
std::string Sanitised(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') out += c;
  }
  return out;
}

}  // namespace

int TrueTypeFace::Advance(std::uint32_t glyph) const {
  if (longMetrics <= 0) return 0;
  // 'hmtx' has full four-byte entries for the first longMetrics glyphs only; later glyphs share
  // the last one's advance.
  const std::uint32_t entry = std::min<std::uint32_t>(glyph, static_cast<std::uint32_t>(longMetrics - 1));
  return static_cast<int>(U16(advances, 4 * qsizetype(entry)));
}

TrueTypeFace ReadTrueTypeFace(const QRawFont& font) {
  TrueTypeFace face;
  const QByteArray head = font.fontTable("head"), hhea = font.fontTable("hhea");
  const QByteArray os2 = font.fontTable("OS/2"), post = font.fontTable("post");
  face.outlines = head.size() >= 54 && hhea.size() >= 36 && !font.fontTable("glyf").isEmpty() &&
                  !font.fontTable("loca").isEmpty() && font.fontTable("maxp").size() >= 6;
  if (head.size() >= 54) {
    // The lower bound also keeps the PDF writer's divisions by unitsPerEm away from zero.
    face.unitsPerEm = std::max<int>(16, static_cast<int>(U16(head, 18)));
    face.xMin = S16(head, 36), face.yMin = S16(head, 38), face.xMax = S16(head, 40), face.yMax = S16(head, 42);
  }
  face.ascender = S16(hhea, 4);
  face.descender = S16(hhea, 6);
  face.longMetrics = static_cast<int>(U16(hhea, 34));
  // The capital height exists from version 2 of 'OS/2'; older or shorter tables fall back to the
  // ascender.
  face.capHeight = U16(os2, 0) >= 2 && os2.size() >= 90 ? S16(os2, 88) : face.ascender;
  // Signed 16.16 fixed point: 0xFFF40000 becomes -12 degrees.
  face.italicAngle = static_cast<std::int32_t>(U32(post, 4)) / 65536.0;
  face.fixedPitch = U32(post, 12) != 0;
  face.advances = font.fontTable("hmtx");
  face.postScriptName = Sanitised(PostScriptName(font.fontTable("name")));
  if (face.postScriptName.empty()) face.postScriptName = Sanitised((font.familyName() + font.styleName()).toStdString());
  if (face.postScriptName.empty()) face.postScriptName = "Font";
  return face;
}

std::string SubsetTrueType(const QRawFont& font, const std::set<std::uint32_t>& glyphs) {
  const QByteArray head = font.fontTable("head"), loca = font.fontTable("loca");
  const QByteArray glyf = font.fontTable("glyf"), maxp = font.fontTable("maxp");
  if (head.size() < 54 || loca.isEmpty() || glyf.isEmpty() || maxp.size() < 6) return {};
  const std::uint32_t count = U16(maxp, 4);
  const bool longOffsets = S16(head, 50) != 0;
  const auto offset = [&](std::uint32_t glyph) -> qsizetype {
    // Short offsets are stored halved. Clamping to the size of 'glyf' keeps the copy below within
    // the table.
    const qsizetype at = longOffsets ? U32(loca, 4 * qsizetype(glyph)) : 2 * qsizetype(U16(loca, 2 * qsizetype(glyph)));
    return std::min(at, glyf.size());
  };

  // The glyphs asked for, .notdef, and every part of a composite glyph.
  std::vector<bool> keep(count, false);
  std::vector<std::uint32_t> pending{0};
  pending.insert(pending.end(), glyphs.begin(), glyphs.end());
  while (!pending.empty()) {
    const std::uint32_t glyph = pending.back();
    pending.pop_back();
    // Skipping glyphs already kept also ends the loop when composites refer to each other in a
    // circle.
    if (glyph >= count || keep[glyph]) continue;
    keep[glyph] = true;
    const qsizetype start = offset(glyph), end = offset(glyph + 1);
    // A glyph starts with a ten-byte header whose first field, the contour count, is negative for
    // a composite.
    if (end - start < 10 || S16(glyf, start) >= 0) continue;
    for (qsizetype at = start + 10; at + 4 <= end;) {
      const std::uint32_t flags = U16(glyf, at);
      pending.push_back(U16(glyf, at + 2));
      // With flags 0x0029 a component takes 4 + 4 + 2 = 10 bytes: flags and glyph number, word
      // arguments, one scale.
      at += 4 + ((flags & 0x0001) ? 4 : 2);         // arguments as words or bytes
      if (flags & 0x0008) at += 2;                  // one scale
      else if (flags & 0x0040) at += 4;             // x and y scales
      else if (flags & 0x0080) at += 8;             // a two by two matrix
      if (!(flags & 0x0020)) break;                 // no more components
    }
  }

  std::string newGlyf, newLoca;
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    // Dropped glyphs get an offset too, equal to the next one, which marks an empty outline and
    // keeps the numbering. Keeping glyphs 0 (50 bytes) and 2 but not 1 gives 0, 52, 52.
    Put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    if (!keep[glyph]) continue;
    const qsizetype start = offset(glyph), end = offset(glyph + 1);
    if (end > start) newGlyf.append(glyf.constData() + start, static_cast<std::size_t>(end - start));
    newGlyf.resize((newGlyf.size() + 3) & ~std::size_t{3});
  }
  Put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
  std::string newHead(head.constData(), static_cast<std::size_t>(head.size()));
  Set32(newHead, 8, 0);  // checkSumAdjustment, set below
  // The new 'loca' is always written with 32-bit offsets, whichever form the source used.
  newHead[50] = 0, newHead[51] = 1;  // long offsets in 'loca'

  std::map<std::string, std::string> tables{{"glyf", newGlyf}, {"loca", newLoca}, {"head", newHead}};
  // Copied whole, which fits because the glyph count and numbers are unchanged.
  for (const char* tag : {"cmap", "cvt ", "fpgm", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "prep"}) {
    const QByteArray table = font.fontTable(tag);
    if (!table.isEmpty()) tables.emplace(tag, std::string(table.constData(), static_cast<std::size_t>(table.size())));
  }

  const std::uint32_t numTables = static_cast<std::uint32_t>(tables.size());
  // The directory's binary search fields: 13 tables give power 8 and log2 3, so 128, 3 and 80 are
  // written.
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= numTables) power *= 2, ++log2;
  std::string file;
  Put32(file, 0x00010000);
  Put16(file, numTables);
  Put16(file, power * 16);
  Put16(file, log2);
  Put16(file, numTables * 16 - power * 16);
  // Data starts after the 12-byte header and 16 bytes per table. The rounding of this running
  // offset must match the padding written in the second loop, or the directory points to the wrong
  // places.
  std::size_t at = 12 + 16 * tables.size();
  std::size_t headAt = 0;
  for (const auto& [tag, data] : tables) {  // a std::map: in tag order, as the directory must be
    file += tag;
    Put32(file, CheckSum(data));
    Put32(file, static_cast<std::uint32_t>(at));
    Put32(file, static_cast<std::uint32_t>(data.size()));
    if (tag == "head") headAt = at;
    at += (data.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, data] : tables) {
    file += data;
    file.resize((file.size() + 3) & ~std::size_t{3});
  }
  // Both the 'head' checksum and this sum were taken with the field at zero; filling it brings the
  // whole file's sum to 0xB1B0AFBA.
  Set32(file, headAt + 8, 0xB1B0AFBAu - CheckSum(file));
  return file;
}

}  // namespace dwg
