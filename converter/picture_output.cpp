#include "converter/picture_output.h"

#include <vector>

#include "scanner/failure.h"
#include "file_safety/file_save.h"
#include "documents/picture_device.h"
#include "drawing/drawing_plot.h"
#include "plotting/sheet_plotter.h"

namespace dwg {
namespace {

// Each picture's save is opened before the scan and its document goes into
// the save's temporary file as it is drawn: a document of a large drawing is
// many times the drawing's size, and never held whole. Unless committed, a
// save leaves the previous file as it was.
class JobPictures final : public PictureOutput, ElementListener {
 public:
  JobPictures(const BuildSettings& build, const PictureRequest& request, FileLedger& ledger) {
    const PlotColours colours = request.paper ? PlotColours::Paper() : PlotColours::Screen();
    const std::pair<PictureFormat, const std::string*> wanted[] = {
        {PictureFormat::Png, &request.pngFile}, {PictureFormat::Svg, &request.svgFile}, {PictureFormat::Pdf, &request.pdfFile}};
    for (const auto& [format, fileName] : wanted) {
      if (fileName->empty()) continue;
      auto picture = std::make_unique<Picture>();
      picture->format = format;
      picture->fileName = *fileName;
      picture->save = std::make_unique<FileSave>(*fileName, &ledger);
      picture->device =
          std::make_unique<PictureDevice>(format, build.paintBox.width, build.paintBox.height, picture->save->Sink(),
                                          format == PictureFormat::Png ? request.scale : 1);
      picture->plotter = std::make_unique<SheetPlotter>(picture->device->Device(), build.paintBox, colours);
      if (request.view) {
        const PictureView& v = *request.view;
        picture->plotter->SetView(ViewRect{double(v.left), double(v.top), double(v.right), double(v.bottom)});
      }
      pictures_.push_back(std::move(picture));
    }
  }

  ElementListener& Pictures() override { return *this; }
  // Each picture draws the elements as a kept drawing's are drawn.
  void SheetDecoded(const SheetSize& sheet) override {
    for (const auto& picture : pictures_) picture->plotter->PrepareSheetPlot(sheet.x, sheet.y);
  }
  void ElementDecoded(const DecodedElement& element, std::string_view text) override {
    for (const auto& picture : pictures_) PlotDecoded(*picture->plotter, element, text);
  }

  std::optional<Box> TextBox(std::int32_t x, std::int32_t y, std::int32_t height, std::string_view text) override {
    const Picture* shown = Shown();
    if (!shown) return std::nullopt;
    const QRect box = shown->plotter->TextBox(x, y, height, text);
    return Box{box.x(), box.y(), box.width(), box.height()};
  }
  std::string ShownFile() const override {
    const Picture* shown = Shown();
    return shown ? shown->fileName : std::string();
  }

  void Save(FolderSyncs& folders) override {
    for (const auto& picture : pictures_) {
      picture->plotter->Surface().Release();  // ends the painter: the document is complete
      picture->device->Finish(picture->fileName);
      picture->save->Commit(&folders);
    }
  }

 private:
  struct Picture {
    PictureFormat format;
    std::string fileName;
    std::unique_ptr<FileSave> save;         // before the device, which writes into it
    std::unique_ptr<PictureDevice> device;  // before the plotter, which draws on it
    std::unique_ptr<SheetPlotter> plotter;
  };
  // The picture a page shows for the drawing: its PNG, else its SVG.
  const Picture* Shown() const {
    for (const PictureFormat format : {PictureFormat::Png, PictureFormat::Svg}) {
      for (const auto& picture : pictures_) {
        if (picture->format == format) return picture.get();
      }
    }
    return nullptr;
  }

  std::vector<std::unique_ptr<Picture>> pictures_;
};

}  // namespace

std::unique_ptr<PictureOutput> MakePictureOutput(const BuildSettings& build, const PictureRequest& request,
                                                 FileLedger& ledger) {
  return std::make_unique<JobPictures>(build, request, ledger);
}

}  // namespace dwg
