#include "app/png_picture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <cstdlib>

#include "app/file_save.h"
#include "scanner/command_error.h"
#include "view/sheet_plotter.h"

namespace dwg {
namespace {

class PngPicture final : public PictureOutput {
 public:
  explicit PngPicture(const PaintBoxPlace& place) : plotter_(place) {}

  ScanListener& Listener() override { return plotter_; }

  void SavePng(const std::string& fileName) override {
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

std::unique_ptr<PictureOutput> MakePngPicture(const BuildSettings& build) {
  EnsureHeadlessGui();
  return std::make_unique<PngPicture>(build.paintBox);
}

void EnsureHeadlessGui() {
  if (QGuiApplication::instance()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "dwg2pads";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

}  // namespace dwg
