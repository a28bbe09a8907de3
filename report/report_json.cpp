#include "report/report_json.h"

#include "report/json_string.h"

#include <cstdio>

#include "scanner/utf8.h"

namespace dwg {
namespace {

// The report's JSON, written field by field straight into one string: a
// document tree would need memory to be taken apart again, and a report is
// written when memory may be short (a batch beside other workers). The text
// is that of a two-space indented dump: `"key": value`, one field a line,
// `{}` and `[]` when empty.
class JsonText {
 public:
  std::string text;

  void Open(char bracket) {
    text += bracket;
    ++depth_;
    first_ = true;
  }
  void Close(char bracket) {
    --depth_;
    if (!first_) NewLine();  // an empty object or list stays "{}" or "[]"
    text += bracket;
    first_ = false;
  }
  // Starts the next field of an object ("key": ) or entry of a list (key null).
  void Next(const char* key = nullptr) {
    if (!first_) text += ',';
    NewLine();
    first_ = false;
    if (key) {
      String(key);
      text += ": ";
    }
  }
  void Number(std::uint64_t value) { text += std::to_string(value); }
  void Number(std::int64_t value) { text += std::to_string(value); }
  void Bool(bool value) { text += value ? "true" : "false"; }
  void Null() { text += "null"; }
  // UTF-8 text, escaped as JSON needs: quotes, backslashes, control characters.
  void String(std::string_view utf8) { AppendJsonString(text, utf8, JsonFor::File); }

 private:
  void NewLine() {
    text += '\n';
    text.append(static_cast<std::size_t>(depth_) * 2, ' ');
  }

  int depth_ = 0;
  bool first_ = true;
};

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

void FindingJson(const ReportFinding& finding, JsonText& json) {
  json.Open('{');
  json.Next("record"), json.Number(std::int64_t{finding.record});
  json.Next("offset"), json.Number(finding.offset);
  json.Next("log_line"), json.Number(finding.logLine);
  json.Next("what"), json.String(finding.what);
  if (finding.written) json.Next("written"), json.String(Latin1ToUtf8(*finding.written));
  if (finding.original) json.Next("original"), json.String(Latin1ToUtf8(*finding.original));
  json.Close('}');
}

}  // namespace

std::string ReportJson(const ConversionReport& r) {
  JsonText json;
  json.Open('{');
  json.Next("drawing"), json.String(IsUtf8(r.drawing) ? r.drawing : Latin1ToUtf8(r.drawing));
  json.Next("build"), json.String(r.build);
  json.Next("bytes"), json.Number(r.bytes);
  json.Next("sheet"), json.Open('{');
  json.Next("x"), json.Number(std::int64_t{r.sheet.x});
  json.Next("y"), json.Number(std::int64_t{r.sheet.y});
  json.Close('}');
  json.Next("records"), json.Open('{');
  json.Next("line"), json.Number(r.records.line);
  json.Next("component"), json.Number(r.records.component);
  json.Next("text"), json.Number(r.records.text);
  json.Next("other"), json.Number(r.records.other);
  json.Close('}');
  json.Next("other_kinds"), json.Open('{');
  for (std::size_t kind = 0; kind < r.otherKinds.size(); ++kind) {
    if (r.otherKinds[kind] != 0) json.Next(std::to_string(kind).c_str()), json.Number(r.otherKinds[kind]);
  }
  json.Close('}');
  json.Next("pads"), json.Open('{');
  json.Next("text_items"), json.Number(r.textItems);
  json.Next("line_items"), json.Number(r.lineItems);
  json.Close('}');
  json.Next("cut_short");
  if (r.cutShort) {
    json.Open('{');
    if (r.cutShort->header) json.Next("header"), json.Bool(true);  // no record: the file ends in its header
    else json.Next("record"), json.Number(std::int64_t{r.cutShort->record});
    json.Next("offset"), json.Number(r.cutShort->offset);
    json.Next("missing_bytes"), json.Number(r.cutShort->missingBytes);
    json.Close('}');
  } else {
    json.Null();
  }
  json.Next("texts_changed"), json.Number(r.textsChanged);
  json.Next("components_with_extra_blocks"), json.Number(r.componentsWithExtraBlocks);
  json.Next("outside_sheet"), json.Number(r.outsideSheet);
  json.Next("lost_something"), json.Bool(r.LostSomething());
  json.Next("findings"), json.Open('[');
  for (const ReportFinding& finding : r.findings) json.Next(), FindingJson(finding, json);
  json.Close(']');
  json.Next("findings_omitted"), json.Number(r.findingsOmitted);
  if (r.kicad) {  // only for runs that wrote one: every other report stays as it was
    json.Next("kicad"), json.Open('{');
    json.Next("texts_changed"), json.Number(r.kicad->textsChanged);
    json.Next("page_limited"), json.Bool(r.kicad->pageLimited);
    json.Close('}');
  }
  json.Close('}');
  json.text += '\n';
  return std::move(json.text);
}

void WriteReportJson(const ConversionReport& report, ByteSink& sink) { sink.Write(ReportJson(report)); }

}  // namespace dwg
