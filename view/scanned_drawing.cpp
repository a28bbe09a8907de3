#include "view/scanned_drawing.h"

namespace dwg {

ScannedDrawing::ScannedDrawing(const PaintBoxPlace& paintBox, double pixelRatio)
    : pixelRatio_(pixelRatio), plotter_(std::make_unique<SheetPlotter>(paintBox, pixelRatio)) {}

void ScannedDrawing::Resize(const PaintBoxPlace& paintBox) {
  plotter_ = std::make_unique<SheetPlotter>(paintBox, pixelRatio_);
}

void ScannedDrawing::ScanStarted(const std::string& fileName) {
  model_.ScanStarted(fileName);
  if (expectedBytes_) model_.Reserve(expectedBytes_);
  plotter_->SetView(std::nullopt);  // every scan draws the whole sheet
  hasSheet_ = false;
  finished_ = false;
}

void ScannedDrawing::SheetDecoded(const SheetSize& sheet) {
  hasSheet_ = true;
  model_.SheetDecoded(sheet);
  plotter_->SheetDecoded(sheet);
  // A text's cell is 2 x TextHeight pixels at the whole sheet: its size in drawing units.
  const PlotFrame& frame = plotter_->Graph().Frame();
  model_.SetTextScale(frame.Valid() && sheet.x > 0 ? double(sheet.x) / frame.Width() : 1.0,
                      frame.Valid() && sheet.y > 0 ? double(sheet.y) / frame.Height() : 1.0,
                      plotter_->Graph().AxisTextHeight());
}

void ScannedDrawing::LineDecoded(const LineRecord& record, std::int32_t index) {
  model_.LineDecoded(record, index);
  plotter_->LineDecoded(record, index);
}

void ScannedDrawing::ComponentDecoded(const ComponentRecord& record, std::int32_t index) {
  model_.ComponentDecoded(record, index);
  plotter_->ComponentDecoded(record, index);
}

void ScannedDrawing::TextDecoded(const TextRecord& record, std::int32_t index) {
  model_.TextDecoded(record, index);
  plotter_->TextDecoded(record, index);
}

void ScannedDrawing::ScanFinished(std::uint64_t fileBytes) {
  model_.ScanFinished(fileBytes);
  finished_ = true;
}

void ScannedDrawing::ScanOver() {
  // A scan cut short by a read error still shows, and picks, what it read.
  if (!finished_) ScanFinished(0);
  plotter_->Surface().Release();
}

}  // namespace dwg
