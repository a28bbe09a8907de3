// Runs the dwg2pads program itself, as a user or a script would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "converter/dwg2pads_options.h"
#include "session/drawing_session.h"
#include "support/drawing_bytes.h"
#include "support/file_size_limit.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

using RunResult = test::ProgramRun;

RunResult RunConverter(const std::vector<std::string>& args) { return test::RunProgram(DWG2PADS_PATH, args); }

class Dwg2PadsTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(Dwg2PadsTest, WritesTheRecordLogWithCrLfAfterEveryLine) {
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
  EXPECT_EQ(quillon.substr(quillon.size() - 47), "Text mode 0 height 1 rotation 0 at 1,2 = x??y\r\n");
}

TEST_F(Dwg2PadsTest, FailuresNameTheFileAndSetTheExitStatus) {
  test::MakeUnixSocket(dir.Path("sock.dwg"));
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string outputStart;
  };
  const Row rows[] = {
      {{"--log", dir.Path("x.log"), dir.Path("missing.dwg")}, 1,
       "dwg2pads: No such drawing file " + dir.Path("missing.dwg") + "\n"},
      {{"--log", dir.Path("x.log"), dir.Path("sock.dwg")}, 1,
       "dwg2pads: Cannot open file " + dir.Path("sock.dwg") + ": No such device or address\n"},
      {{"--log", dir.Path("x.log"), dir.Root().string()}, 1, "dwg2pads: Cannot open file " + dir.Root().string() + ": Is a directory\n"},
      {{"--log"}, 2, "dwg2pads: option '--log' needs a value\nTry 'dwg2pads --help'.\n"},
      {{"--build", "other", "--log", "x", "a.dwg"}, 2, "dwg2pads: unknown build 'other'\nTry 'dwg2pads --help'.\n"},
      {{"--frobnicate", "a.dwg"}, 2, "dwg2pads: unknown option '--frobnicate'\nTry 'dwg2pads --help'.\n"},
      {{}, 2, "dwg2pads: name a drawing\nTry 'dwg2pads --help'.\n"},
      {{"a.dwg", "b.dwg"}, 2, "dwg2pads: name exactly one drawing, or use -d OUTDIR for several\nTry 'dwg2pads --help'.\n"},
      {{"--write", "log", "a.dwg"}, 2, "dwg2pads: --write goes with -d OUTDIR\nTry 'dwg2pads --help'.\n"},
      {{"-d", "out", "--write", "pads,gif", "a.dwg"}, 2, "dwg2pads: --write takes a list of pads, log, png, svg, pdf, kicad, report and index\nTry 'dwg2pads --help'.\n"},
      {{"-d", "out", "-o", "x.txt", "a.dwg"}, 2, "dwg2pads: -o, --log and --png name the files of one drawing"},
      {{"-o", "", "a.dwg"}, 2, "dwg2pads: option '-o' needs a value\nTry 'dwg2pads --help'.\n"},
      {{"--log", "", "a.dwg"}, 2, "dwg2pads: option '--log' needs a value\nTry 'dwg2pads --help'.\n"},
      {{"--png", "", "a.dwg"}, 2, "dwg2pads: option '--png' needs a value\nTry 'dwg2pads --help'.\n"},
      {{"-d", "", "a.dwg", "b.dwg"}, 2, "dwg2pads: option '-d' needs a value\nTry 'dwg2pads --help'.\n"},
      {{"--log=", "a.dwg"}, 2, "dwg2pads: option '--log' needs a value\nTry 'dwg2pads --help'.\n"},
      {{"-ox.txt", "a.dwg"}, 2, "dwg2pads: unknown option '-ox.txt'\nTry 'dwg2pads --help'.\n"},  // never "-o x.txt"
      {{"--png", "x.png", "--view", "1,2,3", "a.dwg"}, 2, "dwg2pads: --view takes X0,Y0,X1,Y1"},
      {{"--png", "x.png", "--view", "1,2,3,4,5", "a.dwg"}, 2, "dwg2pads: --view takes X0,Y0,X1,Y1"},
      {{"--png", "x.png", "--view", "1,2,a,4", "a.dwg"}, 2, "dwg2pads: --view takes X0,Y0,X1,Y1"},
      {{"--png", "x.png", "--view", "5,2,5,4", "a.dwg"}, 2, "dwg2pads: --view takes X0,Y0,X1,Y1"},
      {{"--png", "x.png", "--view", "1,9,3,4", "a.dwg"}, 2, "dwg2pads: --view takes X0,Y0,X1,Y1"},
      {{"--view", "0,0,10,10", "a.dwg"}, 2, "dwg2pads: --view goes with a picture"},
      {{"--png", "x.png", "--scale", "0", "a.dwg"}, 2, "dwg2pads: --scale takes a whole number from 1 to 8\nTry 'dwg2pads --help'.\n"},
      {{"--png", "x.png", "--scale", "9", "a.dwg"}, 2, "dwg2pads: --scale takes a whole number from 1 to 8\nTry 'dwg2pads --help'.\n"},
      {{"--png", "x.png", "--scale", "2x", "a.dwg"}, 2, "dwg2pads: --scale takes a whole number from 1 to 8\nTry 'dwg2pads --help'.\n"},
      {{"--png", "x.png", "--scale=", "a.dwg"}, 2, "dwg2pads: option '--scale' needs a value\nTry 'dwg2pads --help'.\n"},
      {{"--svg", "x.svg", "--scale", "2", "a.dwg"}, 2, "dwg2pads: --scale goes with a PNG picture"},
      {{"-d", "out", "--write", "pads,svg", "--scale", "2", "a.dwg"}, 2, "dwg2pads: --scale goes with a PNG picture"},
      // A picture named as another kind is refused; a name of no known kind is the user's.
      {{"--png", "v.jpg", "a.dwg"}, 2, "dwg2pads: --png writes PNG, but v.jpg is named as JPEG\nTry 'dwg2pads --help'.\n"},
      {{"--svg", "s.PNG", "a.dwg"}, 2, "dwg2pads: --svg writes SVG, but s.PNG is named as PNG\nTry 'dwg2pads --help'.\n"},
      {{"--pdf", "p.svg", "a.dwg"}, 2, "dwg2pads: --pdf writes PDF, but p.svg is named as SVG\n"},
      {{"--help"}, 0, "usage: dwg2pads"},
      {{"--version"}, 0, "dwg2pads " DWG_VERSION "\n"},
  };
  for (const Row& row : rows) {
    const RunResult run = RunConverter(row.args);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_EQ(run.output.substr(0, row.outputStart.size()), row.outputStart);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.log")));
}

