#pragma once

// The one store of what a scan decoded: the sheet, and every line, component
// outline and text in file order as plain numbers, the texts' bytes kept one
// after another. Fed by ElementCollector; the PADS file, the KiCad schematic
// and the kept drawing read it. 32 bytes an element.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory/spillable.h"
#include "scanner/drawing_records.h"
#include "scanner/scan_listener.h"
#include "scanner/text_place.h"

namespace dwg {

enum class ElementKind : std::uint8_t { Line, Component, Text };

struct DecodedElement {
  std::int32_t x = 0, y = 0;
  std::int32_t a = 0, b = 0;  ///< line: DeltaX, DeltaY; component: Width, Height; text: TextHeight, TextRotation
  std::int32_t recordIndex = 0;
  TextPlace text = {};  ///< in the store's text bytes
  ElementKind kind = ElementKind::Line;
};
static_assert(sizeof(DecodedElement) == 32, "a decoded element stays 32 bytes");

// A record's element: its place and size as plain numbers; a text's bytes
// are the store's to place.
DecodedElement ElementOf(const LineRecord& record, std::int32_t recordIndex);
DecodedElement ElementOf(const ComponentRecord& record, std::int32_t recordIndex);
DecodedElement ElementOf(const TextRecord& record, std::int32_t recordIndex);

using ElementList = SpillableVector<DecodedElement>;

class DecodedElements {
 public:
  // Empty, its memory given back.
  void Clear();
  void SetSheet(const SheetSize& sheet) { sheet_ = sheet; }
  // An element in file order; `text`, a text's bytes as the build assembled
  // them (nothing for a line or an outline). The one way into the store.
  void Add(DecodedElement element, std::string_view text);
  // A record's element (ElementOf), added: for a store filled by hand.
  void AddLine(const LineRecord& record, std::int32_t recordIndex) { Add(ElementOf(record, recordIndex), {}); }
  void AddComponent(const ComponentRecord& record, std::int32_t recordIndex) { Add(ElementOf(record, recordIndex), {}); }
  void AddText(const TextRecord& record, std::int32_t recordIndex) { Add(ElementOf(record, recordIndex), record.Text); }

  // Room for the elements of a file of this size: a vector regrown while
  // millions of elements arrive holds two copies at once. Untouched room
  // costs address space, not memory; where even that is short, the store
  // grows as it would without.
  void Reserve(std::uint64_t fileBytes);
  // Room left before the element and text stores move (after Reserve):
  // while there is room, what is stored stays where it is, for a reader on
  // another thread that is told how many elements there are.
  std::size_t ElementRoom() const { return elements_.capacity() - elements_.size(); }
  std::size_t TextRoom() const { return texts_.capacity() - texts_.size(); }
  const DecodedElement* ElementData() const { return elements_.data(); }
  const char* TextData() const { return texts_.data(); }

  const SheetSize& Sheet() const { return sheet_; }
  const ElementList& Elements() const { return elements_; }
  std::size_t size() const { return elements_.size(); }
  std::string_view Text(const DecodedElement& element) const { return element.text.In(texts_); }
  // The elements and their texts handed to `file` (see memory/spillable.h):
  // for a store kept while another fills.
  void MoveTo(SpillFile& file) const;

 private:
  SheetSize sheet_;
  ElementList elements_;
  SpillableBytes texts_;
};

// A listener of a scan that hears each line, outline and text as its
// element, made once here: whatever keeps or reads elements rather than
// records (the stores, the window's drawing, ElementsOfScan) listens so.
class ScanOfElements : public ScanListener {
 public:
  void LineDecoded(const LineRecord& r, std::int32_t index) final { ElementDecoded(ElementOf(r, index), {}); }
  void ComponentDecoded(const ComponentRecord& r, std::int32_t index) final {
    ElementDecoded(ElementOf(r, index), {});
  }
  void TextDecoded(const TextRecord& r, std::int32_t index) final { ElementDecoded(ElementOf(r, index), r.Text); }

 protected:
  // `text`: a text's bytes as the build assembled them (nothing for a line
  // or an outline).
  virtual void ElementDecoded(const DecodedElement& element, std::string_view text) = 0;
};

// Keeps a scan's elements in a store of its own, starting afresh with each scan.
class ElementCollector final : public ScanOfElements {
 public:
  void ScanStarted(const std::string&) override { elements_.Clear(); }
  void SheetDecoded(const SheetSize& sheet) override { elements_.SetSheet(sheet); }

  const DecodedElements& Elements() const { return elements_; }
  DecodedElements& Elements() { return elements_; }

 private:
  void ElementDecoded(const DecodedElement& element, std::string_view text) override { elements_.Add(element, text); }

  DecodedElements elements_;
};

}  // namespace dwg
