/*
 * Draws a picture while the scan runs and saves it as PNG afterwards. The plotter is the scan's
 * listener, so a view has to be set before the scan starts and SavePng called after it ends.
 */
#include "app/png_picture.h"

#include <QBuffer>

#include "app/file_save.h"
#include "scanner/command_error.h"
#include "view/sheet_plotter.h"

namespace dwg {
namespace {

class PngPicture final : public PictureOutput {
 public:
  explicit PngPicture(const PaintBoxPlace& place) : plotter_(place) {}

  ScanListener& Listener() override { return plotter_; }
  // Drawn during the scan straight into this view: no drawing is kept.
  void SetView(const ViewRect& view) { plotter_.SetView(view); }

  void SavePng(const std::string& fileName) override {
    // Encoded in memory first, so a failed encoding leaves an existing file untouched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!plotter_.Surface().Image().save(&buffer, "PNG")) throw CommandError("Cannot encode picture " + fileName);
    SaveFile(fileName, [&](ByteSink& sink) { sink.Write(std::string_view(png.constData(), png.size())); });
  }

 private:
  SheetPlotter plotter_;
};

}  // namespace

std::unique_ptr<PictureOutput> MakePngPicture(const BuildSettings& build, const std::optional<PictureView>& view) {
  auto picture = std::make_unique<PngPicture>(build.paintBox);
  // Set before the picture is handed out, and so before a scan can draw into it. Without a view
  // the plotter keeps its own.
  if (view) picture->SetView(ViewRect{double(view->left), double(view->top), double(view->right), double(view->bottom)});
  return picture;
}

}  // namespace dwg
