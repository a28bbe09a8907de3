// Hostile drawings and failing disks: each row says what the user gets from
// dwg2pads (message, exit status) and, where it applies, from the window's
// commands; every row checks that no existing file was changed or lost.

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <utility>

#include "scanner/drawing_scanner.h"
#include "scanner/record_log_file.h"
#include "windows/main_window.h"
#include "support/drawing_bytes.h"
#include "support/file_size_limit.h"
#include "support/run_program.h"
#include "support/system_setup.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;
using test::DrawingBytes;

// Everything below `root`: each regular file with its bytes, each folder and
// link by what it is.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    if (entry.is_symlink()) files[path] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory()) files[path] = "folder";
    else if (entry.is_regular_file()) files[path] = test::ReadFileBytes(path);
  }
  return files;
}

std::string Header(std::uint16_t x = 100, std::uint16_t y = 100) { return DrawingBytes().Header(x, y).Bytes(); }

struct Row {
  const char* name;
  std::string drawingName;                       ///< under the test folder
  std::function<void(test::TempDir&)> prepare;   ///< makes the drawing (and any target)
  std::vector<std::string> extraArgs;            ///< before the drawing; "@" is the test folder
  int status;
  std::string message;                           ///< dwg2pads' line without "dwg2pads: ", "@" the folder
  std::vector<std::string> written;              ///< outputs that may change, under the folder
  test::EnvironmentChanges environment = {};     ///< values may name the test folder as "@"
  rlim_t fileSizeLimit = RLIM_INFINITY;          ///< the disk fills at this byte of any file
  bool optionsOnly = false;                      ///< about dwg2pads' options: no window row
};

std::string Expand(const std::string& text, const test::TempDir& dir) {
  std::string out = text;
  for (std::size_t at; (at = out.find('@')) != std::string::npos;) out.replace(at, 1, dir.Root().string());
  return out;
}

const auto kWrite = [](std::string bytes) {
  return [bytes](test::TempDir& dir) { test::WriteFileBytes(dir.Path("in.dwg"), bytes); };
};

// The drawing and files already there under other names (name, bytes).
const auto kWriteBeside = [](std::string bytes, std::vector<std::pair<std::string, std::string>> others) {
  return [bytes, others](test::TempDir& dir) {
    test::WriteFileBytes(dir.Path("in.dwg"), bytes);
    for (const auto& [name, content] : others) test::WriteFileBytes(dir.Path(name), content);
  };
};

// The drawing and a link `link` to `target`, which does not exist yet.
const auto kWriteWithLink = [](std::string bytes, std::string link, std::string target) {
  return [bytes, link, target](test::TempDir& dir) {
    test::WriteFileBytes(dir.Path("in.dwg"), bytes);
    fs::create_symlink(target, dir.Path(link));
  };
};

