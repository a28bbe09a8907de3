// The conversion report of small drawings, one per kind of finding, scanned
// with the report listener beside the PADS item builder as the programs do.

#include "report/report_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "elements/decoded_elements.h"
#include "report/report_json.h"
#include "report/report_summary.h"
#include "scanner/drawing_scanner.h"
#include "support/drawing_bytes.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

using test::DrawingBytes;
// Under this setting an unprintable byte becomes '?' and a text is cut at 255 characters, and each
// of these counts as a changed text in the report.
constexpr auto kQuillon = TextAssembly::PrintableLimited;
// Here the scanned text keeps its bytes and its length, so 300 characters or a \x01 byte are no
// finding. A \r or \n still is one, because the text is written with '?' in its place.
constexpr auto kTarnwick = TextAssembly::RawBytes;

// Runs one complete scan over a real file, since ScanDrawingFile takes a path, and returns the
// report by value so that it outlives the local listener and folder. The scan result is checked
// with EXPECT_TRUE because an ASSERT macro returns without a value and can't be used in a function
// like this one.
ConversionReport Scan(const std::string& bytes, TextAssembly assembly) {
  test::TempDir dir;
  test::WriteFileBytes(dir.Path("d.dwg"), bytes);
  RecordLog log;
  ElementCollector pads;
  ReportBuilder report("test");
  ScanListeners listeners{&pads, &report};
  EXPECT_TRUE(ScanDrawingFile(dir.Path("d.dwg"), assembly, log, listeners));
  return report.Report();
}

// Reduces the 256 counters, one for each possible kind byte, to the kinds that were seen. A row
// then names only those, and a stray count under another kind still breaks the comparison.
std::map<int, std::uint64_t> OtherKinds(const ConversionReport& r) {
  std::map<int, std::uint64_t> kinds;
  for (int kind = 0; kind < 256; ++kind) {
    if (r.otherKinds[static_cast<std::size_t>(kind)]) kinds[kind] = r.otherKinds[static_cast<std::size_t>(kind)];
  }
  return kinds;
}

// Joins record index and wording into one string per finding, so a single vector comparison checks
// the number of findings, their order, their record and their text.
std::vector<std::string> Whats(const ConversionReport& r) {
  std::vector<std::string> whats;
  for (const auto& finding : r.findings) whats.push_back(std::to_string(finding.record) + " " + finding.what);
  return whats;
}

// The rows fill this struct by position, so a member that is added or moved here shifts the values
// in each row of the table.
struct Expected {
  // Filled in the order line, component, text, other: {1, 0, 0, 3} is one line and three other
  // records.
  RecordCounts records;
  std::map<int, std::uint64_t> otherKinds;
  // A component adds a line item just as a line does: two lines and one component give lineItems
  // 3.
  std::uint64_t textItems, lineItems;
  std::optional<std::array<std::uint64_t, 3>> cutShort;  ///< record, offset, missing bytes
  // The last of these counts records, not points, and the edges belong to the sheet. On a 100 by
  // 100 sheet a line from 0,0 to 100,100 is inside, while one from 1,1 with delta 100,0 ends at
  // 101,1 and counts.
  std::uint64_t textsChanged, componentsWithExtraBlocks, outsideSheet;
  std::vector<std::string> findings;  ///< "<record> <what>"
  // Stays false when records off the sheet are the only thing noted, because those are converted
  // all the same.
  bool lost;
};

struct Row {
  const char* name;
  std::string bytes;
  TextAssembly assembly;
  Expected expected;
};

// Returns a new builder on each call, so rows can't affect each other. The header takes 80 bytes,
// which is why a cut first record is expected at offset 80 and one behind a single line at 96.
DrawingBytes Sheet() { return DrawingBytes().Header(100, 100); }

