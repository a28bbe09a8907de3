#pragma once

#include <cstddef>
#include <string>

namespace dwg::test {

// A drawing of `records` records of every kind in a repeating mix (lines,
// components with extra blocks, texts of two and three blocks, other records),
// about 32 bytes a record: the load of the benchmarks.
std::string LargeDrawing(std::size_t records);

// A small schematic to open at once: component outlines, wires between them,
// labels and at least one record of each kind.
std::string SampleSchematic();

}  // namespace dwg::test