std::vector<Row> Rows() {
  std::string allKinds = Header();
  for (int kind = 0; kind < 256; ++kind) {
    std::string record(kind == 3 ? 32 : 16, '\0');  // BlockCount 0: a text still spans two blocks
    record[0] = static_cast<char>(kind);
    record[3] = static_cast<char>(kind);  // X
    allKinds += record;
  }
  std::string longText = DrawingBytes().Header(100, 100).Text(1, 1, 0, std::string(253 * 16, 'x')).Bytes();
  longText[81] = static_cast<char>(255);  // BlockCount 255: 253 chunks follow the first two blocks

  // A log and a PADS file of about 10 KiB each, less than what Qt's files
  // buffer: their last bytes are written only when the file is closed.
  DrawingBytes manyLines = DrawingBytes().Header(1000, 1000);
  for (std::int16_t i = 0; i < 120; ++i) manyLines.Line(i, i, 5, 7);
  const std::string tooLong(300, 'x');
  const std::string old(30000, 'o');

  return {
      {"empty file", "in.dwg", kWrite(""), {}, 0, "", {"in.txt"}},
      {"1 byte", "in.dwg", kWrite("\x01"), {}, 0, "", {"in.txt"}},
      {"79 bytes", "in.dwg", kWrite(Header().substr(0, 79)), {}, 0, "", {"in.txt"}},
      {"81 bytes", "in.dwg", kWrite(Header() + "\x02"), {}, 0, "", {"in.txt"}},
      {"BlockCount 255 at the end", "in.dwg", kWrite(Header() + DrawingBytes().Component(1, 1, 1, 1, 1, 255).Bytes()),
       {}, 0, "", {"in.txt"}},
      {"a text of 255 blocks", "in.dwg", kWrite(longText), {}, 0, "", {"in.txt"}},
      {"every RecordKind", "in.dwg", kWrite(allKinds), {}, 0, "", {"in.txt"}},
      {"extremes on a sheet of 0", "in.dwg",
       kWrite(DrawingBytes().Header(0, 0).Line(-32768, 32767, -32768, 32767).Component(32767, -32768, 32767, 32767, 1, 1)
                  .Text(-32768, -32768, 0xFF, "X").Bytes()),
       {}, 0, "", {"in.txt"}},
      {"extremes on a sheet of 65535", "in.dwg",
       kWrite(DrawingBytes().Header(65535, 65535).Line(-32768, 32767, -32768, 32767)
                  .Component(32767, -32768, 32767, 32767, 1, 1).Text(32767, 32767, 0xFF, "X").Bytes()),
       {}, 0, "", {"in.txt"}},
      {"a folder's name", "folder.dwg", [](test::TempDir& d) { fs::create_directory(d.Path("folder.dwg")); }, {}, 1,
       "Cannot open file @/folder.dwg: Is a directory", {}},
      {"a Unix socket", "socket.dwg", [](test::TempDir& d) { test::MakeUnixSocket(d.Path("socket.dwg")); }, {}, 1,
       "Cannot open file @/socket.dwg: No such device or address", {}},
      {"a name with spaces", "my drawing.dwg",
       [](test::TempDir& d) { test::WriteFileBytes(d.Path("my drawing.dwg"), Header()); }, {}, 0, "",
       {"my drawing.txt"}},
      {"a non-ASCII name", "schéma \xE2\x88\x85.dwg",
       [](test::TempDir& d) { test::WriteFileBytes(d.Path("schéma \xE2\x88\x85.dwg"), Header()); }, {}, 0, "",
       {"schéma \xE2\x88\x85.txt"}},
      {"a name with a leading dash", "-dash.dwg",
       [](test::TempDir& d) { test::WriteFileBytes(d.Path("-dash.dwg"), Header()); }, {"--"}, 0, "", {"-dash.txt"}},
      {"saving to a full device", "in.dwg",
       [](test::TempDir& d) {
         test::WriteFileBytes(d.Path("in.dwg"), Header());
         ::mknod(d.Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7));
       },
       {"-o", "@/full"}, 1, "Stream write error in @/full: No space left on device", {}},
      {"saving to a missing folder", "in.dwg", kWrite(Header()), {"-o", "@/missing/out.txt"}, 1,
       "Cannot create file @/missing/out.txt: No such file or directory", {}},
      {"saving to a read-only file", "in.dwg",
       [](test::TempDir& d) {
         test::WriteFileBytes(d.Path("in.dwg"), Header());
         test::WriteFileBytes(d.Path("readonly.txt"), "keep");
         fs::permissions(d.Path("readonly.txt"), fs::perms::owner_read);
       },
       {"-o", "@/readonly.txt"}, 1, "Cannot create file @/readonly.txt", {}},
      {"saving to a folder", "in.dwg",
       [](test::TempDir& d) {
         test::WriteFileBytes(d.Path("in.dwg"), Header());
         fs::create_directory(d.Path("out"));
       },
       {"-o", "@/out"}, 1, "Cannot create file @/out", {}},
      {"saving to a name too long for the system", "in.dwg", kWrite(Header()), {"-o", "@/" + tooLong + ".txt"}, 1,
       "Cannot create file @/" + tooLong + ".txt: File name too long", {}},
      {"a name that is not UTF-8", "caf\xE9.dwg",
       [](test::TempDir& d) { test::WriteFileBytes(d.Path("caf\xE9.dwg"), Header()); }, {}, 0, "", {"caf\xE9.txt"}},

      // A disk that fills before the last byte: the old output stays whole.
      {"a PADS file over a full disk", "in.dwg", kWriteBeside(manyLines.Bytes(), {{"x.txt", old}}),
       {"-o", "@/x.txt"}, 1, "Stream write error in @/x.txt: File too large", {}, {}, 4096, true},
      {"a log over a full disk", "in.dwg", kWriteBeside(manyLines.Bytes(), {{"x.log", old}}),
       {"--log", "@/x.log"}, 1, "Stream write error in @/x.log: File too large", {}, {}, 4096, true},
      {"a picture over a full disk", "in.dwg", kWriteBeside(Header(), {{"x.png", old}}),
       {"--png", "@/x.png"}, 1, "Stream write error in @/x.png: File too large", {"in.txt"}, {}, 1024, true},
      {"a log to a full device", "in.dwg",
       [](test::TempDir& d) {
         test::WriteFileBytes(d.Path("in.dwg"), Header());
         ::mknod(d.Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7));
       },
       {"--log", "@/full"}, 1, "Stream write error in @/full: No space left on device", {}, {}, RLIM_INFINITY, true},

      // Two outputs that would meet in one file through a link.
      {"a log linked to the PADS file", "in.dwg", kWriteWithLink(Header(), "y.log", "x.txt"),
       {"-o", "@/x.txt", "--log", "@/y.log"}, 2,
       "@/x.txt (from @/in.dwg) and @/y.log (from @/in.dwg) are the same file; nothing was written", {}, {},
       RLIM_INFINITY, true},
      {"a picture linked to the PADS file", "in.dwg", kWriteWithLink(Header(), "y.png", "in.txt"),
       {"--png", "@/y.png"}, 2,
       "@/in.txt (from @/in.dwg) and @/y.png (from @/in.dwg) are the same file; nothing was written", {}, {},
       RLIM_INFINITY, true},

      {"an output folder that is a loop of links", "in.dwg", kWriteWithLink(Header(), "loop", "loop"),
       {"-d", "@/loop"}, 2, "Cannot create folder @/loop: Too many levels of symbolic links", {}, {}, RLIM_INFINITY, true},
      {"an output folder named too long", "in.dwg", kWrite(Header()), {"-d", "@/" + tooLong}, 2,
       "Cannot create folder @/" + tooLong + ": File name too long", {}, {}, RLIM_INFINITY, true},

      // As from cron or ssh: a platform that cannot start, no display, no
      // runtime folder. The picture is drawn all the same, and nothing else
      // appears.
      {"a picture without a display", "in.dwg",
       [](test::TempDir& d) {
         test::WriteFileBytes(d.Path("in.dwg"), Header());
         fs::create_directory(d.Path("tmp"));
       },
       {"--png", "@/x.png"}, 0, "", {"in.txt", "x.png"},
       {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
        {"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", "@/tmp"}},
       RLIM_INFINITY, true},
  };
}

