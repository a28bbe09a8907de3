// The record log in the text box: where each log line's blocks are, checked
// against the blocks Qt itself makes of the whole text, for lines holding CR
// and LF anywhere (a Tarnwick text keeps them).

#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <vector>

#include "windows/log_text_fill.h"

namespace dwg {
namespace {

TEST(LogText, EveryLogLineIsFoundAtTheBlocksQtMakesOfIt) {
  const std::vector<std::vector<std::string>> logs = {
      {"plain", "lines"},
      {"a\r\nb\rc", "after"},
      {"ends in CR\r", "after"},     // the CR meets the line break: one break
      {"before", "ends in CR\r"},    // the last line's CR is a break of its own
      {"\n", "\r", "\r\n", "\r\r\n\n", ""},
      {"x\r", "\ny", "\rz\r", "w"},
  };
  for (const auto& lines : logs) {
    RecordLog log;
    for (const std::string& line : lines) log.Add(line);
    LogBlocks blocks;
    QString text;
    AppendLogText(text, KeptLogLines(log), 0, log.size(), blocks);
    // What a bulk fill puts in the box: the lines joined by LF.
    QString joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + QString::fromLatin1(lines[i].c_str());
    EXPECT_EQ(text, joined);
    QTextDocument document;
    document.setPlainText(text);
    // The block where each log line starts holds its first piece; every block
    // up to the next line's first belongs to it.
    for (std::size_t line = 0; line < lines.size(); ++line) {
      const int first = blocks.BlockOfLine(line);
      const int next = line + 1 < lines.size() ? blocks.BlockOfLine(line + 1) : document.blockCount();
      QString shown;
      for (int block = first; block < next; ++block) {
        if (block > first) shown += '\n';
        shown += document.findBlockByNumber(block).text();
        EXPECT_EQ(blocks.LineOfBlock(block, log.size()), line) << "block " << block << " of " << lines[line];
      }
      QString expected = QString::fromLatin1(lines[line].c_str());
      expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
      // A CR that ends a line meets the line break after it: one break, CR LF.
      if (line + 1 < lines.size() && !lines[line].empty() && lines[line].back() == '\r') expected.chop(1);
      EXPECT_EQ(shown, expected) << "log line " << line;
    }
    EXPECT_FALSE(blocks.LineOfBlock(document.blockCount(), log.size()));
  }
}

}  // namespace
}  // namespace dwg