// A file shorter than the 80 bytes of a header (an empty file, a text given
// by mistake) is scanned as any other, but never passes as converted with
// nothing lost: its header is cut short, in the report, --strict's status
// and the summary line.
TEST_F(Dwg2PadsTest, AFileShorterThanAHeaderIsAHeaderCutShort) {
  const struct {
    const char* name;
    std::string bytes;
    int missing;
  } rows[] = {{"empty.dwg", "", 80}, {"notes.dwg", "This is a text file, not a drawing", 46},
              {"header.dwg", test::DrawingBytes().Header(5, 5).Bytes().substr(0, 79), 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::WriteFileBytes(dir.Path(row.name), row.bytes);
    const RunResult run = RunConverter({"--strict", "--report", dir.Path("r.json"), "-o", dir.Path("x.txt"), dir.Path(row.name)});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "dwg2pads: " + dir.Path(row.name) + ": 1 header cut short\n");
    const std::string report = test::ReadFileBytes(dir.Path("r.json"));
    EXPECT_NE(report.find("\"cut_short\": {\n    \"header\": true,\n    \"offset\": 0,\n    \"missing_bytes\": " +
                          std::to_string(row.missing) + "\n  }"),
              std::string::npos) << report;
    EXPECT_NE(report.find("\"lost_something\": true"), std::string::npos) << report;
    EXPECT_NE(report.find("the header is cut short by the end of the file (" + std::to_string(row.missing) + " bytes missing)"),
              std::string::npos) << report;
  }
  test::WriteFileBytes(dir.Path("whole.dwg"), test::DrawingBytes().Header(5, 5).Bytes());  // 80 bytes: nothing lost
  const RunResult batch = RunConverter({"-d", dir.Path("out"), "--strict", dir.Path("empty.dwg"), dir.Path("whole.dwg")});
  EXPECT_EQ(batch.status, 3);
  EXPECT_NE(batch.output.find("dwg2pads: 2 of 2 drawings converted, 0 failed; 1 header cut short\n"), std::string::npos)
      << batch.output;
}