TEST(BadInput, Dwg2PadsSaysWhatHappenedAndChangesNoOtherFile) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    test::WriteFileBytes(dir.Path("bystander.txt"), "untouched");
    row.prepare(dir);
    const auto before = Snapshot(dir.Root());
    std::vector<std::string> args;
    for (const auto& arg : row.extraArgs) args.push_back(Expand(arg, dir));
    args.push_back(dir.Path(row.drawingName));
    test::EnvironmentChanges environment = row.environment;
    for (auto& change : environment) {
      if (change.second) change.second = Expand(*change.second, dir);
    }
    const test::ProgramRun run = [&] {
      const test::FileSizeLimit limit(row.fileSizeLimit);
      return test::RunProgram(DWG2PADS_PATH, args, environment);
    }();

    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_EQ(run.output, row.message.empty() ? "" : "dwg2pads: " + Expand(row.message, dir) + "\n");
    auto after = Snapshot(dir.Root());
    for (const auto& written : row.written) {
      EXPECT_EQ(after.count(dir.Path(written)), 1u) << written;
      after.erase(dir.Path(written));
    }
    EXPECT_EQ(after, before);  // nothing else created, changed or lost
    if (fs::exists(dir.Path("full"))) {
      EXPECT_TRUE(fs::is_character_file(dir.Path("full")));
    }
    if (row.status == 0 && fs::exists(dir.Path(row.written.at(0)))) {  // a whole PADS file
      const std::string pads = test::ReadFileBytes(dir.Path(row.written.at(0)));
      EXPECT_EQ(pads.rfind("*PADS-POWERLOGIC-V4.0*\r\n*SCH*\r\n*TEXT*\r\n", 0), 0u);
      EXPECT_EQ(pads.substr(pads.size() - 5), "*END*");
    }
  }
}

