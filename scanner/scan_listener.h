#pragma once

// The scanner's hand-over points. Whoever needs the decoded drawing (the PADS
// item builder, the drawing view, the window showing the sheet size) listens
// here; the scanner decides only when each is called and with what.
// Per record the order is: its log lines, then every listener in turn.

#include <cstdint>
#include <string>
#include <vector>

#include "scanner/drawing_records.h"

namespace dwg {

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

 private:
  std::vector<ScanListener*> listeners_;
};

}  // namespace dwg
