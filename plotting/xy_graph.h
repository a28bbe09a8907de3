#pragma once

#include <QRect>

// The plotting layer: an x-y plot in world coordinates on a PlotSurface, with
// a frame, axes with ticks, labels and a dotted grid, lines cut at the frame
// and texts. One plot state, from one PlotInit to the next.

#include <QColor>
#include <QString>
#include <string_view>

#include "geometry/plot_mapping.h"
#include "plotting/plot_surface.h"

namespace dwg {

struct AxisOptions {
  QColor colour;
  QString caption;
  bool grid = true;
  double min = 0;
  double max = 0;
  double minStep = 20;  ///< ticks are never closer than this in world units
};

// The tick step: the smallest 1, 2 or 5 times a power of ten that is at least
// `minStep` world units and leaves at least `minPixels` between ticks.
double ChooseTickStep(double range, int pixels, double minStep, int minPixels);

class XyGraph {
 public:
  // Fills the surface: a one-pixel ring in the border colour, the rest in the
  // background colour. Pen 1 pixel, axis font; plotting disabled. (Plots are
  // always drawn at scale 1: world units come from the axes alone.)
  void PlotInit(PlotSurface& surface, const QColor& background, const QColor& border);
  // Area in per cent of the surface, margins in pixels. With `unclipped`
  // false, lines are cut at the frame and texts tested against it.
  void PlotSetArea(int x1, int x2, int y1, int y2, int leftMargin, int rightMargin, int topMargin,
                   int bottomMargin, bool unclipped);
  // Along the frame's bottom; nothing (and x not ready) when the frame is not
  // valid or min >= max.
  void PlotXAxis(const AxisOptions& axis);
  // Along the frame's left edge; enables plotting. Nothing when the x axis is
  // not ready or min >= max.
  void PlotYAxis(const AxisOptions& axis);
  void PlotMoveTo(float x, float y);
  void PlotLineTo(float x, float y);
  // Lines split at "|", the first cell's top-left 3 pixels right of the
  // anchor, each next line h0 lower; drawn whole, only when the anchor lies on
  // the surface and in the frame.
  // Lines split at '|' stand `lineStep` pixels apart; 0 is the axis font's
  // height, as every whole-sheet picture has always had them.
  // `text` is Latin-1 bytes.
  void PlotText(const QColor& colour, std::string_view text, float x, float y, int lineStep = 0);
  // The pixels a text drawn so covers, in the surface's font: the geometry
  // that drawing and picking share.
  QRect TextBox(std::string_view text, float x, float y, int lineStep = 0) const;

  const PlotFrame& Frame() const { return frame_; }
  // Height of the digit "0" in the axis font: the line pitch of texts.
  int AxisTextHeight() const { return h0_; }

 private:
  void DrawDottedLine(PixelPoint from, PixelPoint to);
  void DrawLabel(const QString& text, int x, int y, Qt::Alignment alignment);
  QPainter& Painter() { return surface_->Painter(); }

  PlotSurface* surface_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  QColor background_;
  PlotFrame frame_;
  bool frameValid_ = false;
  bool clipped_ = true;
  bool xReady_ = false;
  double xmin_ = 0, xmax_ = 0;
  bool enabled_ = false;
  WorldToPixel map_;
  PixelPoint last_;
  int h0_ = 0;
};

}  // namespace dwg