// The missing bytes in the cut rows are the length the record claims minus what is there. A
// component of 3 blocks claims 48 bytes; with 20 present, 28 are missing, and the 4 bytes past its
// first block are reported as extra blocks. With exactly 16 of 32 bytes present no extra byte
// arrived, so only the cut is reported. A cut record is still counted and converted, and its cut
// comes after its other findings.
std::vector<Row> Rows() {
  // One block of 16 bytes, which goes with a block count of 2: the component's own block and one
  // extra.
  const std::vector<std::uint8_t> extra(16, 0xAA);
  return {
      {"clean, points on the sheet's edges", Sheet().Line(0, 0, 100, 100).Component(10, 10, 90, 90, 1, 1)
           .Text(2, 3, 0, "VCC").Bytes(), kQuillon,
       {{1, 1, 1, 0}, {}, 1, 2, std::nullopt, 0, 0, 0, {}, false}},
      {"other records", Sheet().Other(7, 1, 1, 1, 1).Other(0, 1, 1, 1, 1).Line(1, 1, 1, 1).Other(7, 1, 1, 1, 1)
           .Bytes(), kTarnwick,
       {{1, 0, 0, 3}, {{0, 1}, {7, 2}}, 0, 1, std::nullopt, 0, 0, 0,
        {"0 other record of kind 7 not converted", "1 other record of kind 0 not converted",
         "3 other record of kind 7 not converted"}, true}},
      {"a component's extra blocks", Sheet().Component(1, 1, 2, 2, 1, 2, extra).Component(1, 1, 2, 2, 1, 1).Bytes(),
       kTarnwick, {{0, 2, 0, 0}, {}, 0, 2, std::nullopt, 0, 1, 0, {"0 extra blocks not converted (16 bytes)"}, true}},
      {"a printable text in the reader build", Sheet().Text(1, 1, 0, "R1 10k").Bytes(), kQuillon,
       {{0, 0, 1, 0}, {}, 1, 0, std::nullopt, 0, 0, 0, {}, false}},
      {"an unprintable byte, reader build", Sheet().Text(1, 1, 0, "a\x01" "b").Bytes(), kQuillon,
       {{0, 0, 1, 0}, {}, 1, 0, std::nullopt, 1, 0, 0, {"0 text changed"}, true}},
      {"an unprintable byte, converter build", Sheet().Text(1, 1, 0, "a\x01" "b").Bytes(), kTarnwick,
       {{0, 0, 1, 0}, {}, 1, 0, std::nullopt, 0, 0, 0, {}, false}},
      {"a line break, converter build", Sheet().Text(1, 1, 0, "a\rb").Text(1, 1, 0, "c\nd").Bytes(), kTarnwick,
       {{0, 0, 2, 0}, {}, 2, 0, std::nullopt, 2, 0, 0, {"0 text changed", "1 text changed"}, true}},
      {"300 characters, reader build", Sheet().Text(1, 1, 0, std::string(300, 'x')).Bytes(), kQuillon,
       {{0, 0, 1, 0}, {}, 1, 0, std::nullopt, 1, 0, 0, {"0 text changed"}, true}},
      {"300 characters, converter build", Sheet().Text(1, 1, 0, std::string(300, 'x')).Bytes(), kTarnwick,
       {{0, 0, 1, 0}, {}, 1, 0, std::nullopt, 0, 0, 0, {}, false}},
      {"points off the sheet are no loss", Sheet().Line(1, 1, 100, 0).Component(99, 99, 2, 1, 1, 1)
           .Text(-1, 5, 0, "T").Line(5, 5, 0, 96).Bytes(), kTarnwick,
       {{2, 1, 1, 0}, {}, 1, 3, std::nullopt, 0, 0, 4, {}, false}},
      // Cut short in each kind: the record's first byte, and how much its length rule misses.
      {"a line cut short", Sheet().Line(1, 1, 1, 1).Raw(std::string("\x02\x00\x00\x05", 4)).Bytes(), kTarnwick,
       {{2, 0, 0, 0}, {}, 0, 2, {{1, 96, 12}}, 0, 0, 0, {"1 cut short by the end of the file (12 bytes missing)"},
        true}},
      {"a component cut short in its extra blocks", Sheet().Raw(DrawingBytes().Component(1, 1, 2, 2, 1, 3, std::vector<std::uint8_t>(32, 1))
           .Bytes().substr(0, 20)).Bytes(), kTarnwick,
       {{0, 1, 0, 0}, {}, 0, 1, {{0, 80, 28}}, 0, 1, 0,
        {"0 extra blocks not converted (4 bytes)", "0 cut short by the end of the file (28 bytes missing)"}, true}},
      {"a component whose extra block is all missing", Sheet().Raw(DrawingBytes().Component(1, 1, 2, 2, 1, 2)
           .Bytes().substr(0, 16)).Bytes(), kTarnwick,
       {{0, 1, 0, 0}, {}, 0, 1, {{0, 80, 16}}, 0, 0, 0, {"0 cut short by the end of the file (16 bytes missing)"},
        true}},
      {"a text cut short", Sheet().Raw(DrawingBytes().Text(1, 1, 0, "ABC").Bytes().substr(0, 20)).Bytes(),
       kTarnwick,
       {{0, 0, 1, 0}, {}, 1, 0, {{0, 80, 12}}, 0, 0, 0, {"0 cut short by the end of the file (12 bytes missing)"},
        true}},
      {"an other record cut short", Sheet().Raw(std::string("\x09", 1)).Bytes(), kTarnwick,
       {{0, 0, 0, 1}, {{9, 1}}, 0, 0, {{0, 80, 15}}, 0, 0, 0,
        {"0 other record of kind 9 not converted", "0 cut short by the end of the file (15 bytes missing)"}, true}},
      {"a header alone", Sheet().Bytes(), kQuillon, {{0, 0, 0, 0}, {}, 0, 0, std::nullopt, 0, 0, 0, {}, false}},
  };
}