TEST(BadInput, ALeadingDashWithoutSeparatorIsAnUnknownOption) {
  const test::ProgramRun run = test::RunProgram(DWG2PADS_PATH, {"-dash.dwg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output.rfind("dwg2pads: unknown option '-dash.dwg'\nTry 'dwg2pads --help'.\n", 0), 0u);
}

// The same rows through "Select File", then "Save File" where the row saves:
// the window shows the message dwg2pads prints, with its full stop, and saves
// the same log and PADS bytes.
TEST(BadInput, TheWindowGivesTheSameAnswers) {
  for (const Row& row : Rows()) {
    if (row.optionsOnly) continue;
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    row.prepare(dir);
    test::ScriptedDialogs dialogs;
    test::CapturedErrors errors;
    TForm1 form1(TarnwickBuild(), dialogs, errors);
    // The window saves one file at a time: its write error names none.
    const auto messageBox = [&](const std::string& message) {
      // The window says what, as the Part has it; dwg2pads adds the system's why.
      std::string shown = message.rfind("Stream write error", 0) == 0 ? "Stream write error" : message;
      for (int error = 1; error < 134; ++error) {
        const char* why = ::strerrordesc_np(error);
        const std::string tail = why ? std::string(": ") + why : std::string();
        if (!tail.empty() && shown.size() > tail.size() && shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0) {
          shown.erase(shown.size() - tail.size());
          break;
        }
      }
      return QStringLiteral("Tarnwick | ") + FileNameText(Expand(shown, dir) + ".");
    };
    dialogs.answers.push_back(FileNameText(dir.Path(row.drawingName)));
    form1.Button1Click();
    test::WaitUntilDone(form1);

    const bool saveRow = !row.extraArgs.empty() && row.extraArgs[0] == "-o";
    if (row.status != 0 && !saveRow) {
      ASSERT_EQ(errors.shown.size(), row.message.rfind("No such", 0) == 0 ? 0u : 1u);
      if (!errors.shown.empty()) {
        EXPECT_EQ(errors.shown[0], messageBox(row.message));
      }
      continue;
    }
    EXPECT_TRUE(errors.shown.empty());
    dialogs.answers.push_back(FileNameText(saveRow ? Expand(row.extraArgs[1], dir) : dir.Path("window.txt")));
    form1.Button3Click();
    if (saveRow) {
      ASSERT_EQ(errors.shown.size(), 1u);
      EXPECT_EQ(errors.shown[0], messageBox(row.message));
      continue;
    }
    dialogs.answers.push_back(FileNameText(dir.Path("window.log")));
    form1.Button2Click();
    ASSERT_EQ(test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("cli.txt"), "--log", dir.Path("cli.log"), "--",
                                               dir.Path(row.drawingName)}).status, 0);
    EXPECT_EQ(test::ReadFileBytes(dir.Path("window.txt")), test::ReadFileBytes(dir.Path("cli.txt")));
    EXPECT_EQ(test::ReadFileBytes(dir.Path("window.log")), test::ReadFileBytes(dir.Path("cli.log")));
  }
}

// The window's commands as a user drives them, with scripted dialogs.
class WindowUser {
 public:
  WindowUser() : form1(TarnwickBuild(), dialogs, errors) {}
  void Select(const std::string& name) {
    Answer(name), form1.Button1Click();
    test::WaitUntilDone(form1);
  }
  void SavePads(const std::string& name) { Answer(name), form1.Button3Click(); }
  void SaveMemo(const std::string& name) { Answer(name), form1.Button2Click(); }
  // The error boxes shown since the last call, as "caption | text".
  std::vector<QString> Errors() { return std::exchange(errors.shown, {}); }

  test::ScriptedDialogs dialogs;
  test::CapturedErrors errors;
  TForm1 form1;

 private:
  void Answer(const std::string& name) { dialogs.answers.push_back(FileNameText(name)); }
};

QString ErrorBoxText(const std::string& message) { return QStringLiteral("Tarnwick | ") + FileNameText(message + "."); }

