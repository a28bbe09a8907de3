// Hostile drawings and failing disks: each row says what the user gets from
// dwg2pads (message, exit status) and, where it applies, from the window's
// commands; every row checks that no existing file was changed or lost.

#include <QApplication>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <functional>
#include <map>

#include "app/tform1.h"
#include "support/drawing_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;
using test::DrawingBytes;

// Every regular file below `root` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // The map is keyed by full path, so comparing two snapshots shows a created, deleted or
  // rewritten file alike. Folders, sockets and devices are left out: a row that uses one needs its
  // own check that it survived.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[entry.path().string()] = test::ReadFileBytes(entry.path().string());
  }
  return files;
}

// The bare header is 80 bytes long, which the rows rely on: cutting it to 79 leaves it one byte
// short, and one byte added makes 81, the start of a record that never comes.
std::string Header(std::uint16_t x = 100, std::uint16_t y = 100) { return DrawingBytes().Header(x, y).Bytes(); }

// One case, run by both tests below: through dwg2pads and through the window.
struct Row {
  const char* name;
  std::string drawingName;                       ///< under the test folder
  std::function<void(test::TempDir&)> prepare;   ///< makes the drawing (and any target)
  // A first entry of "-o" also marks the row as a saving one for the window test, which takes the
  // second entry as the name to save to.
  std::vector<std::string> extraArgs;            ///< before the drawing; "@" is the test folder
  int status;
  // Empty means that dwg2pads must print nothing at all.
  std::string message;                           ///< dwg2pads' line without "dwg2pads: ", "@" the folder
  // A row with status 0 must list its PADS file first, since that entry is opened to check the
  // content.
  std::vector<std::string> written;              ///< outputs that may change, under the folder
};

std::string Expand(const std::string& text, const test::TempDir& dir) {
  std::string out = text;
  // The search starts again from the front after each replacement, so the folder's own path must
  // not contain "@".
  for (std::size_t at; (at = out.find('@')) != std::string::npos;) out.replace(at, 1, dir.Root().string());
  return out;
}

// Rows using this must name their drawing in.dwg. The bytes are captured by value because the
// returned function runs long after the argument is gone.
const auto kWrite = [](std::string bytes) {
  return [bytes](test::TempDir& dir) { test::WriteFileBytes(dir.Path("in.dwg"), bytes); };
};

std::vector<Row> Rows() {
  std::string allKinds = Header();
  // One record of each kind follows the header: 255 of 16 bytes and one of 32, so 4112 bytes in
  // all.
  for (int kind = 0; kind < 256; ++kind) {
    std::string record(kind == 3 ? 32 : 16, '\0');  // BlockCount 0: a text still spans two blocks
    record[0] = static_cast<char>(kind);
    record[3] = static_cast<char>(kind);  // X
    allKinds += record;
  }
  // The text is 253 * 16 = 4048 characters, enough to fill the 253 chunks that the block count set
  // below announces.
  std::string longText = DrawingBytes().Header(100, 100).Text(1, 1, 0, std::string(253 * 16, 'x')).Bytes();
  // The header takes bytes 0 to 79, so byte 80 is the record's kind and byte 81 its block count.
  longText[81] = static_cast<char>(255);  // BlockCount 255: 253 chunks follow the first two blocks

  // Damaged or extreme content is not an error: those rows expect status 0, no message and a PADS
  // file named after the drawing. Status 1 is for a drawing that cannot be opened or an output
  // that cannot be saved, and there no file may appear.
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
       "No such drawing file @/folder.dwg", {}},
      {"a Unix socket", "socket.dwg", [](test::TempDir& d) { test::MakeUnixSocket(d.Path("socket.dwg")); }, {}, 1,
       "Cannot open file @/socket.dwg", {}},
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
       {"-o", "@/full"}, 1, "Stream write error", {}},
      {"saving to a missing folder", "in.dwg", kWrite(Header()), {"-o", "@/missing/out.txt"}, 1,
       "Cannot create file @/missing/out.txt", {}},
      {"saving to a read-only file", "in.dwg",
       [](test::TempDir& d) {
         test::WriteFileBytes(d.Path("in.dwg"), Header());
         test::WriteFileBytes(d.Path("readonly.txt"), "keep");
         // This leaves mode 0400. SaveFile refuses a file without any write bit before it looks at
         // the user's access, so the row gives the same answer when the tests run as root.
         fs::permissions(d.Path("readonly.txt"), fs::perms::owner_read);
       },
       {"-o", "@/readonly.txt"}, 1, "Cannot create file @/readonly.txt", {}},
      {"saving to a folder", "in.dwg",
       [](test::TempDir& d) {
         test::WriteFileBytes(d.Path("in.dwg"), Header());
         // SaveFile turns a folder down before it makes its temporary file, so none is left beside
         // it.
         fs::create_directory(d.Path("out"));
       },
       {"-o", "@/out"}, 1, "Cannot create file @/out", {}},
  };
}

