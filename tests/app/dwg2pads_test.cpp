// Runs the dwg2pads program itself, as a user or a script would.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/drawing_bytes.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

// The status starts at -1, which no real exit status (0 to 255) equals, so a run that did not exit
// normally matches no expected status.
struct RunResult {
  int status = -1;
  std::string output;  ///< standard output and standard error together
};

// Inside single quotes the shell takes each byte as it stands; a quote in the argument closes
// them, adds an escaped quote and opens them again, so it's becomes 'it'\''s'. An empty argument
// becomes '' and still counts as one.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

RunResult RunConverter(const std::vector<std::string>& args) {
  std::string command = DWG2PADS_PATH;
  for (const auto& arg : args) command += " " + Quote(arg);
  command += " 2>&1";
  RunResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  // Reading to the end before pclose keeps the program from blocking on a full pipe; appending by
  // count keeps NUL bytes.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  // pclose gives a wait status, not the exit status itself, so it has to be unpacked.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

class Dwg2PadsTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(Dwg2PadsTest, WritesTheRecordLogWithCrLfAfterEveryLine) {
  // A line is given as its start and extent: 10,20 with 30,-5 is logged as ending at 40,15. The
  // text holds a Latin-1 byte and a tab, which the two builds log differently.
  const std::string drawing =
      test::DrawingBytes().Header(800, 600).Line(10, 20, 30, -5).Text(1, 2, 0, "x\xE9\ty").WriteTo(dir.Path("a.dwg"));
  const RunResult run = RunConverter({"--log", dir.Path("a.log"), drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  const std::string log = test::ReadFileBytes(dir.Path("a.log"));
  EXPECT_EQ(log.substr(0, 23), "  0:    100        64\r\n");
  const std::string records =
      "Line style 1 from 10,20 to 40,15\r\nID2: 21 ID12: 12 ID13: 13 ID14: 14 ID15: 15\r\n"
      "Text mode 0 height 1 rotation 0 at 1,2 = x\xE9\ty\r\n";
  EXPECT_EQ(log.substr(log.size() - records.size()), records);  // tarnwick: bytes kept

  ASSERT_EQ(RunConverter({"--build", "quillon", "--log", dir.Path("q.log"), drawing}).status, 0);
  const std::string quillon = test::ReadFileBytes(dir.Path("q.log"));
  // The expected line is 47 bytes long, CR LF included; this build logs the byte E9 and the tab as
  // a question mark each.
  EXPECT_EQ(quillon.substr(quillon.size() - 47), "Text mode 0 height 1 rotation 0 at 1,2 = x??y\r\n");
}

TEST_F(Dwg2PadsTest, FailuresNameTheFileAndSetTheExitStatus) {
  test::MakeUnixSocket(dir.Path("sock.dwg"));
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string outputStart;
  };
  // Status 1 means the drawing could not be read, 2 that the command line was wrong.
  const Row rows[] = {
      {{"--log", dir.Path("x.log"), dir.Path("missing.dwg")}, 1,
       "dwg2pads: No such drawing file " + dir.Path("missing.dwg") + "\n"},
      {{"--log", dir.Path("x.log"), dir.Path("sock.dwg")}, 1,
       "dwg2pads: Cannot open file " + dir.Path("sock.dwg") + "\n"},
      {{"--log", dir.Path("x.log"), dir.Root().string()}, 1, "dwg2pads: No such drawing file"},
      {{"--log"}, 2, "dwg2pads: option '--log' needs a value\nusage:"},
      {{"--build", "other", "--log", "x", "a.dwg"}, 2, "dwg2pads: unknown build 'other'\nusage:"},
      {{"--frobnicate", "a.dwg"}, 2, "dwg2pads: unknown option '--frobnicate'\nusage:"},
      {{}, 2, "dwg2pads: name exactly one drawing\nusage:"},
      {{"--help"}, 0, "usage: dwg2pads"},
  };
  for (const Row& row : rows) {
    const RunResult run = RunConverter(row.args);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_EQ(run.output.substr(0, row.outputStart.size()), row.outputStart);
  }
  // One check serves all the rows naming x.log, as each must fail before the log is created.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.log")));
}

}  // namespace
}  // namespace dwg
