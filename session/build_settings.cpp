/*
 * Holds the two fixed settings tables, one per program, and finds one by its build name. Each
 * table is built on the first call that needs it and shared from then on, so references and
 * pointers to it stay valid until statics are destroyed at exit.
 */
#include "session/build_settings.h"

namespace dwg {

const BuildSettings& QuillonBuild() {
  static const BuildSettings settings{
      .programName = "Quillon",
      .buildName = "quillon",
      .mainCaption = "Quillon",
      .mainLeft = 453,
      .mainTop = 174,
      .edit2Initial = "",
      .edit3Initial = "",
      .button2Left = 152,
      .button2Top = 336,
      .drawingWindow = {261, 43, 882, 651},
      .paintBox = {0, 8, 849, 585},
      .textAssembly = TextAssembly::PrintableLimited,
  };
  return settings;
}

const BuildSettings& TarnwickBuild() {
  static const BuildSettings settings{
      .programName = "Tarnwick",
      .buildName = "tarnwick",
      .mainCaption = "Tarnwick Converter",
      .mainLeft = 192,
      .mainTop = 107,
      .edit2Initial = "Edit2",
      .edit3Initial = "Edit3",
      .button2Left = 40,
      .button2Top = 344,
      .drawingWindow = {33, 32, 920, 684},
      .paintBox = {0, 8, 905, 641},
      .textAssembly = TextAssembly::RawBytes,
  };
  return settings;
}

const BuildSettings* BuildByName(const std::string& name) {
  for (const BuildSettings* build : {&QuillonBuild(), &TarnwickBuild()}) {
    // The match is exact, case included: "quillon" finds the first table, "Quillon" finds none.
    if (name == build->buildName) return build;
  }
  return nullptr;
}

}  // namespace dwg
