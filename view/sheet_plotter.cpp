#include "view/sheet_plotter.h"

#include "view/fonts.h"

namespace dwg {
namespace {

const QColor kBackground = Qt::black;
const QColor kBorder(255, 255, 0);
const QColor kWhite(255, 255, 255);
constexpr int kMargin = 2;        // left and top
constexpr int kAxisBand = 98;     // right and bottom: room for the x labels and caption
constexpr int kLinePenWidth = 2;
constexpr int kOutlinePenWidth = 1;

}  // namespace

SheetPlotter::SheetPlotter(const PaintBoxPlace& place) : place_(place), surface_(place.width, place.height) {}

void SheetPlotter::PrepareSheetPlot(std::int32_t sheetSizeX, std::int32_t sheetSizeY) {
  sheetSizeY_ = sheetSizeY;
  graph_.PlotInit(surface_, kBackground, kBorder);  // back to the axis font
  textCellHeight_ = 0;
  // The paint box's edges in its window, taken as per cent of the surface:
  // limited to 100, they give the frame the picture has always had.
  graph_.PlotSetArea(place_.left, place_.left + place_.width, place_.top, place_.top + place_.height, kMargin,
                     kAxisBand, kMargin, kAxisBand, false);
  graph_.PlotXAxis({.colour = kWhite, .caption = QStringLiteral("x axis"), .grid = true, .min = 0,
                    .max = static_cast<double>(sheetSizeX), .minStep = 20});
  graph_.PlotYAxis({.colour = kWhite, .caption = QStringLiteral("y axis"), .grid = true, .min = 0,
                    .max = static_cast<double>(sheetSizeY), .minStep = 20});
  surface_.SetPenWidth(kLinePenWidth);
}

void SheetPlotter::PlotLineRecord(const LineRecord& r) {
  surface_.SetPenWidth(kLinePenWidth);
  graph_.PlotMoveTo(WorldX(r.X), WorldY(r.Y));
  graph_.PlotLineTo(WorldX(r.X + r.DeltaX), WorldY(r.Y + r.DeltaY));
}

void SheetPlotter::PlotComponentRecord(const ComponentRecord& r) {
  surface_.SetPenWidth(kOutlinePenWidth);
  const float left = WorldX(r.X), right = WorldX(r.X + r.Width);
  const float top = WorldY(r.Y), bottom = WorldY(r.Y + r.Height);
  graph_.PlotMoveTo(left, top);
  graph_.PlotLineTo(right, top);
  graph_.PlotLineTo(right, bottom);
  graph_.PlotLineTo(left, bottom);
  graph_.PlotLineTo(left, top);
}

void SheetPlotter::PlotTextRecord(const TextRecord& r) {
  const int cellHeight = 2 * r.TextHeight * PlotScale;
  if (cellHeight != textCellHeight_) {  // setting a font costs far more than comparing its size
    surface_.SetFont(TextFont(cellHeight));
    textCellHeight_ = cellHeight;
  }
  graph_.PlotText(kWhite, QString::fromLatin1(r.Text.data(), static_cast<qsizetype>(r.Text.size())), WorldX(r.X),
                  WorldY(r.Y));
}

}  // namespace dwg