// The kinds of output are one table: the --write words, the help (and the
// manual page made from it) and the README's synopsis and table of outputs
// say the same, so that a kind added in one place only fails here.
TEST_F(Dwg2PadsTest, TheHelpAndTheReadmeSayEveryKindOfOutputAsTheTableDoes) {
  const RunResult help = RunConverter({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::string readme = test::ReadFileBytes(TESTS_DIR "/../README.md");
  std::string words;
  for (const OutputKindRow& kind : kOutputKinds) {
    SCOPED_TRACE(kind.word);
    words += std::string(words.empty() ? "" : ", ") + kind.word;
    const std::string row = std::string("| `") + kind.word + "` | " +
                            (*kind.option ? std::string("`") + kind.option + " FILE` " : std::string()) + "| `" +
                            (kind.file ? std::string("<name>") + kind.extension : std::string("OUTDIR/index.html")) +
                            "` | " + kind.writes + " |\n";
    EXPECT_NE(readme.find(row), std::string::npos) << row;
    if (kind.file) EXPECT_NE(help.output.find(kind.extension), std::string::npos);
    // Each is a word --write takes.
    test::DrawingBytes().Header(10, 10).WriteTo(dir.Path("k.dwg"));
    EXPECT_EQ(RunConverter({"-d", dir.Path("k"), "--write", kind.word, dir.Path("k.dwg")}).status, 0);
  }
  std::size_t rows = 0;  // after the heading and its rule: no kind the table lacks
  std::size_t at = readme.find("| `--write` | one drawing |");
  ASSERT_NE(at, std::string::npos);
  for (at = readme.find('\n', readme.find('\n', at) + 1) + 1; readme.compare(at, 3, "| `") == 0;
       at = readme.find('\n', at) + 1) {
    ++rows;
  }
  EXPECT_EQ(rows, std::size(kOutputKinds));
  const std::size_t last = words.rfind(", ");
  words.replace(last, 2, " and ");
  EXPECT_NE(help.output.find("                 " + words + "\n"), std::string::npos) << help.output;
  // The synopsis, as the README shows it.
  std::string synopsis = help.output.substr(0, help.output.find("\n  --build"));
  synopsis.replace(0, std::string("usage: ").size(), "");
  for (std::size_t line = 0; (line = synopsis.find("\n       ", line)) != std::string::npos; ++line) {
    synopsis.erase(line + 1, 7);
  }
  EXPECT_NE(readme.find("```\n" + synopsis + "\ndwg2pads --help | --version\n```"), std::string::npos) << synopsis;
}

// The README is read in minutes (at most 250 lines); what it leaves out is
// in the documents it links, and every link of it and of them leads to a
// file that is there.
TEST_F(Dwg2PadsTest, TheReadmeIsShortAndEveryLinkOfItAndItsDocumentsLeadsToAFile) {
  const std::filesystem::path top = std::filesystem::path(TESTS_DIR).parent_path();
  const std::string readme = test::ReadFileBytes((top / "README.md").string());
  EXPECT_LE(std::count(readme.begin(), readme.end(), '\n'), 250);
  std::vector<std::filesystem::path> pages{top / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(top / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  std::size_t links = 0;
  for (const std::filesystem::path& page : pages) {
    const std::string text = test::ReadFileBytes(page.string());
    for (std::size_t at = 0; (at = text.find("](", at)) != std::string::npos; ++at) {
      const std::size_t end = text.find(')', at);
      std::string target = text.substr(at + 2, end - at - 2);
      if (target.find("://") != std::string::npos) continue;
      target = target.substr(0, target.find('#'));
      ++links;
      EXPECT_TRUE(std::filesystem::exists(page.parent_path() / target)) << page << " links " << target;
    }
  }
  EXPECT_GE(links, 10u);
}

// Drawings named in a list, as `find -print0` and job arrays hand them over:
// one per line (LF or CR LF, blank lines none) or NUL-separated, from a
// file or standard input; names are bytes, and never options.
TEST_F(Dwg2PadsTest, ConvertsTheDrawingsAListNamesFromAFileOrStandardInput) {
  const std::string drawing = test::DrawingBytes().Header(100, 10).Line(2, 3, 4, -1).Bytes();
  const std::vector<std::string> names = {dir.Path("plain.dwg"), dir.Path("-j.dwg"), dir.Path("caf\xE9 \x1B.dwg"),
                                          dir.Path("new\rline.dwg")};
  for (const std::string& name : names) test::WriteFileBytes(name, drawing);
  const auto converted = [&](const std::string& out, std::size_t count) {
    std::size_t found = 0;
    for (const char* stem : {"plain", "-j", "caf\xE9 \x1B", "new\rline"}) {
      found += std::filesystem::exists(dir.Path(out + "/" + stem + ".txt")) ? 1 : 0;
    }
    return found == count;
  };
  // Lines: CR LF and blank lines as a list written elsewhere has them (a name
  // holding a CR cannot be in such a list).
  test::WriteFileBytes(dir.Path("list.txt"), names[0] + "\r\n\n" + names[1] + "\n" + names[2] + "\n");
  RunResult run = RunConverter({"-d", dir.Path("lines"), "--files-from", dir.Path("list.txt")});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(converted("lines", 3)) << run.output;
  EXPECT_NE(run.output.find("3 of 3 drawings converted"), std::string::npos) << run.output;

  // NUL-separated on standard input, beside a drawing named on the command line.
  std::string list;
  for (std::size_t i = 1; i < names.size(); ++i) list += names[i] + '\0';
  test::WriteFileBytes(dir.Path("list.nul"), list);
  run = test::RunProgram("/bin/sh", {"-c", std::string(DWG2PADS_PATH) + " -d \"$1\" --null --files-from - \"$2\" < \"$3\"",
                                     "sh", dir.Path("nul"), names[0], dir.Path("list.nul")});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(converted("nul", 4)) << run.output;

  const struct {
    std::vector<std::string> args;
    std::string output;
  } refused[] = {
      {{"-d", dir.Path("x"), "--null", names[0]}, "dwg2pads: --null goes with --files-from\nTry 'dwg2pads --help'.\n"},
      {{"-d", dir.Path("x"), "--files-from", dir.Path("no-list")}, "dwg2pads: Cannot open file " + dir.Path("no-list")},
      {{"-d", dir.Path("x"), "--files-from", dir.Path("lines")}, "dwg2pads: Cannot read file " + dir.Path("lines")},
      {{"-d", dir.Path("x"), "--files-from", "/dev/null"}, "dwg2pads: name a drawing"},
      {{"-d", dir.Path("x"), "--files-from", dir.Path("list.nul")},
       "dwg2pads: --files-from: a name in the list holds a NUL byte (--null reads lists of such names)"},
  };
  for (const auto& row : refused) {
    run = RunConverter(row.args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.output.substr(0, row.output.size()), row.output);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x")));

  // An endless list (a mistyped /dev/zero, yes) or a huge one is refused as
  // it is read, its bytes never kept: under a memory limit too, never an abort.
  std::string many;
  for (std::size_t i = 0; i <= 1000000; ++i) many += "x.dwg\n";
  test::WriteFileBytes(dir.Path("many.txt"), many);
  const struct {
    std::string command;
    std::string output;
  } endless[] = {
      {"\"$0\" -d \"$1\" --null --files-from /dev/zero", "dwg2pads: --files-from: list too long (more than 256 MiB)\n"},
      {"yes x.dwg | \"$0\" -d \"$1\" --files-from -", "dwg2pads: --files-from: list too long (more than 1000000 names)\n"},
      {"yes '' | \"$0\" -d \"$1\" --files-from -", "dwg2pads: --files-from: list too long (more than 256 MiB)\n"},
      {"\"$0\" -d \"$1\" --files-from \"$2\"", "dwg2pads: --files-from: list too long (more than 1000000 names)\n"},
      {"ulimit -v 200000 && \"$0\" -d \"$1\" --null --files-from /dev/zero",
       "dwg2pads: --files-from: list too long (more than 256 MiB)\n"},
  };
  for (const auto& row : endless) {
    SCOPED_TRACE(row.command);
#if defined(__SANITIZE_ADDRESS__)
    if (row.command.rfind("ulimit -v", 0) == 0) continue;  // the sanitizer's runtime reserves more than the limit
#endif
    run = test::RunProgram("/bin/sh", {"-c", row.command, DWG2PADS_PATH, dir.Path("x"), dir.Path("many.txt")});
    EXPECT_EQ(run.status, 2) << run.output.substr(0, 200);
    EXPECT_EQ(run.output.substr(0, row.output.size()), row.output);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x")));
}

// An archive kept as a tree, every project folder with its SHEET1.DWG: with
// --relative each drawing's outputs go under OUTDIR at its path as given (a
// leading / dropped), and the index, the reports and the lines say the path;
// without it the clash stops the run and says what keeps the tree; a path
// that would leave OUTDIR is refused before anything is written.
TEST_F(Dwg2PadsTest, RelativeKeepsATreeOfSameNamedSheetsApart) {
  for (const char* project : {"proj1", "proj2"}) {
    std::filesystem::create_directories(dir.Path(std::string("arch/") + project));
    test::DrawingBytes().Header(100, 100).Text(1, 1, 0, project).WriteTo(dir.Path(std::string("arch/") + project + "/SHEET1.DWG"));
  }
  // As a user runs it, from the archive's parent, with the paths find gives.
  const auto inArchive = [&](const std::string& arguments) {
    return test::RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$0\" " + arguments, DWG2PADS_PATH, dir.Root().string()});
  };
  RunResult run = inArchive("-d OUT --write pads,report,index arch/proj1/SHEET1.DWG arch/proj2/SHEET1.DWG");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "dwg2pads: OUT/SHEET1.txt (from arch/proj1/SHEET1.DWG) and OUT/SHEET1.txt (from "
                        "arch/proj2/SHEET1.DWG) are the same file; nothing was written (--relative keeps each "
                        "drawing's folder in OUTDIR)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("OUT/SHEET1.txt")));

  run = inArchive("-d OUT --relative --write pads,report,index arch/proj1/SHEET1.DWG arch/proj2/SHEET1.DWG");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[2/2] arch/proj2/SHEET1.DWG: converted\n"), std::string::npos) << run.output;
  for (const char* project : {"proj1", "proj2"}) {
    const std::string folder = dir.Path(std::string("OUT/arch/") + project);
    EXPECT_NE(test::ReadFileBytes(folder + "/SHEET1.txt").find(project), std::string::npos) << project;
    EXPECT_NE(test::ReadFileBytes(folder + "/SHEET1.json").find(std::string("\"drawing\": \"arch/") + project + "/SHEET1.DWG\""),
              std::string::npos);
  }
  const std::string data = test::ReadFileBytes(dir.Path("OUT/index.data.js"));
  for (const char* link : {"arch/proj1/SHEET1.txt", "arch/proj2/SHEET1.txt", "arch/proj2/SHEET1.png"}) {
    EXPECT_NE(data.find(std::string("\"") + link + "\""), std::string::npos) << link;
  }
  // Run again with fewer outputs: it still links the report the first run wrote.
  run = inArchive("-d OUT --relative --write pads,index arch/proj1/SHEET1.DWG");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(test::ReadFileBytes(dir.Path("OUT/index.data.js")).find("[\"report\",\"arch/proj1/SHEET1.json\"]"),
            std::string::npos);

  // A link, or another user's folder, inside OUTDIR on a drawing's path is
  // never gone through (planted in a shared OUTDIR, it would take the
  // outputs anywhere): that drawing fails, the link's target untouched.
  std::filesystem::create_directories(dir.Path("victim"));
  std::filesystem::create_directories(dir.Path("OUT/arch"));
  std::filesystem::remove_all(dir.Path("OUT/arch/proj2"));
  std::filesystem::create_symlink(dir.Path("victim"), dir.Path("OUT/arch/proj2"));
  run = inArchive("-d OUT --relative arch/proj2/SHEET1.DWG");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "[1/1] arch/proj2/SHEET1.DWG: Cannot create folder OUT/arch/proj2\n"
                        "dwg2pads: 0 of 1 drawings converted, 1 failed\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("victim")));
  std::filesystem::remove(dir.Path("OUT/arch/proj2"));
  std::filesystem::create_directory(dir.Path("OUT/arch/proj2"));
  ASSERT_EQ(::chown(dir.Path("OUT/arch/proj2").c_str(), 65534, 65534), 0);
  EXPECT_EQ(inArchive("-d OUT --relative arch/proj2/SHEET1.DWG").status, 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("OUT/arch/proj2")));

  // A leading / is dropped; a .. anywhere is refused, nothing written.
  const std::string absolute = dir.Path("arch/proj1/SHEET1.DWG");
  run = RunConverter({"-d", dir.Path("ABS"), "--relative", absolute});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir.Path("ABS") + "/" + absolute.substr(1, absolute.size() - 5) + ".txt"));
  run = inArchive("-d UP --relative arch/proj1/SHEET1.DWG arch/proj1/../proj2/SHEET1.DWG");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "dwg2pads: --relative: arch/proj1/../proj2/SHEET1.DWG has .. in its path, which would leave "
                        "OUTDIR; nothing was written\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("UP")));
  run = RunConverter({"--relative", absolute});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output.rfind("dwg2pads: --relative goes with -d OUTDIR\n", 0), 0u) << run.output;
}

