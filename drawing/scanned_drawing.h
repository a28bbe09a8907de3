#pragma once

// What a window keeps of one scan: the drawing (its elements and index) and
// the plotter holding its whole-sheet picture, drawn as the records came.
// Made by a scan that may run on a thread of its own; handed to the window
// whole once the scan is over, so that the window never sees half of one.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "scanner/scan_listener.h"
#include "drawing/drawing_model.h"
#include "plotting/sheet_plotter.h"
#include "geometry/window_geometry.h"

namespace dwg {

// With room made for the file's elements (ExpectFileBytes), the picture is
// drawn on a thread of its own, behind the scan: the scan only keeps each
// element, and both cores work. The same calls in the same order as drawing
// each record as it comes, so the same pixels.
class ScannedDrawing final : public ScanOfElements {
 public:
  // The picture is drawn at `pixelRatio` device pixels per pixel of the
  // paint box (a HiDPI screen's ratio; 1 everywhere else).
  explicit ScannedDrawing(const PaintBoxPlace& paintBox, double pixelRatio = 1.0);
  ~ScannedDrawing() override;
  ScannedDrawing(const ScannedDrawing&) = delete;
  ScannedDrawing& operator=(const ScannedDrawing&) = delete;

  void ScanStarted(const std::string& fileName) override;
  void SheetDecoded(const SheetSize& sheet) override;
  void RecordEnded(const RecordExtent& extent, std::int32_t index) override { model_.RecordEnded(extent, index); }
  void ScanFinished(std::uint64_t fileBytes) override;

  // The size of the file about to be scanned, when known: room is made for
  // its elements at once.
  void ExpectFileBytes(std::uint64_t bytes) { expectedBytes_ = bytes; }

  // A cancelled scan: the drawing thread stops at once, drawing no more.
  void Abandon();

  // The picture is complete and its painter put down: the thread that
  // scanned is done with it.
  void ScanOver();

  // A file was opened and its header read: there is a sheet to show.
  bool HasSheet() const { return hasSheet_; }
  const DrawingModel& Model() const { return model_; }
  SheetPlotter& Plotter() { return *plotter_; }
  const SheetPlotter& Plotter() const { return *plotter_; }
  // A plotter for a paint box of another size, with nothing drawn yet.
  void Resize(const PaintBoxPlace& paintBox);
  // The paint box the picture is drawn for, and at what pixel ratio.
  const PaintBoxPlace& PaintBox() const { return paintBox_; }
  double PixelRatio() const { return pixelRatio_; }
  // The last scan's picture was drawn on a thread behind it.
  bool DrewBehind() const { return drewBehind_; }

 private:
  // Before an element is kept: whether the drawing thread may go on reading
  // the stores; if they would move, it is stopped and drawing goes on here.
  bool KeepDrawingBehind(std::size_t textBytes);
  void PublishElements();
  void DrawBehind();
  void StopDrawingBehind();
  void DrawElement(const DecodedElement& e, const char* texts);
  // A record's element kept, and drawn here or by the thread behind.
  void ElementDecoded(const DecodedElement& element, std::string_view text) override;

  DrawingModel model_;
  PaintBoxPlace paintBox_;
  double pixelRatio_;
  std::unique_ptr<SheetPlotter> plotter_;
  bool hasSheet_ = false;
  bool finished_ = false;
  std::uint64_t expectedBytes_ = 0;
  // The drawing thread, and how far the scan has kept elements for it.
  std::thread drawer_;
  std::mutex mutex_;
  std::condition_variable more_;
  std::size_t published_ = 0;  ///< guarded by mutex_
  bool scanDone_ = false;      ///< guarded by mutex_
  std::atomic<bool> abandoned_{false};
  bool drewBehind_ = false;
};

}  // namespace dwg