// Checks each field for each row with EXPECT macros, so one wrong field doesn't hide the others,
// and the trace names the row that failed.
TEST(ConversionReport, EachKindOfFindingGivesExactlyItsFields) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const ConversionReport r = Scan(row.bytes, row.assembly);
    const Expected& e = row.expected;
    // The size is that of the file as it stands, also when its last record claims more bytes than
    // there are.
    EXPECT_EQ(r.bytes, row.bytes.size());
    EXPECT_EQ(r.sheet.x, 100);
    // The counts are copied into arrays to compare them at once. The extra parentheses are needed
    // because the preprocessor would otherwise split the macro's arguments at the commas inside
    // the braces.
    EXPECT_EQ((std::array{r.records.line, r.records.component, r.records.text, r.records.other}),
              (std::array{e.records.line, e.records.component, e.records.text, e.records.other}));
    EXPECT_EQ(OtherKinds(r), e.otherKinds);
    EXPECT_EQ(r.textItems, e.textItems);
    EXPECT_EQ(r.lineItems, e.lineItems);
    EXPECT_EQ(r.cutShort.has_value(), e.cutShort.has_value());
    // Both sides must hold a value before they are dereferenced; the check above has already
    // failed the row if only one does.
    if (r.cutShort && e.cutShort) {
      EXPECT_EQ((std::array<std::uint64_t, 3>{static_cast<std::uint64_t>(r.cutShort->record), r.cutShort->offset,
                                              r.cutShort->missingBytes}),
                *e.cutShort);
    }
    EXPECT_EQ(r.textsChanged, e.textsChanged);
    EXPECT_EQ(r.componentsWithExtraBlocks, e.componentsWithExtraBlocks);
    EXPECT_EQ(r.outsideSheet, e.outsideSheet);
    EXPECT_EQ(Whats(r), e.findings);
    EXPECT_EQ(r.LostSomething(), e.lost);
  }
}