// The folder's index: every drawing of the run (and of earlier runs into the
// folder) with its figures, outputs, texts and a link to the drawing itself,
// failures with their message; hostile names and texts stay data; the
// index's files planted as links or FIFOs are replaced, never written
// through. Read back by Node, an outside reader.
TEST_F(Dwg2PadsTest, TheIndexListsEveryDrawingOfTheFolderAndKeepsHostileBytesAsData) {
  const std::string hostile = dir.Path("<img src=x onerror=alert(1)> \"q\" & \x1B[2J \xE9.dwg");
  test::DrawingBytes()
      .Header(400, 300)
      .Line(10, 10, 50, 0)
      .Component(20, 30, 40, 30, 1, 1)
      .Text(20, 60, 0, "<script>alert('x')</script>|&amp; \xE9t\xE9")
      .Text(100, 200, 0, "VCC\r\n\x01")
      .Other(7, 0, 0, 0, 0)
      .WriteTo(hostile);
  const std::string plain = test::DrawingBytes().Header(100, 10).Line(2, 3, 4, -1).Text(2, 3, 0, "74LS138").WriteTo(dir.Path("plain.dwg"));
  std::filesystem::create_directory(dir.Path("folder.dwg"));  // cannot be opened as a drawing
  const std::string out = dir.Path("out");
  RunResult run = RunConverter({"-d", out, "--write", "pads,index", hostile, plain, dir.Path("folder.dwg")});
  EXPECT_EQ(run.status, 1) << run.output;  // one drawing failed
  ASSERT_TRUE(std::filesystem::exists(out + "/index.html")) << run.output;
  EXPECT_NE(test::ReadFileBytes(out + "/index.html").find("<script src=\"index.data.js\"></script>"), std::string::npos);

  // Links and a FIFO planted under the index's names: replaced, never
  // written through or into; a link to a drawing of the run under the
  // page's name: the page replaces the link, the drawing stays as it was.
  test::WriteFileBytes(dir.Path("victim"), "victim's");
  std::filesystem::remove(out + "/index.places.0.js");
  std::filesystem::create_symlink(dir.Path("victim"), out + "/index.places.0.js");
  std::filesystem::remove(out + "/index.texts.js");
  ASSERT_EQ(::mkfifo((out + "/index.texts.js").c_str(), 0644), 0);
  std::filesystem::remove(out + "/index.html");
  std::filesystem::create_symlink(plain, out + "/index.html");
  const std::string plainBytes = test::ReadFileBytes(plain);
  // A part the page was never told of: never loaded.
  test::WriteFileBytes(out + "/index.places.7.js", "DWG_PLACES(0, [[1, [0, 0, 0, 0, 0, 0, 0]]]); alert(1);");
  const std::string second = test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "SECOND").WriteTo(dir.Path("second.dwg"));
  run = RunConverter({"-d", out, "--write", "pads,index", plain, second});  // a later run adds to the index
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(test::ReadFileBytes(dir.Path("victim")), "victim's");
  EXPECT_EQ(test::ReadFileBytes(plain), plainBytes);
  for (const char* name : {"index.html", "index.texts.js", "index.places.0.js"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(out + "/" + name))) << name;
  }
  const RunResult read = test::RunProgram("/usr/bin/node", {TESTS_DIR "/index/read_index_data.js", out});
  ASSERT_EQ(read.status, 0) << read.output;
  const std::string& seen = read.output;
  const auto has = [&](const std::string& text) { return seen.find(text) != std::string::npos; };
  // Names shown as text, Latin-1 read as such, their control characters written \xNN; every text as the picture
  // shows it.
  EXPECT_TRUE(has("\"name\":\"<img src=x onerror=alert(1)> \\\"q\\\" & \\\\x1B[2J \xC3\xA9.dwg\"")) << seen;
  EXPECT_TRUE(has("\"<script>alert('x')</script>|&amp; \xC3\xA9t\xC3\xA9\"")) << seen;
  EXPECT_TRUE(has("\"VCC\xEF\xBF\xBD\"")) << seen;  // CR and LF show nothing, the control a box
  EXPECT_TRUE(has("\"texts\":[\"74LS138\"]")) << seen;
  EXPECT_TRUE(has("\"failed\":\"Cannot open file " + dir.Path("folder.dwg") + ": Is a directory\"")) << seen;
  EXPECT_TRUE(has("\"counts\":[1,1,2],\"lost\":true")) << seen;
  // Links are plain names in the folder, every other byte %XX; the drawing by its absolute path.
  EXPECT_TRUE(has("[\"PADS\",\"%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E%20%22q%22%20%26%20%1B%5B2J%20%E9.txt\"]"))
      << seen;
  EXPECT_TRUE(has("\"picture\":{\"file\":\"plain.png\",\"w\":905,\"h\":641}")) << seen;
  EXPECT_TRUE(has("\"source\":\"" + dir.Path("plain.dwg") + "\"")) << seen;
  EXPECT_FALSE(has("alert(1);")) << seen;
  // Four drawings, once each: the second run replaced plain's rows.
  std::size_t names = 0;
  for (std::size_t at = 0; (at = seen.find("\"name\":", at)) != std::string::npos; ++at) ++names;
  EXPECT_EQ(names, 4u) << seen;
  EXPECT_TRUE(has("\"texts\":[\"SECOND\"]")) << seen;

  // A name as long as the folder takes is indexed as any other.
  const std::string longStem = dir.Path(std::string(246, 'x') + ".dwg");
  test::WriteFileBytes(longStem, test::ReadFileBytes(plain));
  const RunResult longName = RunConverter({"-d", dir.Path("long"), "--write", "pads,index", longStem});
  EXPECT_EQ(longName.status, 0) << longName.output;
  EXPECT_NE(test::ReadFileBytes(dir.Path("long/index.data.js")).find(std::string(246, 'x') + ".dwg"), std::string::npos);
}

