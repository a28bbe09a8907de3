#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dwg::test {

// A drawing of `records` records of every kind in a repeating mix (lines,
// components with extra blocks, texts of two and three blocks, other records),
// about 32 bytes a record: the load of the benchmarks.
std::string LargeDrawing(std::size_t records);

// A drawing of `records` records of which a quarter are texts, most of them
// names of a few characters and one in five 100 to 300 characters long, some
// split into lines at '|'; the rest lines, components and other records.
// About 36 bytes a record: the load of the converter's benchmark.
std::string LongTextDrawing(std::size_t records);

// `lines` straight lines each crossing the whole sheet (4000 x 3000) corner
// to corner, both ways, spread across it and past its sides: what a grid of
// small cells holds worst.
std::string DiagonalLinesDrawing(std::size_t lines);

// Random records of every kind (coordinates anywhere in the 16-bit range or
// on the sheet, texts of any bytes) from a fixed seed: the same bytes on
// every machine, for comparing pictures across changes.
std::string RandomDrawing(std::uint32_t seed, std::size_t records);
// Every shape the format allows, for the benchmarks: texts of any byte from 1
// to 255, every height and both rotations, 0 to 300 characters; lines of
// every direction and length; outlines of every size with extra blocks;
// records of other kinds; places far off the sheet. The sheet by the seed:
// none (0), small, the largest (65535), or of an ordinary size.
std::string AnyShapeDrawing(std::uint32_t seed, std::size_t records);

// A sheet of an archive as engineers drew them, from a fixed seed: a frame
// and a title block (company, title, drawing number, engineer, date, sheet),
// parts as outlines with reference and value texts, wires between them, net
// labels from a shared vocabulary and Latin-1 notes; about `records`
// records, the sheet's project and number by the seed.
std::string SchematicSheet(std::uint32_t seed, std::size_t records);

// A small schematic to open at once: component outlines, wires between them,
// labels and at least one record of each kind.
std::string SampleSchematic();

}  // namespace dwg::test
