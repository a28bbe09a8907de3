// The text assembly and the PADS item builder and writer on arbitrary values:
// the input is read as a sheet height, record fields and text chunks.

#include <cstdint>
#include <cstring>
#include <string>

#include "pads/pads_file_writer.h"
#include "pads/pads_mapping.h"
#include "scanner/text_assembly.h"

namespace {

// Traps instead of asserting, so a broken rule stops the run in builds with NDEBUG too.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Hands out the input from the front. Reads past the end give zeros, since the number readers
// start from 0, so a short input still makes whole records.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int32_t Int16() {
    std::int16_t v = 0;
    Take(&v, sizeof v);
    return v;
  }
  std::int32_t UInt16() {
    std::uint16_t v = 0;
    Take(&v, sizeof v);
    return v;
  }
  std::int32_t Byte() {
    std::uint8_t v = 0;
    Take(&v, sizeof v);
    return v;
  }
  bool Empty() const { return size_ == 0; }
  // Copies at most what is left and leaves the rest of `out` as it was, so callers must zero it
  // first.
  void Take(void* out, std::size_t n) {
    const std::size_t k = n < size_ ? n : size_;
    std::memcpy(out, data_, k);
    data_ += k;
    size_ -= k;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::int32_t sheetY = in.UInt16();
  dwg::DecodedElements items;
  items.SetSheet({.x = 0, .y = sheetY});
  std::int32_t index = 0;
  // Ends for any input: each turn takes at least the byte that picks the record.
  while (!in.Empty()) {
    switch (in.Byte() % 3) {
      case 0: {
        dwg::LineRecord r;
        r.X = in.Int16(), r.Y = in.Int16(), r.DeltaX = in.Int16(), r.DeltaY = in.Int16();
        items.AddLine(r, index);
        break;
      }
      case 1: {
        dwg::ComponentRecord r;
        r.X = in.Int16(), r.Y = in.Int16(), r.Width = in.Int16(), r.Height = in.Int16();
        items.AddComponent(r, index);
        break;
      }
      default: {
        // Up to 19 chunks of 16 bytes, 304 in all, so that texts can pass the 255 limit.
        const int chunks = in.Byte() % 20;
        dwg::TextAssembler printable(dwg::TextAssembly::PrintableLimited);
        dwg::TextAssembler raw(dwg::TextAssembly::RawBytes);
        std::size_t offered = 0;
        for (int c = 0; c < chunks; ++c) {
          std::array<std::uint8_t, 16> chunk{};
          in.Take(chunk.data(), chunk.size());
          printable.Append(chunk);
          raw.Append(chunk);
          offered += dwg::ChunkContribution(chunk).size();
        }
        const std::string text = printable.Text();
        Check(text.size() <= 255);
        Check(raw.Text().size() == offered);
        // The limit cuts and does nothing else: 300 bytes offered give 255, 40 give 40.
        Check(text.size() == (offered < 255 ? offered : 255));
        for (const char c : text) Check(c >= 0x20 && c <= 0x7E);

        dwg::TextRecord r;
        r.X = in.Int16(), r.Y = in.Int16();
        r.TextHeight = 1 + in.Byte() % 8;
        // The raw text, as it may hold the CR and LF that PadsText must remove.
        r.Text = raw.Text();
        items.AddText(r, index);
        Check(dwg::PadsText(std::string(items.Text(items.Elements().back()))).find_first_of("\r\n") == std::string::npos);
        break;
      }
    }
    ++index;
  }
  dwg::StringSink sink;
  dwg::WritePadsFile(items, sink);
  // 53 bytes is the file without items. Checked first, as the next line subtracts 7 from the size.
  Check(sink.text.size() >= 53);
  Check(sink.text.compare(sink.text.size() - 7, 7, "\r\n*END*") == 0);
  return 0;
}