// Follows three records to see that file offset and log line advance separately: the line takes 16
// bytes and two log lines, the text 32 bytes and one log line.
TEST(ConversionReport, FindingsNameWhereTheRecordIsAndWhatTheTextBecame) {
  const ConversionReport r =
      Scan(Sheet().Line(1, 1, 1, 1).Text(1, 1, 0, "x\xE9\r").Other(4, 0, 0, 0, 0).Bytes(), kQuillon);
  // Stops the test here if the number differs, since the checks below index into the list. The
  // line record gives no finding, so index 0 is the text.
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(r.findings[0].offset, 96u);     // after the header and the line record
  EXPECT_EQ(r.findings[0].logLine, 82u);    // after 80 header lines and the line's two
  EXPECT_EQ(r.findings[0].written, "x??");  // the reader build's text, as in the PADS file
  EXPECT_EQ(r.findings[0].original, "x\xE9\r");
  // 96 plus the two blocks of the text: one for its fields and one for its three characters.
  EXPECT_EQ(r.findings[1].offset, 128u);
  EXPECT_EQ(r.findings[1].logLine, 83u);
  // Only a changed text has something to show here; a record that was not converted leaves the
  // field without a value.
  EXPECT_FALSE(r.findings[1].written.has_value());
}

// The cap limits the list and not the counters: of 1005 findings the first 1000 are kept, the
// other 5 are only counted, and records.other still says 1005. Records are numbered from 0, so the
// last one kept is 999.
TEST(ConversionReport, LongListsAreCappedAndCounted) {
  DrawingBytes many = Sheet();
  for (int i = 0; i < 1005; ++i) many.Other(5, 0, 0, 0, 0);
  const ConversionReport r = Scan(many.Bytes(), kTarnwick);
  EXPECT_EQ(r.records.other, 1005u);
  EXPECT_EQ(r.findings.size(), kMaxFindings);
  EXPECT_EQ(r.findingsOmitted, 5u);
  EXPECT_EQ(r.findings.back().record, 999);
}

TEST(ConversionReport, JsonHasTheFieldsByNameAndTextsAsLatin1) {
  // The raw setting keeps \xB5, so the \r is the only byte that changes. That makes the written
  // text differ from the original in its last character alone.
  ConversionReport r = Scan(Sheet().Text(1, 1, 0, "\xB5\r").Other(7, 0, 0, 0, 0).Bytes(), kTarnwick);
  r.drawing = "caf\xE9.dwg";  // not UTF-8: read as Latin-1 too
  const nlohmann::json json = nlohmann::json::parse(ReportJson(r));
  EXPECT_EQ(json["drawing"], "caf\u00E9.dwg");
  EXPECT_EQ(json["build"], "test");
  EXPECT_EQ(json["bytes"], r.bytes);
  // Comparing parsed values leaves spacing and key order out of this test; the exact text is
  // checked in the next one.
  EXPECT_EQ(json["sheet"], nlohmann::json::parse(R"({"x": 100, "y": 100})"));
  EXPECT_EQ(json["records"], nlohmann::json::parse(R"({"line": 0, "component": 0, "text": 1, "other": 1})"));
  EXPECT_EQ(json["other_kinds"], nlohmann::json::parse(R"({"7": 1})"));
  EXPECT_EQ(json["pads"], nlohmann::json::parse(R"({"text_items": 1, "line_items": 0})"));
  EXPECT_TRUE(json["cut_short"].is_null());
  EXPECT_EQ(json["texts_changed"], 1);
  EXPECT_EQ(json["components_with_extra_blocks"], 0);
  EXPECT_EQ(json["outside_sheet"], 0);
  EXPECT_EQ(json["findings"][0]["written"], "\u00B5?");
  EXPECT_EQ(json["findings"][0]["original"], "\u00B5\r");
  EXPECT_EQ(json["findings"][1]["what"], "other record of kind 7 not converted");
  EXPECT_EQ(json["findings_omitted"], 0);

  r.drawing = "schéma.dwg";  // UTF-8 stays as it is
  EXPECT_EQ(nlohmann::json::parse(ReportJson(r))["drawing"], "schéma.dwg");
  // With no other record the field must still be an object, not null or left out, so a reader can
  // go through it without a special case.
  EXPECT_EQ(nlohmann::json::parse(ReportJson(Scan(Sheet().Bytes(), kQuillon)))["other_kinds"],
            nlohmann::json::object());
}

