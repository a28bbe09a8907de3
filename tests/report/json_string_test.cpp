#include "report/json_string.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace dwg {
namespace {

// Both forms read back as the text by an outside JSON reader; the page's
// also never holds what would end or break a script.
TEST(JsonString, FileAndScriptFormsReadBackAsTheText) {
  struct Case {
    std::string text, asFile, asScript;
  };
  const std::vector<Case> cases = {
      {"plain", "\"plain\"", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", "\"\\u0008\\u000c\\u000a\\u000d\\u0009\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\"", "\"\\u0001\\u001f\""},
      {"</script>&", "\"</script>&\"", "\"\\u003c/script\\u003e\\u0026\""},
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xC3\x9C", "\"\xE2\x80\xA8|\xE2\x80\xA9|\xC3\x9C\"", "\"\\u2028|\\u2029|\xC3\x9C\""},
      {"", "\"\"", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asFile);
    std::string file, script;
    AppendJsonString(file, c.text, JsonFor::File);
    AppendJsonString(script, c.text, JsonFor::Script);
    EXPECT_EQ(file, c.asFile);
    EXPECT_EQ(script, c.asScript);
    EXPECT_EQ(nlohmann::json::parse(file).get<std::string>(), c.text);
    EXPECT_EQ(nlohmann::json::parse(script).get<std::string>(), c.text);
  }
}

}  // namespace
}  // namespace dwg
