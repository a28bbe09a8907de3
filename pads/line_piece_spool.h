#pragma once

// The line pieces of one scan, kept on disk rather than in memory until the
// PADS file's *LINES* section can be written (it follows *TEXT*): memory then
// stays the same whatever the drawing's size.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "pads/pads_items.h"

namespace dwg {

// Pieces go to a temporary file with no name, in $TMPDIR or else /tmp, which
// disappears with the spool (or the process), and whose space is given back
// as the pieces are read back: on the disk the PADS file is written to, the
// spool and the file together never take more than the file alone will.
// Where no such file can be made (a file system without unnamed files), or a
// write to it fails (a full or read-only /tmp), the pieces from then on stay
// in memory: never lost, only no longer spared from memory.
class LinePieceSpool {
 public:
  LinePieceSpool();
  ~LinePieceSpool();
  LinePieceSpool(const LinePieceSpool&) = delete;
  LinePieceSpool& operator=(const LinePieceSpool&) = delete;

  void Add(const LinePiece& piece) {
    if (pending_.size() == kBatch && onDisk_) WriteBatch();
    pending_.push_back(piece);
  }
  // Hands every piece, in the order added, to `take` in batches, once: the
  // spool is empty afterwards. Throws "Cannot read file <temporary folder>/
  // (unnamed temporary file)" when the file cannot be read back.
  void ReadBack(const std::function<void(std::span<const LinePiece>)>& take);

  std::size_t PiecesOnDisk() const { return piecesOnDisk_; }

 private:
  static constexpr std::size_t kBatch = 4096;
  void WriteBatch();

  int fd_ = -1;
  bool onDisk_ = false;  ///< the file takes pieces
  std::size_t piecesOnDisk_ = 0;
  std::vector<LinePiece> pending_;  ///< after those on disk
};

}  // namespace dwg