TEST(BadInput, Dwg2PadsSaysWhatHappenedAndChangesNoOtherFile) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    test::WriteFileBytes(dir.Path("bystander.txt"), "untouched");
    row.prepare(dir);
    // Taken after prepare, so the drawing and any existing target are protected by the comparison
    // along with the bystander.
    const auto before = Snapshot(dir.Root());
    std::vector<std::string> args;
    for (const auto& arg : row.extraArgs) args.push_back(Expand(arg, dir));
    // The drawing goes last, so that "--" in a row's arguments stands before a name with a leading
    // dash.
    args.push_back(dir.Path(row.drawingName));
    const test::ProgramRun run = test::RunProgram(DWG2PADS_PATH, args);

    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_EQ(run.output, row.message.empty() ? "" : "dwg2pads: " + Expand(row.message, dir) + "\n");
    auto after = Snapshot(dir.Root());
    for (const auto& written : row.written) {
      // An expected output must exist, and is then taken out so that the rest can be compared with
      // the state before the run.
      EXPECT_EQ(after.count(dir.Path(written)), 1u) << written;
      after.erase(dir.Path(written));
    }
    EXPECT_EQ(after, before);  // nothing else created, changed or lost
    // Snapshot skips devices, so this is what would catch a save that replaced the device with a
    // regular file.
    if (fs::exists(dir.Path("full"))) {
      EXPECT_TRUE(fs::is_character_file(dir.Path("full")));
    }
    if (row.status == 0) {  // a whole PADS file
      const std::string pads = test::ReadFileBytes(dir.Path(row.written.at(0)));
      EXPECT_EQ(pads.rfind("*PADS-POWERLOGIC-V4.0*\r\n*SCH*\r\n*TEXT*\r\n", 0), 0u);
      // Nothing follows the end mark, not even a line break.
      EXPECT_EQ(pads.substr(pads.size() - 5), "*END*");
    }
  }
}

TEST(BadInput, ALeadingDashWithoutSeparatorIsAnUnknownOption) {
  const test::ProgramRun run = test::RunProgram(DWG2PADS_PATH, {"-dash.dwg"});
  // Wrong usage has its own status, 2, apart from the 1 of a failed conversion. Only the start of
  // the output is compared, so the usage text itself may change.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output.rfind("dwg2pads: unknown option '-dash.dwg'\nusage:", 0), 0u);
}

// The same rows through "Select File", then "Save File" where the row saves:
// the window shows the message dwg2pads prints, with its full stop, and saves
// the same log and PADS bytes.
TEST(BadInput, TheWindowGivesTheSameAnswers) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    row.prepare(dir);
    test::ScriptedDialogs dialogs;
    test::CapturedErrors errors;
    TForm1 form1(TarnwickBuild(), dialogs, errors);
    const auto messageBox = [&](const std::string& message) {
      return QStringLiteral("Tarnwick | ") + FileNameText(Expand(message, dir) + ".");
    };
    // The scripted answer must be queued before the click that opens the dialog.
    dialogs.answers.push_back(FileNameText(dir.Path(row.drawingName)));
    form1.Button1Click();

    // Arguments alone do not make a saving row: the leading dash row has only "--".
    const bool saveRow = !row.extraArgs.empty() && row.extraArgs[0] == "-o";
    if (row.status != 0 && !saveRow) {
      // The window stays silent when the name is no drawing file, as with the folder, but reports
      // one that fails to open, as with the socket.
      ASSERT_EQ(errors.shown.size(), row.message.rfind("No such", 0) == 0 ? 0u : 1u);
      if (!errors.shown.empty()) {
        EXPECT_EQ(errors.shown[0], messageBox(row.message));
      }
      continue;
    }
    // Errors pile up in this list, so it must be empty here for the count of 1 below to mean the
    // save.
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
    // The "--" is passed for every row, so the dash name needs no special case. Without these
    // outputs there is nothing to compare, hence the assertion that stops the test.
    ASSERT_EQ(test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("cli.txt"), "--log", dir.Path("cli.log"), "--",
                                               dir.Path(row.drawingName)}).status, 0);
    EXPECT_EQ(test::ReadFileBytes(dir.Path("window.txt")), test::ReadFileBytes(dir.Path("cli.txt")));
    EXPECT_EQ(test::ReadFileBytes(dir.Path("window.log")), test::ReadFileBytes(dir.Path("cli.log")));
  }
}

}  // namespace
}  // namespace dwg
