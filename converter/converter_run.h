#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "session/build_settings.h"
#include "file_safety/file_ledger.h"
#include "file_safety/file_save.h"
#include "converter/dwg2pads_options.h"
#include "elements/element_listener.h"

namespace dwg {

// The pictures one drawing asks for.
struct PictureRequest {
  std::optional<PictureView> view;
  bool paper = false;
  int scale = 1;  ///< PNG pixels per picture pixel
  std::string pngFile;
  std::string svgFile;
  std::string pdfFile;
  bool Any() const { return !pngFile.empty() || !svgFile.empty() || !pdfFile.empty(); }
};

// Draws the pictures of a scan while it runs and saves them afterwards. The
// factory is asked for one per drawing that has pictures to write.
class PictureOutput {
 public:
  virtual ~PictureOutput() = default;
  // Hears the drawing's elements as the scan decodes them, and draws them.
  virtual ElementListener& Pictures() = 0;
  // Where a text of the drawing lies in the first picture (PNG or SVG), in
  // its pixels at scale 1, once it is drawn and before it is saved: for the
  // index to mark it. Nothing where there is no such picture.
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  virtual std::optional<Box> TextBox(std::int32_t, std::int32_t, std::int32_t, std::string_view) { return std::nullopt; }
  // The file of that picture.
  virtual std::string ShownFile() const { return {}; }
  // Completes and saves every picture, their folders' syncs left to `folders`.
  virtual void Save(FolderSyncs& folders) = 0;
};
// Opens the pictures' saves, none over a file that the ledger protects.
using PictureFactory =
    std::function<std::unique_ptr<PictureOutput>(const BuildSettings&, const PictureRequest&, FileLedger&)>;

// Runs dwg2pads: every drawing through the same scan as the windows, each
// output through the same save. Reports on `messages`; returns the exit status
// (0 all converted, 1 a drawing failed, 2 the outputs collide, 3 with --strict
// a drawing lost something in the PADS file).
// The cores this process may run on: more workers than that buy nothing
// and each costs memory (a session, its buffers, the pictures' caches), so
// -j is capped there.
std::size_t UsableCores();

int RunConverter(const ConverterOptions& options, const PictureFactory& pictures, std::FILE* messages);

}  // namespace dwg