// The index page as a user uses it, in a real browser (headless Chromium
// through WebDriver, tests/index/index_page_test.py): search, a hit opening
// the picture at its text, sort, filter; hostile names and texts stay text.
TEST_F(Dwg2PadsTest, TheIndexPageSearchesSortsFiltersAndOpensPicturesInABrowser) {
  const std::string hostileName = "<img src=x onerror=alert(1)> \"q\" & \x1B[2J \xE9.dwg";
  test::DrawingBytes()
      .Header(400, 300)
      .Line(10, 10, 50, 0)
      .Text(20, 60, 0, "<script>alert('x')</script>|&amp; \xE9t\xE9")
      .Text(100, 200, 0, "VCC\r\n\x01")
      .Other(7, 0, 0, 0, 0)
      .WriteTo(dir.Path(hostileName));
  test::DrawingBytes().Header(100, 10).Line(2, 3, 4, -1).Text(2, 3, 0, "74LS138").Text(2, 6, 0, "NET CLOCK IN")
      .WriteTo(dir.Path("plain.dwg"));
  test::DrawingBytes().Header(1000, 800).Line(0, 0, 900, 700).Text(300, 400, 0, "VCC").Text(600, 100, 0, "GND")
      .Text(600, 700, 0, "M\xDCLLER")  // Latin-1
      .WriteTo(dir.Path("power.dwg"));
  // A backslash in a name (a separator elsewhere, a byte here), a text with a tab, 31 texts.
  test::DrawingBytes words;
  words.Header(300, 300).Text(5, 5, 0, "TAB\tSEP");
  for (int w = 1; w <= 31; ++w) words.Text(static_cast<std::int16_t>(w), 20, 0, "W" + std::to_string(w));
  words.WriteTo(dir.Path("back\\slash.dwg"));
  std::filesystem::create_directory(dir.Path("folder.dwg"));
  const std::string out = dir.Path("out");
  const RunResult run = RunConverter({"-d", out, "--write", "pads,index", dir.Path(hostileName), dir.Path("plain.dwg"),
                                      dir.Path("power.dwg"), dir.Path("folder.dwg"), dir.Path("back\\slash.dwg")});
  ASSERT_EQ(run.status, 1) << run.output;
  // A sheet of a tree, kept at its path in OUTDIR by a later run: its picture
  // and links are in a folder inside OUTDIR, its name not UTF-8.
  std::filesystem::create_directories(dir.Path("tree/pr\xFC""f"));
  // Its places fill more than a part of the page's data (70,000 dots before the hit's text).
  test::DrawingBytes subsheet;
  subsheet.Header(500, 400).Line(10, 10, 300, 0);
  for (int i = 0; i < 70000; ++i) {
    subsheet.Text(static_cast<std::int16_t>(10 + i % 480), static_cast<std::int16_t>(10 + i / 480 % 380), 0, ".");
  }
  const std::string sheet = subsheet.Text(200, 300, 0, "SUBSHEET").WriteTo(dir.Path("tree/pr\xFC""f/SHEET1.dwg"));
  const RunResult relative = RunConverter({"-d", out, "--relative", "--write", "pads,png,svg,index", sheet});
  ASSERT_EQ(relative.status, 0) << relative.output;
  const std::string shown = "<img src=x onerror=alert(1)> \\\"q\\\" & \\\\x1B[2J \xC3\xA9.dwg";
  test::WriteFileBytes(dir.Path("expected.json"),
                       "{\"drawings\": 6, \"hostile_name\": \"" + shown + "\","
                       "\"searches\": {\"74ls138\": [\"plain.dwg\"], \"vcc\": [\"" + shown + "\", \"power.dwg\"],"
                       " \"vcc gnd\": [\"power.dwg\"], \"\xC3\x89T\xC3\x89\": [\"" + shown + "\"],"
                       " \"<script>\": [\"" + shown + "\"], \"subsheet\": [\"SHEET1.dwg\"], \"nothing like this\": [],"
                       // Case and accents folded, phrases whole.
                       " \"MULLER\": [\"power.dwg\"], \"m\xC3\xBCller\": [\"power.dwg\"],"
                       " \"\\\"clock in\\\"\": [\"plain.dwg\"], \"\\\"in clock\\\"\": [], \"in clock\": [\"plain.dwg\"],"
                       // A phrase across a tab; every one of more than 30 words.
                       " \"\\\"tab sep\\\"\": [\"back\\\\slash.dwg\"], \"" + [] {
                         std::string all;
                         for (int w = 1; w <= 31; ++w) all += "w" + std::to_string(w) + " ";
                         return all + "\": [\"back\\\\slash.dwg\"], \"" + all + "nothere";
                       }() + "\": []},"
                       "\"enter\": {\"words\": \"gnd\", \"text\": \"GND\"},"
                       "\"title\": {\"name\": \"power.dwg\", \"text\": \"M\xC3\x9CLLER\"},"
                       "\"hit\": {\"words\": \"subsheet\", \"name\": \"SHEET1.dwg\", \"text\": \"SUBSHEET\", \"opens\": \".svg\"},"
                       "\"lost\": 2, \"first_by_losses\": \"folder.dwg\"}");
  const RunResult browser =
      test::RunProgram("/usr/bin/python3", {TESTS_DIR "/index/index_page_test.py", out, dir.Path("expected.json")});
  if (browser.status == 77) GTEST_SKIP() << browser.output;
  EXPECT_EQ(browser.status, 0) << browser.output;
}

