// The batch run itself, in process, with pictures behind the factory seam: a
// drawing that runs out of memory is tried again alone, once the other
// workers are done, and only then counts as failed.

#include "converter/converter_run.h"
#include "converter/archive_index.h"
#include "file_safety/file_ledger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

#include "support/drawing_bytes.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

// Pictures that draw nothing and, as told, run out of memory while saving:
// after the drawing's PADS file and log are written.
class NoPictures final : public PictureOutput {
 public:
  explicit NoPictures(bool outOfMemory) : outOfMemory_(outOfMemory) {}
  ScanListener& Listener() override { return listeners_; }
  void Save() override {
    if (outOfMemory_) throw std::bad_alloc();
  }

 private:
  bool outOfMemory_;
  ScanListeners listeners_;
};

// Runs the batch with `pictures`; its exit status and what it said.
std::pair<int, std::string> RunBatch(const ConverterOptions& options, const PictureFactory& pictures) {
  std::FILE* messages = std::tmpfile();
  if (!messages) throw std::runtime_error("no temporary file");
  const int status = RunConverter(options, pictures, messages);
  std::rewind(messages);
  std::string text;
  for (int c; (c = std::fgetc(messages)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(messages);
  return {status, text};
}

TEST(ConverterRun, ADrawingThatRanOutOfMemoryIsTriedAgainAloneBeforeItFails) {
  test::TempDir dir;
  ConverterOptions options;
  options.outDir = dir.Path("out");
  options.batchOutputs = kPadsOutput | kLogOutput | kPngOutput;
  options.workers = 2;
  for (const char* name : {"a", "b", "c", "never"}) {
    options.drawings.push_back(
        test::DrawingBytes().Header(10, 10).Text(1, 1, 0, name).WriteTo(dir.Path(std::string(name) + ".dwg")));
  }
  std::mutex mutex;
  std::map<std::string, int> attempts;  // per PNG name
  const PictureFactory pictures = [&](const BuildSettings&, const PictureRequest& request, FileLedger&) {
    const std::lock_guard<std::mutex> lock(mutex);
    const int attempt = ++attempts[request.pngFile];
    // The first attempt of each runs out of memory; "never" always does.
    const bool fails = attempt == 1 || request.pngFile.find("never") != std::string::npos;
    return std::make_unique<NoPictures>(fails);
  };
  const auto [status, output] = RunBatch(options, pictures);

  EXPECT_EQ(status, 1);
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(attempts[dir.Path("out/") + name + ".png"], 2) << name;
    // The second attempt replaced what the first wrote: they are its own.
    EXPECT_NE(output.find(dir.Path(std::string(name) + ".dwg") + ": converted\n"), std::string::npos) << output;
  }
  EXPECT_EQ(attempts[dir.Path("out/never.png")], 2);
  EXPECT_NE(output.find("[4/4] " + dir.Path("never.dwg") + ": Out of memory\n"), std::string::npos) << output;
  EXPECT_NE(output.find("dwg2pads: 3 of 4 drawings converted, 1 failed\n"), std::string::npos) << output;
}

// A drawing that runs out of memory for good is listed as failed in the
// folder's index, in place of what an earlier run said of it.
TEST(ConverterRun, TheIndexListsADrawingThatRanOutOfMemoryAsFailed) {
  test::TempDir dir;
  ConverterOptions options;
  options.outDir = dir.Path("out");
  options.batchOutputs = kPadsOutput | kPngOutput | kIndexOutput;
  options.drawings = {test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "U17").WriteTo(dir.Path("never.dwg"))};
  const auto withPictures = [](bool outOfMemory) {
    return PictureFactory([outOfMemory](const BuildSettings&, const PictureRequest&, FileLedger&) {
      return std::make_unique<NoPictures>(outOfMemory);
    });
  };
  ASSERT_EQ(RunBatch(options, withPictures(false)).first, 0);
  const std::string entry = dir.Path("out/never.index.json");
  EXPECT_NE(test::ReadFileBytes(entry).find("\"failed\":null"), std::string::npos);
  EXPECT_NE(test::ReadFileBytes(entry).find("\"U17\""), std::string::npos);

  const auto [status, output] = RunBatch(options, withPictures(true));
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(test::ReadFileBytes(entry).find("\"failed\":\"Out of memory\""), std::string::npos)
      << test::ReadFileBytes(entry);
  EXPECT_NE(test::ReadFileBytes(dir.Path("out/index.data.js")).find("Out of memory"), std::string::npos);
}

// A drawing tried again may replace what its own first attempt wrote, and
// nothing else: not another drawing's output that one of its names leads to.
TEST(ConverterRun, ADrawingTriedAgainReplacesOnlyItsOwnOutputs) {
  test::TempDir dir;
  ConverterOptions options;
  options.outDir = dir.Path("out");
  options.batchOutputs = kPadsOutput | kPngOutput;
  options.workers = 1;
  for (const char* name : {"a", "b"}) {
    options.drawings.push_back(
        test::DrawingBytes().Header(10, 10).Text(1, 1, 0, name).WriteTo(dir.Path(std::string(name) + ".dwg")));
  }
  int attemptsOfB = 0;
  const PictureFactory pictures = [&](const BuildSettings&, const PictureRequest& request, FileLedger&) {
    const bool b = request.pngFile.find("b.png") != std::string::npos;
    if (b && ++attemptsOfB == 1) {
      // Once a is written, a name of b's leads to it (a link, or a name that
      // differs only in case on FAT).
      std::filesystem::create_symlink("a.txt", dir.Path("out/b.txt"));
      throw std::bad_alloc();
    }
    return std::make_unique<NoPictures>(false);
  };
  const auto [status, output] = RunBatch(options, pictures);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(attemptsOfB, 2);
  EXPECT_NE(output.find("[2/2] " + dir.Path("b.dwg") + ": Cannot create file " + dir.Path("out/b.txt") + "\n"),
            std::string::npos)
      << output;
  EXPECT_NE(test::ReadFileBytes(dir.Path("out/a.txt")).find("\r\na\r\n"), std::string::npos);
}

// The index's data: entries of the folder and those the run knows but could
// not save, in name order, one each (the run's own in place of a file of the
// same name); its size as written, for the warning past what a page loads.
TEST(ArchiveIndex, ListsTheRunsOwnEntriesInNameOrderAndCountsTheDataItWrites) {
  test::TempDir dir;
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  test::WriteFileBytes(out + "/b.index.json", "{\"on\":\"disk\"}");
  test::WriteFileBytes(out + "/c.index.json", "{\"stale\":1}");
  FileLedger ledger(true);
  const ArchiveIndexWritten written =
      WriteArchiveIndex(out, ledger, {{out + "/a.index.json", "{\"own\":\"a\"}"}, {out + "/c.index.json", "{\"own\":\"c\"}"}});
  EXPECT_TRUE(written.leftOut.empty());
  const std::string data = test::ReadFileBytes(out + "/index.data.js");
  EXPECT_EQ(data,
            "var DWG_ENTRIES = [\n\"{\\\"own\\\":\\\"a\\\"}\",\n\"{\\\"on\\\":\\\"disk\\\"}\",\n"
            "\"{\\\"own\\\":\\\"c\\\"}\",\n];\n");
  EXPECT_EQ(written.dataBytes, data.size());
}

}  // namespace
}  // namespace dwg
