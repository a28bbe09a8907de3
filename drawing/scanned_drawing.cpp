#include "drawing/scanned_drawing.h"

#include <system_error>

#include "drawing/drawing_plot.h"

namespace dwg {

ScannedDrawing::ScannedDrawing(const PaintBoxPlace& paintBox, double pixelRatio)
    : paintBox_(paintBox), pixelRatio_(pixelRatio), plotter_(std::make_unique<SheetPlotter>(paintBox, pixelRatio)) {}

ScannedDrawing::~ScannedDrawing() { StopDrawingBehind(); }

void ScannedDrawing::Resize(const PaintBoxPlace& paintBox) {
  paintBox_ = paintBox;
  plotter_ = std::make_unique<SheetPlotter>(paintBox, pixelRatio_);
  if (!hasSheet_) return;
  // Texts are as large as the frame makes them: their boxes in the index
  // (drawing and picking) follow the new size.
  plotter_->SheetDecoded(model_.Sheet());
  const PlotFrame& frame = plotter_->Graph().Frame();
  const SheetSize& sheet = model_.Sheet();
  model_.Rescale(frame.Valid() && sheet.x > 0 ? double(sheet.x) / frame.Width() : 1.0,
                 frame.Valid() && sheet.y > 0 ? double(sheet.y) / frame.Height() : 1.0,
                 plotter_->Graph().AxisTextHeight());
}

void ScannedDrawing::ScanStarted(const std::string& fileName) {
  StopDrawingBehind();
  abandoned_ = false;
  drewBehind_ = false;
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
  if (model_.Store().ElementRoom() > 0) {
    plotter_->Surface().Release();  // the drawing thread takes up its own painter
    published_ = 0;
    scanDone_ = false;
    try {
      drawer_ = std::thread([this] { DrawBehind(); });
      drewBehind_ = true;
    } catch (const std::system_error&) {
      // No thread to be had: drawn here, record by record.
    }
  }
}

bool ScannedDrawing::KeepDrawingBehind(std::size_t textBytes) {
  if (!drawer_.joinable()) return false;
  if (model_.Store().ElementRoom() > 0 && model_.Store().TextRoom() >= textBytes) return true;
  StopDrawingBehind();  // what was kept is drawn; the rest is drawn here
  return false;
}

void ScannedDrawing::PublishElements() {
  // Told in batches: a lock per element would cost more than it draws.
  const std::size_t kept = model_.Elements().size();
  if (kept % 1024 != 0) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    published_ = kept;
  }
  more_.notify_one();
}

void ScannedDrawing::DrawBehind() {
  const DecodedElement* elements = model_.Store().ElementData();
  const char* texts = model_.Store().TextData();
  std::size_t drawn = 0;
  for (;;) {
    std::size_t until;
    bool done;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      more_.wait(lock, [&] { return published_ > drawn || scanDone_; });
      until = published_;
      done = scanDone_;
    }
    for (; drawn < until && !abandoned_.load(std::memory_order_relaxed); ++drawn) DrawElement(elements[drawn], texts);
    if ((done && drawn == until) || abandoned_) break;
  }
  plotter_->Surface().Release();
}

void ScannedDrawing::Abandon() {
  abandoned_ = true;
  StopDrawingBehind();
  plotter_->Surface().Release();
}

void ScannedDrawing::StopDrawingBehind() {
  if (!drawer_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    published_ = model_.Elements().size();
    scanDone_ = true;
  }
  more_.notify_one();
  drawer_.join();
}

void ScannedDrawing::DrawElement(const DecodedElement& e, const char* texts) {
  // The texts' bytes as far as the scan had published them (the store may not be read whole meanwhile).
  PlotDecoded(*plotter_, e,
              e.kind == ElementKind::Text ? std::string_view(texts + e.text.Begin(), e.text.Length()) : std::string_view());
}

void ScannedDrawing::ElementDecoded(const DecodedElement& element, std::string_view text) {
  const bool behind = KeepDrawingBehind(text.size());
  model_.Add(element, text);
  if (behind) PublishElements();
  else PlotDecoded(*plotter_, element, text);
}

void ScannedDrawing::ScanFinished(std::uint64_t fileBytes) {
  // The index is built while the last elements are drawn: it only reads them.
  model_.ScanFinished(fileBytes);
  StopDrawingBehind();
  finished_ = true;
}

void ScannedDrawing::ScanOver() {
  // A scan cut short by a read error still shows, and picks, what it read.
  StopDrawingBehind();
  if (!finished_) ScanFinished(0);
  plotter_->Surface().Release();
}

}  // namespace dwg
