/*
 * Builds whole drawings in memory as byte strings, which the tests compare or scan and make_sample
 * writes to disk. Each function fills its own DrawingBytes: the header with the sheet's size
 * first, then one record after another, and last the finished bytes. The plain functions work out
 * every record from its index by remainders, or from fixed numbers. The seeded ones share one
 * std::mt19937 among all their choices through a local next, so a draw added or taken away changes
 * every record after it. Nothing but constant tables outlives a call.
 */
#include "support/sample_drawings.h"

#include <iterator>
#include <random>

#include <vector>

#include "support/drawing_bytes.h"

namespace dwg::test {

// Kind, place and text follow from the index alone, so a smaller count gives the first records of
// a larger one. Six records make one round of the mix.
std::string LargeDrawing(std::size_t records) {
  DrawingBytes d;
  d.Header(4000, 3000);
  // The extra bytes come in blocks of 16, and the number passed with them is one more than the
  // blocks: 2 goes with 16 bytes, 3 with 32.
  const std::vector<std::uint8_t> extra(16, 0xA5), extra2(32, 0x3C);
  for (std::size_t i = 0; i < records; ++i) {
    // The remainders keep the casts within 16 bits and the outlines on the sheet: x ends at 3899,
    // and 60 more is 3959 of 4000; y ends at 2899, and 80 more is 2979 of 3000.
    const auto x = static_cast<std::int16_t>(i % 3900);
    const auto y = static_cast<std::int16_t>((i / 7) % 2900);
    switch (i % 6) {
      case 0: d.Line(x, y, 40, -20, 1); break;
      case 1: d.Component(x, y, 60, 30, static_cast<std::int16_t>(i % 30000), 2, extra); break;
      case 2: d.Text(x, y, 0x40, "U" + std::to_string(i % 100000)); break;
      case 3: d.Text(x, y, 0x22, "NET_" + std::to_string(i) + "_CLOCK_IN"); break;
      case 4: d.Other(static_cast<std::uint8_t>(4 + i % 200), x, y, 5, 5); break;
      default: d.Component(x, y, 20, 80, 7, 3, extra2); break;
    }
  }
  return d.Bytes();
}

std::string LongTextDrawing(std::size_t records) {
  static const std::string kWords = "CLOCK DATA RESET ENABLE |VCC GND BUS ADDR 74HC00 SHIFT REGISTER |OUT IN ";
  DrawingBytes d;
  d.Header(4000, 3000);
  const std::vector<std::uint8_t> extra(16, 0x5A);
  for (std::size_t i = 0; i < records; ++i) {
    const auto x = static_cast<std::int16_t>((i * 13) % 3900);
    const auto y = static_cast<std::int16_t>((i / 5) % 2900);
    // Counts the groups of four records, so it grows by one from each text to the next while i
    // grows by four. The length, words and rotation of a text depend on it.
    const std::size_t k = i / 4;
    switch (i % 4) {
      case 0: d.Line(x, y, static_cast<std::int16_t>(i % 2 ? 40 : 0), static_cast<std::int16_t>(i % 2 ? 0 : -30), 1);
        break;
      case 1:
        if (k % 2) d.Component(x, y, 60, 30, static_cast<std::int16_t>(k % 30000), 2, extra);
        else d.Other(static_cast<std::uint8_t>(4 + k % 200), x, y, 5, 5);
        break;
      case 2: {
        // Every fifth text gets 100 to 300 characters, the others 4 to 30. For k = 5 that is 100 +
        // 185 = 285, for k = 1 it is 4 + 13 = 17.
        const std::size_t length = k % 5 == 0 ? 100 + (k * 37) % 201 : 4 + (k * 13) % 27;
        std::string text = "N" + std::to_string(k) + "_";
        // Each text starts at another place in the words and wraps round at their end, so
        // neighbours differ and a text may outgrow the list.
        for (std::size_t at = (k * 7) % kWords.size(); text.size() < length; at = (at + 1) % kWords.size()) {
          text += kWords[at];
        }
        // Needed when the prefix alone is too long: k = 108 asks for 4 characters, the loop adds
        // none, and N108_ is cut to N108.
        text.resize(length);
        d.Text(x, y, static_cast<std::uint8_t>(k % 3 == 0 ? 0x62 : 0x40), text);
        break;
      }
      default: d.Line(x, y, 25, 25, 0); break;
    }
  }
  return d.Bytes();
}

// All lines start on the top edge and run down the full height, the even ones to the right and the
// odd ones to the left. As 37 and 7000 share no factor, the starts repeat only after 7000 lines.
std::string DiagonalLinesDrawing(std::size_t lines) {
  DrawingBytes d;
  d.Header(4000, 3000);
  for (std::size_t i = 0; i < lines; ++i) {
    const auto x = static_cast<std::int16_t>((i * 37) % 7000);  // from 0 to 3000 past the right side
    // Shifted by 3000, these starts lie between -3000 and 3999, so some lines enter through the
    // left side.
    if (i % 2 == 0) d.Line(static_cast<std::int16_t>(x - 3000), 0, 4000, 3000);
    else d.Line(x, 0, -4000, 3000);
  }
  return d.Bytes();
}

// A test compares these bytes with the sample file that is kept, so a change to any record here,
// even to their order, means writing that file again with make_sample.
std::string SampleSchematic() {
  // TextAttributes: height code in bits 5-7 (0x60 gives 4, 0x80 gives 5), 0x02 rotates.
  DrawingBytes d;
  d.Header(1000, 600);
  d.Other(0, 0, 0, 0, 0);  // a sheet record of no known kind
  // Two parts, U1 and U2, with their reference and value texts.
  d.Component(200, 200, 160, 200, 1, 2, std::vector<std::uint8_t>(16, 0x11));
  d.Text(200, 185, 0x80, "U1");
  d.Text(215, 290, 0x60, "74HC00");
  d.Component(600, 180, 160, 240, 2, 1);
  d.Text(600, 165, 0x80, "U2");
  d.Text(615, 290, 0x60, "74HC74");
  // A resistor outline, drawn rotated.
  d.Component(460, 420, 20, 80, 3, 1);
  d.Text(490, 455, 0x62, "R1 10K");
  // Wires from U1's outputs to U2's inputs, and down to R1 and ground.
  d.Line(360, 250, 240, 0, 0);
  // The ends are worked out to meet: U1's right side is 200 + 160 = 360, this wire ends at 360 +
  // 120 = 480, and the next drops from 350 to 420, the resistor's top. The one after leaves its
  // bottom, 420 + 80 = 500, for the ground line at 540. Move a part and its wires must follow.
  d.Line(360, 350, 120, 0, 0);
  d.Line(480, 350, 0, 70, 0);
  d.Line(480, 500, 0, 40, 0);
  d.Line(100, 540, 800, 0, 1);
  d.Text(110, 550, 0x60, "GND");
  d.Line(100, 250, 100, 0, 0);
  d.Text(30, 235, 0x60, "CLK|IN");
  d.Other(9, 360, 250, 0, 0);  // a junction marker of no known kind
  d.Text(760, 575, 0x40, "SAMPLE SHEET 1");
  return d.Bytes();
}

std::string RandomDrawing(std::uint32_t seed, std::size_t records) {
  std::mt19937 random(seed);  // its outputs are fixed by the standard; distributions are not
  // Gives 0 to below - 1. A below of 0 would divide by zero, so callers add to any size that can
  // be 0.
  const auto next = [&](std::uint32_t below) { return static_cast<std::int32_t>(random() % below); };
  const std::uint16_t sheetX = static_cast<std::uint16_t>(200 + next(3000));
  const std::uint16_t sheetY = static_cast<std::uint16_t>(200 + next(3000));
  DrawingBytes drawing;
  drawing.Header(sheetX, sheetY);
  const auto coordinate = [&](std::uint16_t side) {
    // One in eight falls anywhere in the signed 16-bit range, the rest from 100 before the sheet
    // to 99 past its side, so that records also straddle the edges.
    return static_cast<std::int16_t>(next(8) == 0 ? next(65536) - 32768 : next(side + 200) - 100);
  };
  for (std::size_t i = 0; i < records; ++i) {
    switch (next(4)) {
      case 0:
        drawing.Line(coordinate(sheetX), coordinate(sheetY), static_cast<std::int16_t>(next(400) - 200),
                     static_cast<std::int16_t>(next(400) - 200), static_cast<std::uint8_t>(next(256)));
        break;
      case 1:
        drawing.Component(coordinate(sheetX), coordinate(sheetY), static_cast<std::int16_t>(next(300)),
                          static_cast<std::int16_t>(next(300)), static_cast<std::int16_t>(next(100)), 1);
        break;
      case 2: {
        std::string text;
        // The length, 0 to 23, is drawn once, before the first character. Adding 1 keeps zero
        // bytes out of the text.
        for (int k = next(24); k > 0; --k) text.push_back(static_cast<char>(1 + next(255)));
        drawing.Text(coordinate(sheetX), coordinate(sheetY), static_cast<std::uint8_t>(next(256)), text);
        break;
      }
      default:
        drawing.Other(static_cast<std::uint8_t>(4 + next(200)), 0, 0, 0, 0);
    }
  }
  return drawing.Bytes();
}

std::string AnyShapeDrawing(std::uint32_t seed, std::size_t records) {
  std::mt19937 random(seed);
  const auto next = [&](std::uint32_t below) { return static_cast<std::int32_t>(random() % below); };
  std::uint16_t sheetX = 0, sheetY = 0;
  // Seeds that run on from one another go through all the sheet kinds: 0 and 5 have none, 1 and 6
  // a small one of 1 to 60 a side, 2 and 7 the largest. The remaining two in five get 500 to 9999.
  switch (seed % 5) {
    case 0: break;  // no sheet
    case 1: sheetX = static_cast<std::uint16_t>(1 + next(60)), sheetY = static_cast<std::uint16_t>(1 + next(60)); break;
    case 2: sheetX = sheetY = 65535; break;
    default:
      sheetX = static_cast<std::uint16_t>(500 + next(9500));
      sheetY = static_cast<std::uint16_t>(500 + next(9500));
  }
  DrawingBytes drawing;
  drawing.Header(sheetX, sheetY);
  // Mostly on the sheet, one in eight anywhere a coordinate reaches.
  const auto place = [&](std::uint16_t side) {
    // The added 1 takes in the far edge and keeps the divisor above zero when there is no sheet;
    // the place is then 0.
    return static_cast<std::int16_t>(next(8) == 0 ? next(65536) - 32768 : next(side + 1u));
  };
  // Mostly short, some across the sheet, a few as long as a coordinate reaches.
  const auto length = [&](std::uint16_t side) {
    const int kind = next(16);
    if (kind == 0) return static_cast<std::int16_t>(next(65536) - 32768);
    const std::int32_t reach = kind < 4 ? side + 1 : 200;
    // Spreads evenly over both directions, zero included: a reach of 200 takes next(401) - 200,
    // which is -200 to 200.
    return static_cast<std::int16_t>(next(2 * static_cast<std::uint32_t>(reach) + 1) - reach);
  };
  std::vector<std::uint8_t> extra;
  std::string text;
  for (std::size_t i = 0; i < records; ++i) {
    switch (next(8)) {
      case 0:
      case 1:
      case 2:
        drawing.Line(place(sheetX), place(sheetY), length(sheetX), length(sheetY),
                     static_cast<std::uint8_t>(next(256)));
        break;
      case 3: {
        // Sized before the call below, which works out the block number from it: 0, 16, 32 or 48
        // bytes give 1, 2, 3 or 4.
        extra.resize(16 * static_cast<std::size_t>(next(4)));
        for (std::uint8_t& byte : extra) byte = static_cast<std::uint8_t>(next(256));
        drawing.Component(place(sheetX), place(sheetY), length(sheetX), length(sheetY),
                          static_cast<std::int16_t>(next(65536) - 32768),
                          static_cast<std::uint8_t>(1 + extra.size() / 16), extra);
        break;
      }
      case 4:
      case 5:
      case 6: {
        const int kind = next(20);
        // Of twenty texts about fourteen have 0 to 24 characters, five have 25 to 80 and one has
        // 81 to 300.
        const int characters = kind < 14 ? next(25) : kind < 19 ? 25 + next(56) : 81 + next(220);
        text.clear();
        for (int k = 0; k < characters; ++k) text.push_back(static_cast<char>(1 + next(255)));
        drawing.Text(place(sheetX), place(sheetY), static_cast<std::uint8_t>(next(256)), text);
        break;
      }
      default:
        drawing.Other(static_cast<std::uint8_t>(4 + next(252)), place(sheetX), place(sheetY), length(sheetX),
                      length(sheetY));
    }
  }
  return drawing.Bytes();
}

}  // namespace dwg::test