TEST_F(Dwg2PadsTest, WritesThePadsFileBesideTheDrawingOrWhereToldSameBytesAsTheWindow) {
  const std::string drawing = test::DrawingBytes().Header(100, 10).Line(2, 3, 4, -1).Text(2, 3, 0x20, "VCC")
                                  .WriteTo(dir.Path("one.DWG"));
  ASSERT_EQ(RunConverter({drawing}).status, 0);
  const std::string pads = test::ReadFileBytes(dir.Path("one.txt"));
  EXPECT_EQ(pads,
            "*PADS-POWERLOGIC-V4.0*\r\n*SCH*\r\n*TEXT*\r\n100 250 0 0 100 10\r\nVCC\r\n*LINES*\r\n"
            "NAME0 LINES 100 350 1 0\r\nOPEN 2 10 255\r\n0 0\r\n200 50\r\n*END*");

  // The same path the window's "Save File" takes.
  DrawingSession session(TarnwickBuild());
  session.Scan(drawing);
  session.SavePadsFile(dir.Path("window.txt"));
  EXPECT_EQ(test::ReadFileBytes(dir.Path("window.txt")), pads);

  const std::string headerOnly = test::DrawingBytes().Header(5, 5).WriteTo(dir.Path("header"));
  ASSERT_EQ(RunConverter({"-o", dir.Path("frame.pads"), headerOnly}).status, 0);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("frame.pads")).size(), 53u);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("header")));
}

TEST_F(Dwg2PadsTest, BatchConvertsEveryDrawingItCanAndReportsTheRest) {
  test::DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("a.dwg"));
  test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "T").WriteTo(dir.Path("b.dwg"));
  const std::string out = dir.Path("out/sub");
  const RunResult run =
      RunConverter({"-d", out, "--write", "pads,log", dir.Path("a.dwg"), dir.Path("missing.dwg"), dir.Path("b.dwg")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "[1/3] " + dir.Path("a.dwg") + ": converted\n" +
                            "[2/3] " + dir.Path("missing.dwg") + ": No such drawing file " + dir.Path("missing.dwg") + "\n" +
                            "[3/3] " + dir.Path("b.dwg") + ": converted\n" +
                            "dwg2pads: 2 of 3 drawings converted, 1 failed\n");
  for (const char* name : {"a.txt", "a.log", "b.txt", "b.log"}) {
    EXPECT_TRUE(std::filesystem::exists(out + "/" + name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(out + "/missing.txt"));
  EXPECT_EQ(test::ReadFileBytes(out + "/a.log").substr(0, 23), "  0:    100        64\r\n");
}

TEST_F(Dwg2PadsTest, OutputsThatWouldShareANameStopTheRunBeforeAnythingIsWritten) {
  std::filesystem::create_directory(dir.Path("x"));
  const std::string first = test::DrawingBytes().Header(1, 1).WriteTo(dir.Path("a.dwg"));
  const std::string second = test::DrawingBytes().Header(1, 1).WriteTo(dir.Path("x/a.DWG"));
  const std::string textNamed = test::DrawingBytes().Header(1, 1).WriteTo(dir.Path("t.txt"));
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const Row rows[] = {
      {{"-d", dir.Path("out"), first, second},
       dir.Path("out/a.txt") + " (from " + first + ") and " + dir.Path("out/a.txt") + " (from " + second + ")"},
      {{textNamed}, "drawing " + textNamed + " and " + textNamed + " (from " + textNamed + ")"},
      {{"-o", dir.Path("same"), "--log", dir.Path("./same"), first}, dir.Path("same") + " (from " + first + ") and "},
  };
  for (const Row& row : rows) {
    const RunResult run = RunConverter(row.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output.substr(0, 10 + row.message.size()), "dwg2pads: " + row.message);
  }
  EXPECT_EQ(test::ReadFileBytes(textNamed), test::DrawingBytes().Header(1, 1).Bytes());
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out/a.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("same")));
}