TEST(BadInput, TheWindowsSavesKeepTheOldFileWhenTheDiskFills) {
  test::TempDir dir;
  DrawingBytes drawing = DrawingBytes().Header(1000, 1000);
  for (std::int16_t i = 0; i < 120; ++i) drawing.Line(i, i, 5, 7);  // outputs of about 10 KiB
  drawing.WriteTo(dir.Path("in.dwg"));
  test::WriteFileBytes(dir.Path("x.txt"), std::string(30000, 'o'));
  test::WriteFileBytes(dir.Path("x.log"), std::string(30000, 'o'));
  WindowUser user;
  user.Select(dir.Path("in.dwg"));
  const auto before = Snapshot(dir.Root());
  {
    const test::FileSizeLimit limit(4096);
    user.SavePads(dir.Path("x.txt"));
    user.SaveMemo(dir.Path("x.log"));  // the log as scanned
    user.form1.Memo1->appendPlainText(QStringLiteral("edited"));
    user.SaveMemo(dir.Path("x.log"));  // the text box's own text
  }
  EXPECT_EQ(user.Errors(), std::vector<QString>(3, ErrorBoxText("Stream write error")));
  EXPECT_EQ(Snapshot(dir.Root()), before);
}

TEST(BadInput, TheWindowNeverSavesOverTheOpenDrawing) {
  test::TempDir dir;
  const std::string drawing = DrawingBytes().Header(10, 10).Line(1, 2, 3, 4).WriteTo(dir.Path("in.dwg"));
  fs::create_symlink("in.dwg", dir.Path("link.txt"));
  WindowUser user;
  user.Select(drawing);
  const auto before = Snapshot(dir.Root());
  user.SavePads(drawing);
  user.SaveMemo(dir.Path("link.txt"));
  user.SavePads(dir.Path("./in.dwg"));
  EXPECT_EQ(user.Errors(), (std::vector<QString>{ErrorBoxText("Cannot create file " + drawing),
                                                 ErrorBoxText("Cannot create file " + dir.Path("link.txt")),
                                                 ErrorBoxText("Cannot create file " + dir.Path("./in.dwg"))}));
  EXPECT_EQ(Snapshot(dir.Root()), before);

  user.SavePads(dir.Path("other.txt"));  // any other name is saved without a question
  EXPECT_TRUE(user.Errors().empty());
  EXPECT_TRUE(fs::is_regular_file(dir.Path("other.txt")));

  // A mistyped name changes nothing: the drawing on show stays protected.
  user.Select(dir.Path("typo.dwg"));
  user.SavePads(drawing);
  fs::create_hard_link(drawing, dir.Path("hard.txt"));
  user.SaveMemo(dir.Path("hard.txt"));
  EXPECT_EQ(user.Errors(), (std::vector<QString>{ErrorBoxText("Cannot create file " + drawing),
                                                 ErrorBoxText("Cannot create file " + dir.Path("hard.txt"))}));
  EXPECT_EQ(test::ReadFileBytes(drawing), DrawingBytes().Header(10, 10).Line(1, 2, 3, 4).Bytes());
}

TEST(BadInput, TheWindowShowsAReadErrorAndKeepsWhatWasRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "FUSE needs root";
  test::TempDir dir;
  DrawingBytes drawing = DrawingBytes().Header(1000, 1000);
  for (int i = 0; i < 100000; ++i) drawing.Line(1, 2, 3, 4);
  drawing.WriteTo(dir.Path("d.dwg"));
  const test::TestFileSystem failing({"failing", dir.Path("d.dwg"), std::to_string(512 * 1024)}, dir.Path("m"));
  ASSERT_TRUE(failing.Ready());
  WindowUser user;
  user.Select(dir.Path("m/d.dwg"));
  EXPECT_EQ(user.Errors(), std::vector<QString>{ErrorBoxText("Cannot read file " + dir.Path("m/d.dwg"))});
  EXPECT_EQ(user.form1.Edit2->text(), QStringLiteral("1000"));
  EXPECT_LT(user.form1.Session().Log().TotalLines(), 80u + 100000u);  // what came before the error, no more
  // Those lines are shown, read again from the file up to where it fails:
  // the first lines of the whole drawing's log.
  RecordLog whole;
  ScanListener nobody;
  ScanDrawingFile(dir.Path("d.dwg"), user.form1.Session().Build().textAssembly, whole, nobody);
  const LogLines& shown = user.form1.Session().Lines();
  ASSERT_GT(shown.size(), 80u + 1000u);
  ASSERT_LT(shown.size(), whole.size());
  std::size_t differing = 0;
  for (std::size_t line = 0; line < shown.size(); ++line) differing += shown.Line(line) != whole[line];
  EXPECT_EQ(differing, 0u);
  EXPECT_FALSE(shown.Problem());
}

