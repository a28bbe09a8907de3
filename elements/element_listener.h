#pragma once

// Where a record stops being a record: each line, outline and text of a scan
// handed on once, as the decoded element the store would keep, to whatever
// reads elements rather than records (the PADS writer, a batch's pictures).

#include <cstdint>
#include <string_view>
#include <vector>

#include "elements/decoded_elements.h"
#include "scanner/scan_listener.h"

namespace dwg {

class ElementListener {
 public:
  virtual ~ElementListener() = default;
  // The header is decoded: before any element.
  virtual void SheetDecoded(const SheetSize& sheet) = 0;
  // The next element in file order; `text`, a text's bytes as the build
  // assembled them (nothing for a line or an outline). Its own `text` place
  // means nothing here.
  virtual void ElementDecoded(const DecodedElement& element, std::string_view text) = 0;
};

// Hands the elements to several listeners, in the order they were added.
class ElementListeners final : public ElementListener {
 public:
  void Add(ElementListener& listener) { listeners_.push_back(&listener); }

  void SheetDecoded(const SheetSize& sheet) override {
    for (ElementListener* l : listeners_) l->SheetDecoded(sheet);
  }
  void ElementDecoded(const DecodedElement& element, std::string_view text) override {
    for (ElementListener* l : listeners_) l->ElementDecoded(element, text);
  }

 private:
  std::vector<ElementListener*> listeners_;
};

// A scan's listener that hands each line, outline and text on as its element.
class ElementsOfScan final : public ScanOfElements {
 public:
  explicit ElementsOfScan(ElementListener& to) : to_(to) {}
  void SheetDecoded(const SheetSize& sheet) override { to_.SheetDecoded(sheet); }

 private:
  void ElementDecoded(const DecodedElement& element, std::string_view text) override {
    to_.ElementDecoded(element, text);
  }

  ElementListener& to_;
};

}  // namespace dwg
