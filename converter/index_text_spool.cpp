#include "converter/index_text_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scanner/failure.h"

namespace dwg {

struct IndexTextSpool::Head {
  std::int32_t x, y, height, record;
  std::int32_t boxX, boxY, boxWidth, boxHeight;  ///< boxWidth < 0: none
  std::uint32_t length;
};

void IndexTextSpool::ScanStarted(const std::string&) {
  memory_.clear();
  file_.reset();
  count_ = 0;
}

void IndexTextSpool::Fail(FailureKind kind) const {
  const int why = errno != 0 ? errno : EIO;
  throw Failure(kind, folder_ + " (the index's texts of a drawing)", why);
}

void IndexTextSpool::Append(const void* bytes, std::size_t size) {
  if (!file_ && !noFile_ && memory_.size() + size > inMemory_) {
    // A file with no name in the outputs' folder, made only for this run
    // and gone with it, whatever ends it.
    const int fd = ::open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      file_.reset(::fdopen(fd, "w+b"));
      if (!file_) ::close(fd);
    }
    if (!file_) {
      noFile_ = true;  // FUSE, NFS and the like: in memory as before
    } else {
      errno = 0;
      if (!memory_.empty() && std::fwrite(memory_.data(), 1, memory_.size(), file_.get()) != memory_.size()) {
        Fail(FailureKind::StreamWrite);
      }
      std::string().swap(memory_);
    }
  }
  errno = 0;
  if (!file_) {
    memory_.append(static_cast<const char*>(bytes), size);
  } else if (std::fwrite(bytes, 1, size, file_.get()) != size) {
    Fail(FailureKind::StreamWrite);
  }
}

void IndexTextSpool::TextDecoded(const TextRecord& record, std::int32_t recordIndex) {
  const Head head{record.X, record.Y, record.TextHeight, recordIndex, 0, 0, -1, 0,
                  static_cast<std::uint32_t>(record.Text.size())};
  Append(&head, sizeof head);
  Append(record.Text.data(), record.Text.size());
  ++count_;
}

void IndexTextSpool::Walk(const std::function<void(Head&, std::string&, bool&)>& each) {
  std::string bytes;
  if (!file_) {
    for (std::size_t at = 0; at + sizeof(Head) <= memory_.size();) {
      Head head;
      std::memcpy(&head, memory_.data() + at, sizeof head);
      bytes.assign(memory_, at + sizeof head, head.length);
      bool changed = false;
      each(head, bytes, changed);
      if (changed) std::memcpy(memory_.data() + at, &head, sizeof head);
      at += sizeof head + head.length;
    }
    return;
  }
  std::FILE* file = file_.get();
  errno = 0;
  if (std::fflush(file) != 0) Fail(FailureKind::StreamWrite);  // the last bytes written only now
  if (std::fseek(file, 0, SEEK_SET) != 0) Fail(FailureKind::CannotReadFile);
  for (std::uint64_t i = 0; i < count_; ++i) {
    errno = 0;
    const long at = std::ftell(file);
    Head head;
    if (at < 0 || std::fread(&head, sizeof head, 1, file) != 1) Fail(FailureKind::CannotReadFile);
    bytes.resize(head.length);
    if (head.length != 0 && std::fread(bytes.data(), 1, head.length, file) != head.length) {
      Fail(FailureKind::CannotReadFile);
    }
    bool changed = false;
    each(head, bytes, changed);
    if (changed) {
      // Its numbers again in place; then on past its bytes (a seek between
      // a write and a read, as the stream asks).
      if (std::fseek(file, at, SEEK_SET) != 0 || std::fwrite(&head, sizeof head, 1, file) != 1 ||
          std::fseek(file, at + static_cast<long>(sizeof head + head.length), SEEK_SET) != 0) {
        Fail(FailureKind::StreamWrite);
      }
    }
  }
}

void IndexTextSpool::FillBoxes(
    const std::function<std::optional<IndexTextBox>(std::int32_t, std::int32_t, std::int32_t, std::string_view)>& boxOf) {
  Walk([&](Head& head, std::string& bytes, bool& changed) {
    if (const std::optional<IndexTextBox> box = boxOf(head.x, head.y, head.height, bytes)) {
      head.boxX = box->x, head.boxY = box->y, head.boxWidth = box->width, head.boxHeight = box->height;
      changed = true;
    }
  });
}

void IndexTextSpool::ForEach(const std::function<void(const IndexText&)>& each) {
  IndexText text;
  Walk([&](Head& head, std::string& bytes, bool&) {
    text.x = head.x;
    text.y = head.y;
    text.record = head.record;
    text.bytes.swap(bytes);
    text.box.reset();
    if (head.boxWidth >= 0) text.box = IndexTextBox{head.boxX, head.boxY, head.boxWidth, head.boxHeight};
    each(text);
    text.bytes.swap(bytes);
  });
}

}  // namespace dwg