// A drawing on a file system kept elsewhere (FUSE here, as sshfs is; NFS,
// SMB), where another machine's change need not show in the file's size
// or time: its log is read from a private copy made at the open. Changed
// in place afterwards, the window still shows and saves the scan's lines.
TEST(BadInput, ADrawingOnANetworkFileSystemIsReadFromAPrivateCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "FUSE needs root";
  test::TempDir dir;
  DrawingBytes drawing = DrawingBytes().Header(1000, 1000);
  for (int i = 0; i < 20000; ++i) drawing.Line(static_cast<std::int16_t>(i % 900), 2, 3, 4).Text(5, 6, 0, "T" + std::to_string(i));
  drawing.WriteTo(dir.Path("d.dwg"));
  RecordLog whole;
  ScanListener nobody;
  ScanDrawingFile(dir.Path("d.dwg"), TarnwickBuild().textAssembly, whole, nobody);
  const test::TestFileSystem share({"stubborn", dir.Path("d.dwg")}, dir.Path("m"));
  ASSERT_TRUE(share.Ready());
  WindowUser user;
  user.Select(dir.Path("m/d.dwg"));
  ASSERT_TRUE(user.Errors().empty());
  const auto* read = dynamic_cast<const RecordLogFile*>(&user.form1.Session().Lines());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->Private());
  {
    std::fstream change(dir.Path("m/d.dwg"), std::ios::in | std::ios::out | std::ios::binary);
    change.seekp(200);
    change << std::string(4000, '\x07');  // the same size, other records
  }
  const LogLines& shown = user.form1.Session().Lines();
  std::size_t differing = 0;
  for (std::uint64_t line = shown.size(); line-- > 0;) differing += shown.Line(line) != whole[line];
  EXPECT_EQ(differing, 0u);
  EXPECT_FALSE(shown.Problem());
  user.SaveMemo(dir.Path("log.txt"));
  EXPECT_TRUE(user.Errors().empty());
  StringSink expected;
  WriteLines(whole, expected);
  EXPECT_TRUE(test::ReadFileBytes(dir.Path("log.txt")) == expected.text);
}

// Qt shows a byte that is not UTF-8 as U+FFFD; the window still reads and
// writes the file the user chose, and nothing under a guessed name.
TEST(BadInput, TheWindowKeepsNamesThatAreNotUtf8) {
  test::TempDir dir;
  const std::string folder = dir.Path("d\xE9");
  fs::create_directory(folder);
  const std::string drawing = DrawingBytes().Header(123, 45).WriteTo(folder + "/caf\xE9.dwg");
  WindowUser user;
  user.Select(drawing);
  EXPECT_EQ(user.form1.Edit2->text(), QStringLiteral("123"));
  user.SavePads(folder + "/out.txt");
  EXPECT_TRUE(user.Errors().empty());
  EXPECT_TRUE(fs::is_regular_file(folder + "/out.txt"));

  user.SavePads(folder + "/caf\xE9.txt");  // shown as "caf\uFFFD.txt": which bytes were meant is unknown
  EXPECT_EQ(user.Errors(), std::vector<QString>{ErrorBoxText("Cannot create file " + folder + "/caf\xEF\xBF\xBD.txt")});

  DrawingBytes().Header(1, 1).WriteTo(folder + "/caf\xE8.dwg");  // now two names look alike
  user.Select(drawing);
  EXPECT_EQ(user.Errors(), std::vector<QString>{ErrorBoxText("Cannot open file " + folder + "/caf\xEF\xBF\xBD.dwg")});
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 3u);
}

}  // namespace
}  // namespace dwg
