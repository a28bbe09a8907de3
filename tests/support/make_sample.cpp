// Writes the sample drawing that samples/ keeps: make_sample FILE
// With a number of records, the large drawing the benchmarks time instead
// (for trying the windows on it): make_sample FILE RECORDS
// With "long" after the number, the converter benchmark's drawing of long texts;
// with "random SEED", random records from that seed (for comparing outputs);
// with "any SEED", records of every shape the format allows (the benchmarks');
// with "sheet SEED", a sheet of an archive (a title block, parts, wires, labels).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

// make_sample --archive FOLDER COUNT MIN MAX: COUNT sheets of MIN to MAX
// records as an archive keeps them, FOLDER/P0001/SHEET1.DWG to SHEET8.DWG
// for each project, the same names in every project.
static int MakeArchive(const std::string& folder, std::size_t count, std::size_t least, std::size_t most) {
  for (std::size_t i = 0; i < count; ++i) {
    char project[32];
    std::snprintf(project, sizeof project, "P%04zu", i / 8 + 1);
    const std::filesystem::path place = std::filesystem::path(folder) / project;
    std::filesystem::create_directories(place);
    const auto seed = static_cast<std::uint32_t>(i);
    const std::size_t records = least + (most > least ? (seed * 2654435761u) % (most - least + 1) : 0);
    dwg::test::WriteFileBytes((place / ("SHEET" + std::to_string(i % 8 + 1) + ".DWG")).string(),
                              dwg::test::SchematicSheet(seed, records));
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--archive") {
    return MakeArchive(argv[2], std::strtoul(argv[3], nullptr, 10), std::strtoul(argv[4], nullptr, 10),
                       std::strtoul(argv[5], nullptr, 10));
  }
  const bool longTexts = argc == 4 && std::string(argv[3]) == "long";
  const bool random = argc == 5 && std::string(argv[3]) == "random";
  const bool any = argc == 5 && std::string(argv[3]) == "any";
  const bool sheet = argc == 5 && std::string(argv[3]) == "sheet";
  if (argc < 2 || argc > 5 || (argc == 4 && !longTexts) || (argc == 5 && !random && !any && !sheet)) {
    std::fputs("usage: make_sample FILE [RECORDS [long | random SEED | any SEED | sheet SEED]]\n"
               "       make_sample --archive FOLDER COUNT MIN_RECORDS MAX_RECORDS\n", stderr);
    return 2;
  }
  if (argc >= 3) {
    const std::size_t records = std::strtoul(argv[2], nullptr, 10);
    const auto seed = argc == 5 ? static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 0u;
    dwg::test::WriteFileBytes(argv[1], random      ? dwg::test::RandomDrawing(seed, records)
                                       : any       ? dwg::test::AnyShapeDrawing(seed, records)
                                       : sheet     ? dwg::test::SchematicSheet(seed, records)
                                       : longTexts ? dwg::test::LongTextDrawing(records)
                                                   : dwg::test::LargeDrawing(records));
    return 0;
  }
  dwg::test::WriteFileBytes(argv[1], dwg::test::SampleSchematic());
  return 0;
}