TEST_F(Dwg2PadsTest, ABatchGoesOnAfterAnOutputTheDiskCannotHold) {
  test::DrawingBytes large = test::DrawingBytes().Header(10, 10);
  for (std::int16_t i = 0; i < 300; ++i) large.Line(i, 1, 1, 1);
  large.WriteTo(dir.Path("large.dwg"));
  test::DrawingBytes().Header(10, 10).WriteTo(dir.Path("small.dwg"));
  const std::string out = dir.Path("out");
  const RunResult run = [&] {
    const test::FileSizeLimit limit(8192);  // the large drawing's log does not fit
    return RunConverter({"-d", out, "--write", "log", dir.Path("large.dwg"), dir.Path("small.dwg")});
  }();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "[1/2] " + dir.Path("large.dwg") + ": Stream write error in " + out + "/large.log: File too large\n" +
                            "[2/2] " + dir.Path("small.dwg") + ": converted\n" +
                            "dwg2pads: 1 of 2 drawings converted, 1 failed\n");
  EXPECT_FALSE(std::filesystem::exists(out + "/large.log"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 1);  // no temporary file left
  // The next drawing's log is its own, nothing of the failed one before it.
  ASSERT_EQ(RunConverter({"--log", dir.Path("alone.log"), dir.Path("small.dwg")}).status, 0);
  EXPECT_EQ(test::ReadFileBytes(out + "/small.log"), test::ReadFileBytes(dir.Path("alone.log")));
}

// A stem of 250 bytes: ".txt", ".log" and ".json" fit in a name, ".kicad_sch"
// does not. The drawing fails before any of its outputs is replaced.
TEST_F(Dwg2PadsTest, AnOutputNameThatCannotBeMadeFailsTheDrawingBeforeAnythingIsReplaced) {
  const std::string stem(250, 's');
  const std::string drawing = test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "T").WriteTo(dir.Path(stem + ".dwg"));
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  for (const char* extension : {".txt", ".log", ".json", ".png"}) test::WriteFileBytes(out + "/" + stem + extension, "old");
  const RunResult run = RunConverter({"-d", out, "--write", "pads,log,report,png,kicad", drawing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "[1/1] " + drawing + ": Cannot create file " + out + "/" + stem + ".kicad_sch: File name too long\n" +
                            "dwg2pads: 0 of 1 drawings converted, 1 failed\n");
  for (const char* extension : {".txt", ".log", ".json", ".png"}) {
    EXPECT_EQ(test::ReadFileBytes(out + "/" + stem + extension), "old") << extension;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 4);
}

TEST_F(Dwg2PadsTest, NamesThatAreNotUtf8KeepTheirBytes) {
  const std::string e9 = test::DrawingBytes().Header(9, 9).Text(1, 1, 0, "E9").WriteTo(dir.Path("caf\xE9.dwg"));
  const std::string e8 = test::DrawingBytes().Header(8, 8).Text(1, 1, 0, "E8").WriteTo(dir.Path("caf\xE8.dwg"));
  const RunResult run = RunConverter({"-d", dir.Path("out"), e9, e8});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(test::ReadFileBytes(dir.Path("out/caf\xE9.txt")).find("\r\nE9\r\n"), std::string::npos);
  EXPECT_NE(test::ReadFileBytes(dir.Path("out/caf\xE8.txt")).find("\r\nE8\r\n"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("out")), {}), 2);
}

TEST_F(Dwg2PadsTest, StandardOutputAndDevicesTakeSeveralOutputs) {
  const std::string drawing = test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "T").WriteTo(dir.Path("a.dwg"));
  const RunResult piped = RunConverter({"-o", "/dev/stdout", drawing});  // standard output is a pipe here
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(piped.output.rfind("*PADS-POWERLOGIC-V4.0*\r\n", 0), 0u);
  EXPECT_EQ(piped.output.substr(piped.output.size() - 5), "*END*");

  const RunResult discarded = RunConverter({"-o", "/dev/null", "--log", "/dev/null", drawing});
  EXPECT_EQ(discarded.status, 0) << discarded.output;
  EXPECT_EQ(discarded.output, "");
}