// The report is written field by field (no document tree, which needs memory
// to be taken apart); the text is exactly a two-space dump of the same values.
TEST(ConversionReport, JsonIsTheTextOfAnIndentedDump) {
  // The text mixes characters JSON must escape (the quote, the backslash and control bytes) with
  // some it may leave alone (\x7F and <&>), plus \xFF, which is never valid in UTF-8.
  ConversionReport r = Scan(Sheet().Text(1, 1, 0, "\x01\"\\\b\f\n\r\t\x1F\x7F\xFF<&>").Other(7, 0, 0, 0, 0).Bytes(),
                            kTarnwick);
  // These fields are set by hand because the scanned drawing is complete and short, and would
  // leave them null, zero or with a single kind.
  r.cutShort = CutShort{.record = 3, .offset = 99, .missingBytes = 7};
  r.findingsOmitted = 12;
  r.otherKinds[200] = 4;
  // The last name holds byte sequences that look like UTF-8 but are not: a surrogate, an overlong
  // form and a value above U+10FFFF.
  for (const std::string& name : {std::string("plain.dwg"), std::string("sch\xC3\xA9ma \"q\"\\.dwg"),
                                  std::string("\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\x1B.dwg")}) {
    for (const bool kicad : {false, true}) {
      SCOPED_TRACE(name);
      r.drawing = name;
      if (kicad) r.kicad = KicadLosses{.textsChanged = 2, .pageLimited = true};
      const std::string text = ReportJson(r);
      // ordered_json keeps the keys in the order they were read, so the dump repeats the report's
      // own order; plain json would sort them and the texts would differ. The dump has no line
      // end, hence the added "\n".
      EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n");
    }
  }
  ConversionReport empty;  // no finding, no other kind
  EXPECT_EQ(ReportJson(empty), nlohmann::ordered_json::parse(ReportJson(empty)).dump(2) + "\n");
  // An empty object or list stays on one line, as in the dump, with no line break between its
  // brackets.
  EXPECT_NE(ReportJson(empty).find("\"other_kinds\": {},\n"), std::string::npos);
  EXPECT_NE(ReportJson(empty).find("\"findings\": [],\n"), std::string::npos);
}

// Works on one report built by hand and changed step by step, so each expected line depends on the
// assignments before it. Parts that are zero drop out, the records and blocks not converted share
// one list joined by commas, and the other parts follow after semicolons.
TEST(ConversionReport, SummaryLineSaysWhatWasWrittenAndWhatWasLost) {
  ConversionReport r;
  r.lineItems = 1967;
  r.textItems = 728;
  EXPECT_EQ(ReportSummary(r), "1,967 line items, 728 text items; nothing lost");
  r.records.other = 305;
  r.componentsWithExtraBlocks = 3;
  r.textsChanged = 395;
  EXPECT_EQ(ReportSummary(r), "1,967 line items, 728 text items; not converted: 305 other records, "
                              "3 components' extra blocks; 395 texts changed");
  r.records.other = 0;
  // A count of 1 switches the wording to the singular: "1 component's" instead of "3 components'",
  // and "1 text" instead of "395 texts".
  r.componentsWithExtraBlocks = 1;
  r.textsChanged = 1;
  // That a value is present is enough for the summary; its members are still zero here.
  r.cutShort = CutShort{};
  EXPECT_EQ(ReportSummary(r), "1,967 line items, 728 text items; not converted: 1 component's extra blocks; "
                              "1 text changed; 1 record cut short");
  // Records off the sheet are converted as they are: said, but not as a loss.
  r.outsideSheet = 2;
  EXPECT_EQ(ReportSummary(r), "1,967 line items, 728 text items; not converted: 1 component's extra blocks; "
                              "1 text changed; 1 record cut short; 2 off the sheet");
  // Starts again from an empty report to show that "nothing lost" and a record off the sheet can
  // stand in the same line.
  r = ConversionReport{};
  r.outsideSheet = 1;
  EXPECT_EQ(ReportSummary(r), "0 line items, 0 text items; nothing lost; 1 off the sheet");
  EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(GroupedNumber(999), "999");
}

}  // namespace
}  // namespace dwg
