#include "converter/picture_output.h"

#include <vector>

#include "converter/named_save.h"
#include "session/file_save.h"
#include "scanner/command_error.h"
#include "view/picture_device.h"
#include "view/sheet_plotter.h"

namespace dwg {
namespace {

class JobPictures final : public PictureOutput {
 public:
  JobPictures(const BuildSettings& build, const PictureRequest& request) {
    const PlotColours colours = request.paper ? PlotColours::Paper() : PlotColours::Screen();
    const std::pair<PictureFormat, const std::string*> wanted[] = {
        {PictureFormat::Png, &request.pngFile}, {PictureFormat::Svg, &request.svgFile}, {PictureFormat::Pdf, &request.pdfFile}};
    for (const auto& [format, fileName] : wanted) {
      if (fileName->empty()) continue;
      auto picture = std::make_unique<Picture>();
      picture->fileName = *fileName;
      picture->device = std::make_unique<PictureDevice>(format, build.paintBox.width, build.paintBox.height);
      picture->plotter = std::make_unique<SheetPlotter>(picture->device->Device(), build.paintBox, colours);
      if (request.view) {
        const PictureView& v = *request.view;
        picture->plotter->SetView(ViewRect{double(v.left), double(v.top), double(v.right), double(v.bottom)});
      }
      listeners_.Add(*picture->plotter);
      pictures_.push_back(std::move(picture));
    }
  }

  ScanListener& Listener() override { return listeners_; }

  void Save(FileLedger& ledger) override {
    for (const auto& picture : pictures_) {
      picture->plotter->Surface().Release();  // ends the painter: the document is complete
      const std::string bytes = picture->device->Bytes();
      if (bytes.empty()) throw CommandError("Cannot encode picture " + picture->fileName);
      SaveNamed(picture->fileName, [&] { SaveFile(picture->fileName, [&](ByteSink& sink) { sink.Write(bytes); }, &ledger); });
    }
  }

 private:
  struct Picture {
    std::string fileName;
    std::unique_ptr<PictureDevice> device;  // before the plotter, which draws on it
    std::unique_ptr<SheetPlotter> plotter;
  };
  std::vector<std::unique_ptr<Picture>> pictures_;
  ScanListeners listeners_;
};

}  // namespace

std::unique_ptr<PictureOutput> MakePictureOutput(const BuildSettings& build, const PictureRequest& request) {
  return std::make_unique<JobPictures>(build, request);
}

}  // namespace dwg