namespace dwg::test {

std::string SchematicSheet(std::uint32_t seed, std::size_t records) {
  std::mt19937 random(seed);
  const auto next = [&](std::uint32_t below) { return static_cast<std::int32_t>(random() % below); };
  // Takes the array itself by reference, so that sizeof counts its entries; a pointer would give a
  // wrong count. An entry listed twice in a pool comes up twice as often, as R and C do among the
  // prefixes.
  const auto pick = [&](const auto& pool) {
    return std::string(pool[static_cast<std::size_t>(next(static_cast<std::uint32_t>(sizeof pool / sizeof pool[0])))]);
  };
  static const char* const kCompanies[] = {"ELEKTRON GMBH", "NORDSTROM AB", "SOCIETE D'ETUDES ELECTRONIQUES",
                                           "ACME INSTRUMENTS", "HALVORSEN & S\xD8N"};
  // A hex escape swallows every hex digit after it, so a byte followed by a letter from A to F is
  // written in octal, which stops after three digits.
  static const char* const kEngineers[] = {"M\xDCLLER", "J\326RG SCHR\326DER", "A. LEF\xC8VRE", "K. NIELSEN",
                                           "P. GONZ\xC1LEZ", "R. SMITH", "T. \xC5KESSON", "B. WEI\xDF"};
  static const char* const kTitles[] = {"NETZTEIL", "STEUERUNG", "ALIMENTATION", "CPU BOARD", "I/O INTERFACE",
                                        "MOTOR DRIVE", "\311TAGE D'ENTR\311E", "MESSVERST\xC4RKER", "CLOCK GENERATOR"};
  static const char* const kValues[] = {"10K", "4K7", "100R", "1M", "47K", "2K2", "100NF", "10UF", "1NF", "22PF",
                                        "74HC00", "74HC74", "74LS138", "74LS245", "LM358", "NE555", "78L05",
                                        "1N4148", "BC547", "2N2222", "CD4017", "MAX232", "Z80 CPU", "27C256"};
  static const char* const kPrefixes[] = {"R", "R", "R", "C", "C", "U", "IC", "D", "Q", "L", "J", "TP"};
  static const char* const kNets[] = {"VCC", "GND", "+5V", "+12V", "-12V", "AGND", "CLK", "RESET", "/WR", "/RD",
                                      "A0", "A1", "A2", "A3", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                      "TXD", "RXD", "CTS", "RTS", "INT", "NMI", "SCL", "SDA", "MOSI", "MISO"};
  static const char* const kNotes[] = {
      "ALLE WIDERST\xC4NDE 1% METALLFILM", "NICHT BEST\334CKT", "VOIR NOMENCLATURE", "R\xC9GLAGE EN USINE",
      "ALL CAPACITORS 50V UNLESS NOTED", "DO NOT FIT FOR EXPORT VERSION", "SIEHE BLATT 2", "K\xDCHLK\xD6RPER ERFORDERLICH",
      "J1 PIN 1 = GND", "ADJUST R5 FOR 2.50V AT TP1"};
  // The width is 1700, 2100, 2500 or 2900 and the height seven tenths of it, 1190 to 2030, so
  // every place on the sheet fits a signed 16-bit coordinate.
  const std::uint16_t sheetX = static_cast<std::uint16_t>(1700 + 400 * next(4));
  const std::uint16_t sheetY = static_cast<std::uint16_t>(sheetX * 7 / 10);
  DrawingBytes d;
  d.Header(sheetX, sheetY);
  std::size_t made = 0;
  // The frame, and the title block in its bottom-right corner.
  d.Line(0, 0, static_cast<std::int16_t>(sheetX), 0).Line(0, 0, 0, static_cast<std::int16_t>(sheetY));
  d.Line(0, static_cast<std::int16_t>(sheetY), static_cast<std::int16_t>(sheetX), 0);
  d.Line(static_cast<std::int16_t>(sheetX), 0, 0, static_cast<std::int16_t>(sheetY));
  const auto bx = static_cast<std::int16_t>(sheetX - 600), by = static_cast<std::int16_t>(sheetY - 160);
  d.Line(bx, by, 600, 0).Line(bx, by, 0, 160);
  // Eight seeds in a row share a project, matching make_sample's folders: seed 17 is project 2,
  // sheet 2, and gets the number DWG 10002-2.
  const std::uint32_t project = seed / 8;
  d.Text(static_cast<std::int16_t>(bx + 10), static_cast<std::int16_t>(by + 20), 0x60, pick(kCompanies));
  d.Text(static_cast<std::int16_t>(bx + 10), static_cast<std::int16_t>(by + 60), 0x80,
         pick(kTitles) + " " + std::to_string(project % 97));
  d.Text(static_cast<std::int16_t>(bx + 10), static_cast<std::int16_t>(by + 100), 0x40, pick(kEngineers));
  d.Text(static_cast<std::int16_t>(bx + 300), static_cast<std::int16_t>(by + 100), 0x40,
         std::to_string(1 + next(28)) + "." + std::to_string(1 + next(12)) + "." + std::to_string(1984 + next(12)));
  d.Text(static_cast<std::int16_t>(bx + 300), static_cast<std::int16_t>(by + 140), 0x60,
         "DWG " + std::to_string(10000 + project) + "-" + std::to_string(seed % 8 + 1));
  d.Text(static_cast<std::int16_t>(bx + 500), static_cast<std::int16_t>(by + 140), 0x40,
         "SHEET " + std::to_string(seed % 8 + 1));
  // Six lines and six texts so far; keep this in step with the calls above. Even a request for
  // fewer records gets these twelve.
  made += 12;
  std::size_t part = 0;
  // Starts stay left of the title block: on the narrowest sheet x ends at 1079 and the block
  // begins at 1100. Only the start is held back, so a wire of up to 309 may still run into it.
  const auto x = [&] { return static_cast<std::int16_t>(20 + next(sheetX - 640)); };
  const auto y = [&] { return static_cast<std::int16_t>(20 + next(sheetY - 80)); };
  while (made < records) {
    switch (next(10)) {
      case 0: case 1: case 2: {  // a part: its outline, reference and value
        const std::int16_t px = x(), py = y();
        const auto w = static_cast<std::int16_t>(20 + next(140)), h = static_cast<std::int16_t>(20 + next(200));
        d.Component(px, py, w, h, static_cast<std::int16_t>(1 + next(60)), 1);
        // One counter serves all prefixes, so no two parts on a sheet share a number. As y is at
        // least 20, the text 12 above the outline stays on the sheet.
        d.Text(px, static_cast<std::int16_t>(py - 12), 0x60, pick(kPrefixes) + std::to_string(++part));
        d.Text(static_cast<std::int16_t>(px + 4), static_cast<std::int16_t>(py + h / 2), 0x40, pick(kValues));
        // A part is added whole, so the sheet can end up to two records over: asked for 13, it has
        // 15 if a part comes next.
        made += 3;
        break;
      }
      case 3: {  // a net label
        std::string net = next(3) == 0 ? "N$" + std::to_string(next(400)) : pick(kNets);
        d.Text(x(), y(), 0x40, net);
        ++made;
        break;
      }
      case 4:
        // A note comes up once in sixty turns; the other five sixths of this case become wires.
        if (next(6) == 0) {  // a note
          d.Text(x(), y(), 0x40, pick(kNotes));
          ++made;
          break;
        }
        [[fallthrough]];
      default: {  // a wire, across or down
        const std::int16_t wx = x(), wy = y();
        const auto length = static_cast<std::int16_t>(10 + next(300));
        if (next(2)) d.Line(wx, wy, length, 0);
        else d.Line(wx, wy, 0, length);
        ++made;
      }
    }
  }
  return d.Bytes();
}

}  // namespace dwg::test
