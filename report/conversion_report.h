#pragma once

// What one scan became and what the PADS file does not carry: counted while
// the drawing is scanned, kept in plain values, the same for every output
// (the JSON file, the window's summary line and list).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scanner/drawing_records.h"

namespace dwg {

// One record that was not converted or was changed, or that the end of the
// file cut short.
struct ReportFinding {
  std::int32_t record = 0;    ///< RecordIndex
  std::uint64_t offset = 0;   ///< of its first byte in the file
  std::uint64_t logLine = 0;  ///< its first line in the record log, 0-based
  std::string what;
  std::optional<std::string> written;   ///< a changed text: as in the PADS file
  std::optional<std::string> original;  ///< a changed text: its bytes as read
};

struct CutShort {
  std::int32_t record = 0;
  std::uint64_t offset = 0;
  std::uint64_t missingBytes = 0;  ///< claimed by its length rule, past the end of the file
  bool header = false;             ///< the header itself: the file is shorter than its 80 bytes (no record)
};

struct RecordCounts {
  std::uint64_t line = 0;
  std::uint64_t component = 0;
  std::uint64_t text = 0;
  std::uint64_t other = 0;
};

// At most this many findings are kept; the rest are only counted.
inline constexpr std::size_t kMaxFindings = 1000;

// What a KiCad schematic written of the drawing could not carry beyond the
// PADS file's losses: texts whose bytes it shows otherwise (control bytes as
// U+FFFD, CR, LF and form feed left out), and a sheet larger (or smaller)
// than a KiCad page may be.
struct KicadLosses {
  std::uint64_t textsChanged = 0;
  bool pageLimited = false;
};

struct ConversionReport {
  std::string drawing;  ///< the name as given (bytes)
  std::string build;    ///< "quillon" or "tarnwick"
  std::uint64_t bytes = 0;
  SheetSize sheet;
  RecordCounts records;
  std::array<std::uint64_t, 256> otherKinds{};  ///< other records per RecordKind
  std::uint64_t textItems = 0;  ///< items written to the PADS file
  std::uint64_t lineItems = 0;
  std::optional<CutShort> cutShort;
  std::uint64_t textsChanged = 0;
  std::uint64_t componentsWithExtraBlocks = 0;
  std::uint64_t outsideSheet = 0;
  std::vector<ReportFinding> findings;
  std::uint64_t findingsOmitted = 0;
  std::optional<KicadLosses> kicad;  ///< set when a KiCad schematic was written

  // Something of the drawing is not in the PADS file as it was: other
  // records, extra blocks, changed texts, a record cut short. Points off the
  // sheet are converted as they are and lose nothing.
  bool LostSomething() const {
    return records.other > 0 || componentsWithExtraBlocks > 0 || textsChanged > 0 || cutShort.has_value();
  }
};

}  // namespace dwg