// Outputs written where they stand (a pipe, FIFOs) get each file whole, the
// log before the PADS file, and nothing of a run that fails: what a reader
// of one pipe, or of two FIFOs in turn, relies on.
TEST_F(Dwg2PadsTest, APipeOrFifoGetsTheLogThenThePadsFileAndNothingOfAFailedRun) {
  test::DrawingBytes bytes = test::DrawingBytes().Header(4000, 3000);
  for (std::int16_t i = 0; i < 6000; ++i) bytes.Line(i % 3000, i % 2000, 7, 3).Text(i % 3000, 5, 0x40, "NET");
  const std::string drawing = bytes.WriteTo(dir.Path("a.dwg"));  // PADS file and log each well over 64 KiB
  ASSERT_EQ(RunConverter({"-o", dir.Path("a.txt"), "--log", dir.Path("a.log"), drawing}).status, 0);
  const std::string pads = test::ReadFileBytes(dir.Path("a.txt")), log = test::ReadFileBytes(dir.Path("a.log"));
  ASSERT_GT(pads.size(), 200000u);

  const RunResult both = RunConverter({"--log", "/dev/stdout", "-o", "/dev/stdout", drawing});
  EXPECT_EQ(both.status, 0);
  EXPECT_TRUE(both.output == log + pads) << both.output.substr(0, 40);

  const RunResult failed = RunConverter({"--log", "/dev/full", "-o", "/dev/stdout", drawing});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.output, "dwg2pads: Stream write error in /dev/full: No space left on device\n");

  // A reader that reads the log's FIFO to its end before it opens the PADS file's.
  ASSERT_EQ(::mkfifo(dir.Path("log.fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.Path("pads.fifo").c_str(), 0600), 0);
  std::string read;
  std::atomic<bool> readAll{false};
  std::thread reader([&] {
    for (const char* name : {"log.fifo", "pads.fifo"}) read += test::ReadFileBytes(dir.Path(name));
    readAll = true;
  });
  test::StartedProgram converter(DWG2PADS_PATH, {"--log", dir.Path("log.fifo"), "-o", dir.Path("pads.fifo"), drawing});
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {  // a run that waits on the wrong FIFO is stopped, and the reader let go
    for (int i = 0; i < 300 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended) converter.Signal(SIGKILL);
    while (!readAll) {
      for (const char* name : {"log.fifo", "pads.fifo"}) {
        const int fd = ::open(dir.Path(name).c_str(), O_WRONLY | O_NONBLOCK);  // an end of file for a waiting reader
        if (fd >= 0) ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const RunResult fifos = converter.Wait();
  ended = true;
  watchdog.join();
  reader.join();
  EXPECT_EQ(fifos.status, 0) << fifos.output;
  EXPECT_TRUE(read == log + pads) << read.size() << " bytes read";
}

TEST_F(Dwg2PadsTest, ReportAndStrictSayWhatEachDrawingLost) {
  const std::string clean = test::DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("clean.dwg"));
  const std::string lossy = test::DrawingBytes().Header(10, 10).Other(7, 0, 0, 0, 0).WriteTo(dir.Path("lossy.dwg"));

  RunResult run = RunConverter({"--report", dir.Path("clean.json"), "--strict", clean});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  const std::string report = test::ReadFileBytes(dir.Path("clean.json"));
  EXPECT_EQ(report.rfind("{\n  \"drawing\": \"" + clean + "\",\n  \"build\": \"tarnwick\",", 0), 0u);
  EXPECT_NE(report.find("\"lost_something\": false"), std::string::npos);

  run = RunConverter({"--strict", lossy});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, "dwg2pads: " + lossy + ": not converted: 1 other record\n");
  EXPECT_TRUE(std::filesystem::exists(dir.Path("lossy.txt")));  // every output is written all the same

  run = RunConverter({"--build", "quillon", "--report", "-", "-o", dir.Path("q.txt"), lossy});
  EXPECT_EQ(run.status, 0);  // without --strict a loss is only reported
  EXPECT_NE(run.output.find("\"other_kinds\": {\n    \"7\": 1\n  }"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"build\": \"quillon\""), std::string::npos);

  const std::string out = dir.Path("out");
  run = RunConverter({"-d", out, "--write", "pads,report", "--strict", clean, lossy});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output.substr(run.output.find("dwg2pads:")),
            "dwg2pads: 2 of 2 drawings converted, 0 failed; not converted: 1 other record\n");
  EXPECT_TRUE(std::filesystem::exists(out + "/clean.json"));
  EXPECT_TRUE(std::filesystem::exists(out + "/lossy.json"));

  EXPECT_NE(run.output.find("[2/2] " + lossy + ": converted; not converted: 1 other record\n"), std::string::npos)
      << run.output;  // one line names each drawing that lost something

  run = RunConverter({"-d", out, "--strict", clean, lossy, dir.Path("missing.dwg")});
  EXPECT_EQ(run.status, 1);  // a failed drawing wins over a lossy one

  // Nothing converted: nothing to say about losses.
  run = RunConverter({"-d", out, "--write", "pads,report", dir.Path("gone1.dwg"), dir.Path("gone2.dwg")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.substr(run.output.rfind("dwg2pads:")), "dwg2pads: 0 of 2 drawings converted, 2 failed\n");
}

TEST_F(Dwg2PadsTest, MessagesShowControlBytesEscapedAndNameTheOptionAtFault) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string firstLine;
  } rows[] = {
      {{dir.Path("a\x1B[2Jb\r\nc.dwg")}, 1, "dwg2pads: No such drawing file " + dir.Path("a\\x1B[2Jb\\x0D\\x0Ac.dwg")},
      {{"--strict=1", "k.dwg"}, 2, "dwg2pads: option '--strict' takes no value"},
      {{"--help=1"}, 2, "dwg2pads: option '--help' takes no value"},
      {{"--build", "\x1B]0;x\x07"}, 2, "dwg2pads: unknown build '\\x1B]0;x\\x07'"},
      // Bytes that are no UTF-8 (0x9B is CSI on an 8-bit terminal, 0xE9 a
      // Latin-1 letter), C1 controls in UTF-8; printable UTF-8 stays.
      {{dir.Path("\x9B" "2J\xE9\xC2\x9B" "caf\xC3\xA9\xE2\x82.dwg")}, 1,
       "dwg2pads: No such drawing file " + dir.Path("\\x9B2J\\xE9\\xC2\\x9Bcaf\xC3\xA9\\xE2\\x82.dwg")},
      // A right-to-left override would show "gwd.exe" as "exe.dwg".
      {{dir.Path("a\xE2\x80\xAEgwd.exe")}, 1, "dwg2pads: No such drawing file " + dir.Path("a\\xE2\\x80\\xAEgwd.exe")},
      // Invisible characters would show two names as one, separators end a
      // line: U+200B, U+FEFF, U+2028, U+061C, U+00AD; a visible neighbour stays.
      // So would the default-ignorable ones: U+FE0F, U+3164, U+E0100.
      {{dir.Path("a\xEF\xB8\x8F" "b\xE3\x85\xA4\xF3\xA0\x84\x80.dwg")}, 1,
       "dwg2pads: No such drawing file " + dir.Path("a\\xEF\\xB8\\x8Fb\\xE3\\x85\\xA4\\xF3\\xA0\\x84\\x80.dwg")},
      {{dir.Path("a\xE2\x80\x8B" "b\xEF\xBB\xBF\xE2\x80\xA8\xD8\x9C\xC2\xAD\xE2\x80\x90.dwg")}, 1,
       "dwg2pads: No such drawing file " +
           dir.Path("a\\xE2\\x80\\x8Bb\\xEF\\xBB\\xBF\\xE2\\x80\\xA8\\xD8\\x9C\\xC2\\xAD\xE2\x80\x90.dwg")},
  };
  for (const auto& row : rows) {
    const RunResult run = RunConverter(row.args);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), row.firstLine);
  }
}

}  // namespace
}  // namespace dwg
