#pragma once

// The scanner's hand-over points. Whoever needs the decoded drawing (the PADS
// item builder, the drawing view, the window showing the sheet size) listens
// here; the scanner decides only when each is called and with what.
// Per record the order is: its log lines, then every listener in turn, then
// RecordEnded to every listener.

#include <cstdint>
#include <string>
#include <vector>

#include "scanner/drawing_records.h"

namespace dwg {

// Where a record lies in the file and in the record log.
struct RecordExtent {
  std::uint64_t offset = 0;        ///< of the record's first byte
  std::uint64_t length = 0;        ///< bytes its kind and BlockCount claim
  std::uint64_t missingBytes = 0;  ///< of those, past the end of the file
  std::uint64_t firstLogLine = 0;  ///< 0-based line of the record log
};

class ScanListener {
 public:
  virtual ~ScanListener() = default;

  // The name exists and a new scan begins: drop the previous scan's results.
  virtual void ScanStarted(const std::string& /*fileName*/) {}
  // The header is decoded (the sheet is shown, then plotted).
  virtual void SheetDecoded(const SheetSize& /*sheet*/) {}
  virtual void LineDecoded(const LineRecord& /*record*/, std::int32_t /*recordIndex*/) {}
  virtual void ComponentDecoded(const ComponentRecord& /*record*/, std::int32_t /*recordIndex*/) {}
  virtual void TextDecoded(const TextRecord& /*record*/, std::int32_t /*recordIndex*/) {}
  virtual void OtherDecoded(const OtherRecord& /*record*/, std::int32_t /*recordIndex*/) {}
  // After the record's own hand-over: where it was.
  virtual void RecordEnded(const RecordExtent& /*extent*/, std::int32_t /*recordIndex*/) {}
  // The file is read to its end; `fileBytes` is its size.
  virtual void ScanFinished(std::uint64_t /*fileBytes*/) {}
};

// Hands every event to several listeners, in the order they were added.
class ScanListeners final : public ScanListener {
 public:
  ScanListeners() = default;
  ScanListeners(std::initializer_list<ScanListener*> listeners) : listeners_(listeners) {}
  void Add(ScanListener& listener) { listeners_.push_back(&listener); }

  void ScanStarted(const std::string& fileName) override {
    for (auto* l : listeners_) l->ScanStarted(fileName);
  }
  void SheetDecoded(const SheetSize& sheet) override {
    for (auto* l : listeners_) l->SheetDecoded(sheet);
  }
  void LineDecoded(const LineRecord& r, std::int32_t i) override {
    for (auto* l : listeners_) l->LineDecoded(r, i);
  }
  void ComponentDecoded(const ComponentRecord& r, std::int32_t i) override {
    for (auto* l : listeners_) l->ComponentDecoded(r, i);
  }
  void TextDecoded(const TextRecord& r, std::int32_t i) override {
    for (auto* l : listeners_) l->TextDecoded(r, i);
  }
  void OtherDecoded(const OtherRecord& r, std::int32_t i) override {
    for (auto* l : listeners_) l->OtherDecoded(r, i);
  }
  void RecordEnded(const RecordExtent& e, std::int32_t i) override {
    for (auto* l : listeners_) l->RecordEnded(e, i);
  }
  void ScanFinished(std::uint64_t fileBytes) override {
    for (auto* l : listeners_) l->ScanFinished(fileBytes);
  }

 private:
  std::vector<ScanListener*> listeners_;
};

}  // namespace dwg
