#pragma once

// The one value that tells the two programs apart. Everything that differs
// between the reader build and the converter build is in this table; no other
// code asks which build it is.

#include <string>

#include "scanner/text_assembly.h"
#include "geometry/window_geometry.h"

namespace dwg {

struct BuildSettings {
  std::string programName;    ///< also the caption of error boxes
  std::string buildName;      ///< as dwg2pads' --build and the report name it
  std::string mainCaption;
  int mainLeft = 0;           ///< Form1's outer position
  int mainTop = 0;
  std::string edit2Initial;
  std::string edit3Initial;
  int button2Left = 0;
  int button2Top = 0;
  WindowPlace drawingWindow;  ///< Form2, outer frame
  PaintBoxPlace paintBox;     ///< PaintBox1, in Form2's client area
  TextAssembly textAssembly = TextAssembly::RawBytes;
};

const BuildSettings& QuillonBuild();
const BuildSettings& TarnwickBuild();

// "quillon" or "tarnwick"; nullptr for any other name.
const BuildSettings* BuildByName(const std::string& name);

}  // namespace dwg
