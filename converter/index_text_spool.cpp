/*
 * Stores each text as a fixed-size header followed by its bytes, in the same layout in memory and
 * in the file, so one walk can read both. The scan calls ScanStarted, which empties the spool,
 * then TextDecoded for each text, which appends it and moves the buffer to the file when it is
 * full. Afterwards FillBoxes rewrites headers in place and ForEach hands the texts out; a box
 * shows in ForEach only if FillBoxes ran before it. The file's texts are older than those in
 * memory, and reading them in that order keeps the scan's order.
 */
#include "converter/index_text_spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_safety/unnamed_file.h"
#include "scanner/failure.h"

namespace dwg {

// Copied as raw bytes and read back by the same process, so byte order does not matter, but it
// must stay trivially copyable: no strings or pointers to owned data. Its fixed size lets a box be
// added later without moving the texts behind it.
struct IndexTextSpool::Head {
  std::int32_t x, y, height, record;
  // A width of 0 still counts as a box; only a negative one says there is none.
  std::int32_t boxX, boxY, boxWidth, boxHeight;  ///< boxWidth < 0: none
  // The number of text bytes after this header, and so the way to the next one: 36 bytes of header
  // and a text of 5 bytes put the next header 41 bytes on.
  std::uint32_t length;
};

// The spool owns the descriptor, which is why the class cannot be copied: two objects would close
// the same one. It is still -1 where the texts never outgrew memory.
IndexTextSpool::~IndexTextSpool() {
  if (fd_ >= 0) ::close(fd_);
}

// An open file is kept and used again for the next drawing: writes start over at offset 0, and
// older bytes past onDisk_ are not read. Setting fileTakes_ gives the file another chance after a
// failure in an earlier scan.
void IndexTextSpool::ScanStarted(const std::string&) {
  memory_.clear();
  onDisk_ = 0;
  fileTakes_ = true;
}

void IndexTextSpool::TextDecoded(const TextRecord& record, std::int32_t recordIndex) {
  // The width of -1 marks the text as having no box until FillBoxes gives it one.
  const Head head{record.X, record.Y, record.TextHeight, recordIndex, 0, 0, -1, 0,
                  static_cast<std::uint32_t>(record.Text.size())};
  // Header and bytes go in together before the size is looked at, so memory_ holds whole texts
  // whenever it is written out, and no text is split between file and memory.
  memory_.append(reinterpret_cast<const char*>(&head), sizeof head);
  memory_.append(record.Text);
  // The check comes after the append, so the buffer can pass the limit by part of one text, and a
  // limit of 0 sends each text to the file at once.
  if (memory_.size() < inMemory_ || !fileTakes_) return;
  // Whole texts to the file, after those there; a write that fails leaves
  // them, and every text after them, in memory.
  if (fd_ < 0) fd_ = OpenUnnamedFile();
  // onDisk_ is both the length in use and the place of the next write. It moves on only after the
  // whole buffer is written, so whatever a failed write left behind lies past it and is not read,
  // while memory_ still has those texts.
  if (fd_ >= 0 && WriteAllAt(fd_, memory_.data(), memory_.size(), onDisk_)) {
    onDisk_ += memory_.size();
    memory_.clear();
  } else {
    // Without this, each later text would try to write the whole growing buffer again, as it stays
    // over the limit.
    fileTakes_ = false;
  }
}

// `each` may change the header and must set `changed` to have it written back; changes to the
// bytes are dropped. It must leave head.length alone, since the step to the next text is taken
// from it after the call.
void IndexTextSpool::Walk(const std::function<void(Head&, std::string&, bool&)>& each) {
  std::string bytes;
  for (std::size_t at = 0; at < onDisk_;) {
    Head head;
    bool changed = false;
    if (!ReadAllAt(fd_, reinterpret_cast<char*>(&head), sizeof head, at)) {
      throw CannotReadFile(TemporaryFolder() + "/(unnamed temporary file)", errno);
    }
    bytes.resize(head.length);
    if (!ReadAllAt(fd_, bytes.data(), head.length, at + sizeof head)) {
      throw CannotReadFile(TemporaryFolder() + "/(unnamed temporary file)", errno);
    }
    each(head, bytes, changed);
    // Only the header is written, over the old one at the same offset, so the text's bytes and all
    // later offsets stay as they are.
    if (changed && !WriteAllAt(fd_, reinterpret_cast<const char*>(&head), sizeof head, at)) {
      throw Failure(FailureKind::StreamWrite, TemporaryFolder() + "/(unnamed temporary file)", errno);
    }
    at += sizeof head + head.length;
  }
  // Offsets start again at 0 here, as memory_ is a separate run of whole texts; an empty buffer
  // ends the loop at once.
  for (std::size_t at = 0; at + sizeof(Head) <= memory_.size();) {
    Head head;
    bool changed = false;
    // Copied out rather than read through a cast pointer, because texts of any length leave the
    // next header at an offset that need not be aligned for its integers.
    std::memcpy(&head, memory_.data() + at, sizeof head);
    bytes.assign(memory_, at + sizeof head, head.length);
    each(head, bytes, changed);
    if (changed) std::memcpy(memory_.data() + at, &head, sizeof head);
    at += sizeof head + head.length;
  }
}

// Where boxOf gives nothing, the header is left as it was, so a box from an earlier call stays. A
// box given with a negative width would read back as none.
void IndexTextSpool::FillBoxes(
    const std::function<std::optional<IndexTextBox>(std::int32_t, std::int32_t, std::int32_t, std::string_view)>& boxOf) {
  Walk([&](Head& head, std::string& bytes, bool& changed) {
    if (const std::optional<IndexTextBox> box = boxOf(head.x, head.y, head.height, bytes)) {
      head.boxX = box->x, head.boxY = box->y, head.boxWidth = box->width, head.boxHeight = box->height;
      changed = true;
    }
  });
}

// One IndexText serves for all the texts, so the reference is good only during the call: a caller
// that keeps a text must copy it.
void IndexTextSpool::ForEach(const std::function<void(const IndexText&)>& each) {
  IndexText text;
  Walk([&](Head& head, std::string& bytes, bool&) {
    text.x = head.x;
    text.y = head.y;
    text.record = head.record;
    // Swapped rather than copied, and swapped back after the call, so that Walk's buffer keeps its
    // capacity for the next text.
    text.bytes.swap(bytes);
    // As `text` is used again, a text without a box would otherwise carry the box of the one
    // before it.
    text.box.reset();
    if (head.boxWidth >= 0) text.box = IndexTextBox{head.boxX, head.boxY, head.boxWidth, head.boxHeight};
    each(text);
    text.bytes.swap(bytes);
  });
}

}  // namespace dwg
