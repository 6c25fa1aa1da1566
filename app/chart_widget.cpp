/*
 * Paints a price chart and turns mouse, wheel and key input into calls on model_, which holds the
 * data, pane rectangles, scales, visible range and crosshair. PaintChart fills the background,
 * then draws the frame, then either the intraday lines or the candles with their indicator panes,
 * and last the crosshair. The painters read their geometry from the model, so Relayout must have
 * run for the size being painted. Input handlers note the old crosshair, change the model and
 * mostly end in Changed, which signals a moved crosshair and asks for a repaint. The widget itself
 * keeps the drag start, the mouse height and the hollow-candle choice.
 */
#include "app/chart_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace vavazav::app {
namespace {

const QColor kBackground(255, 255, 255);
const QColor kGrid(232, 232, 232);
const QColor kAxis(150, 150, 150);
const QColor kText(60, 60, 60);
const QColor kUp(220, 36, 36);
const QColor kDown(0, 150, 70);
const QColor kFlat(110, 110, 110);
const QColor kPriceLine(30, 80, 200);
const QColor kAverageLine(235, 150, 0);
const QColor kCrosshair(90, 90, 90);
const QColor kMaColors[] = {QColor(240, 150, 0), QColor(200, 0, 200), QColor(0, 140, 220),
                            QColor(90, 160, 0),  QColor(120, 80, 40), QColor(0, 0, 0)};
// An indicator's lines in order (DIF DEA, K D J, RSI6 RSI12 RSI24, BOLL UB LB).
const QColor kLineColors[] = {QColor(40, 40, 40), QColor(240, 150, 0), QColor(200, 0, 200)};
const QColor kBollColors[] = {QColor(60, 60, 60), QColor(0, 160, 170), QColor(150, 90, 200)};
const QColor kGuide(170, 170, 170);
// Side of the marker square in pixels; the marker's font size and its tooltip area follow from it.
constexpr double kMarkerSize = 14;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QRectF R(const view::ChartRect& r) { return {r.x, r.y, r.w, r.h}; }

// Maps a sign to a colour. The painters keep their batches under index direction + 1, so they pass
// d - 1 here to get the sign back.
QColor DirectionColor(int direction) {
  return direction > 0 ? kUp : (direction < 0 ? kDown : kFlat);
}

// Wraps round the six colours, so k = 6 is drawn like k = 0.
QColor MaColor(size_t k) { return kMaColors[k % (sizeof kMaColors / sizeof kMaColors[0])]; }

QColor LineColor(size_t k) { return kLineColors[k % (sizeof kLineColors / sizeof kLineColors[0])]; }

// The colour of overlay line k: the MAs', then BOLL's three.
QColor OverlayColor(const view::ChartIndicators& list, size_t k) {
  // The comparison comes first because k is unsigned and must not be taken below zero. With five
  // averages, k = 4 is the last average and k = 5 gives (5 - 5) % 3 = 0, the first BOLL colour.
  return k < list.MaCount() ? MaColor(k) : kBollColors[(k - list.MaCount()) % 3];
}

// A line over the visible bars, broken where it has no value; smooth while the points lie apart,
// aliased when dense (many times faster and alike to the eye).
void DrawLine(QPainter& p, const view::ChartModel& model, const std::vector<double>& values,
              const view::ChartScale& scale, const view::ChartRect& pane, const QColor& colour) {
  // values is indexed by bar, so a series shorter than the bars ends the line early instead of
  // being read past its end.
  const int first = model.First(),
            last = std::min(model.LastVisible(), static_cast<int>(values.size()));
  // Three ways of drawing by density. In a pane 800 pixels wide, fewer than 400 bars give a smooth
  // polyline, 400 to 1600 an aliased polyline, and more than 1600 the column strokes.
  const bool smooth = (last - first) * 2 < pane.w;
  const bool dense = last - first > 2 * pane.w;
  p.setRenderHint(QPainter::Antialiasing, smooth);
  // A cosmetic one-pixel pen: the raster engine's fast path, smooth or not (a wider pen takes
  // the general stroker, some fifteen times slower).
  QPen pen(colour, 1);
  pen.setCosmetic(true);
  p.setPen(pen);
  QPolygonF line;
  // last can lie before first when the series ends left of the visible range; the max keeps the
  // reserved size from going negative.
  line.reserve(std::max(0, dense ? 0 : last - first));
  // Dense: per pixel column one vertical stroke over its points and one from the column before;
  // whole pixels, drawn as separate lines (the stroker's quickest case).
  QVector<QLine> strokes;
  QVector<QRect> spans;  // the vertical strokes, filled as rectangles (no per-pixel stroking)
  if (dense) {
    strokes.reserve(static_cast<int>(pane.w) + 2);
    spans.reserve(static_cast<int>(pane.w) + 2);
  }
  // The lowest int stands for "no column open"; close_column tests for it and puts it back.
  int column = std::numeric_limits<int>::min();
  // Screen y grows downwards, so c_low is the largest y in the column and c_high the smallest.
  // c_last is the y of the latest point, from which the stroke to the next column starts.
  int c_low = 0, c_high = 0, c_last = 0;
  bool joined = false;  // the column continues the one before
  // Turns the open column into a rectangle one pixel wide with both ends included: points from y =
  // 40 to 43 give height 4, and a single point gives height 1.
  auto close_column = [&] {
    if (column == std::numeric_limits<int>::min()) return;
    spans.push_back(QRect(column, c_high, 1, c_low - c_high + 1));
    column = std::numeric_limits<int>::min();
  };
  // Ends a run at a gap or at the end of the data. Clearing joined keeps a stroke from being drawn
  // across the gap. A polyline needs two points, so a lone point between gaps leaves no mark
  // there, while in dense mode it still fills one pixel.
  auto flush = [&] {
    close_column();
    joined = false;
    if (line.size() > 1) p.drawPolyline(line);
    line.clear();
  };
  for (int i = first; i < last; ++i) {
    const double v = values[static_cast<size_t>(i)];
    if (std::isnan(v)) {
      flush();
      continue;
    }
    if (!dense) {
      line.push_back(QPointF(model.BarX(i), scale.Y(v, pane)));
      continue;
    }
    // Cutting off the fraction sends bars that share a pixel to the same column, where they merge
    // into one span.
    const int x = static_cast<int>(model.BarX(i));
    const int y = static_cast<int>(std::lround(scale.Y(v, pane)));
    if (x != column) {
      // The old column and its last y are copied first, because close_column resets column before
      // the joining stroke is made.
      const int before = column, before_y = c_last;
      close_column();
      if (joined) strokes.push_back(QLine(before, before_y, x, y));
      column = x;
      c_low = c_high = y;
      joined = true;
    }
    c_low = std::max(c_low, y);
    c_high = std::min(c_high, y);
    c_last = y;
  }
  // The last run has no gap after it to end it, so it is closed here.
  flush();
  if (!strokes.isEmpty()) p.drawLines(strokes);
  if (!spans.isEmpty()) {
    // Without a pen the rectangles cover just their own pixels; an outline would make them one
    // pixel wider and taller. The brush is cleared afterwards so that later outlines stay
    // unfilled.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRects(spans);
    p.setBrush(Qt::NoBrush);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
}

// "name value" texts in the line colours from x on, as far as `right`; returns the x after them.
double DrawValues(QPainter& p, double x, double baseline, double right,
                  const std::vector<view::LineValue>& values,
                  const std::function<QColor(size_t)>& colour) {
  const QFontMetrics fm = p.fontMetrics();
  for (const view::LineValue& v : values) {
    const QString t = Q(v.name + " " + v.value);
    const double w = fm.horizontalAdvance(t);
    // Stops at the first text that would cross the right edge, so none is cut in half: at x = 100
    // a text 60 wide does not fit before right = 150. Shorter texts after it are not tried.
    if (x + w > right) break;
    // The colour follows the line's own number, not its place in the list, so it still matches
    // when some line has no entry.
    p.setPen(colour(v.line));
    p.drawText(QPointF(x, baseline), t);
    x += w + 12;
  }
  return x;
}

// The box of a "除" marker: at the foot of the price pane, centred on its bar.
QRectF MarkerBox(const view::ChartModel& model, const view::MarkerPos& m) {
  const view::ChartRect& pane = model.PricePane();
  // PaintBars draws this box and event() tests the pointer against it, so square and tooltip stay
  // together. With the pane's bottom at 300 the box runs from 285 to 299, clear of the frame line.
  return {m.x - kMarkerSize / 2, pane.Bottom() - kMarkerSize - 1, kMarkerSize, kMarkerSize};
}

}  // namespace

// The model measures text through the callback, in this widget's font. The callback captures this,
// which holds because model_ is a member and ends with the widget.
ChartWidget::ChartWidget(QWidget* parent)
    : QWidget(parent),
      model_(
          [this](std::string_view s) { return fontMetrics().horizontalAdvance(Q(std::string(s))); },
          fontMetrics().height()) {
  // Keyboard focus by click or Tab is needed for keyPressEvent to be called.
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events come only while a button is held, and the crosshair would not
  // follow a free pointer.
  setMouseTracking(true);
  // Tells Qt not to erase the background before painting, so PaintChart has to cover the whole
  // area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
}

void ChartWidget::SetData(view::ChartData data) {
  // The data goes in before Relayout, so the model receives the size with the new bars already in
  // place.
  model_.SetData(std::move(data));
  Relayout(size());
  update();
}

void ChartWidget::UpdateData(view::ChartData data) {
  model_.UpdateData(std::move(data));
  Relayout(size());
  update();
}

void ChartWidget::SetMaPeriods(std::vector<int> periods) {
  model_.SetMaPeriods(std::move(periods));
  update();
}

void ChartWidget::SetHollowUpCandles(bool hollow) {
  // Only a repaint is needed: PaintBars looks at the flag for rising candles whose body is at
  // least 3 pixels wide.
  hollow_up_ = hollow;
  update();
}

void ChartWidget::Relayout(QSize size) { model_.SetSize(size.width(), size.height()); }

// Paints the chart into an image of any size by lending it the live model: the layout is switched
// to the image's size and back again. Scroll position and crosshair are not reset, so a shown
// crosshair is in the picture too.
QImage ChartWidget::Render(QSize size) {
  // A new QImage has undefined pixels; PaintChart's background fill gives them their first value.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  Relayout(size);
  {
    // The painter ends with this block, so it no longer holds the image when that is returned.
    QPainter p(&image);
    // A painter on an image does not start with the widget's font, and the model's text widths
    // were measured in that font.
    p.setFont(font());
    PaintChart(p);
  }
  // Back to the on-screen layout; otherwise the next paintEvent and the hit tests would work with
  // the image's panes.
  Relayout(this->size());
  return image;
}

void ChartWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintChart(p);
}

// No update() is needed, since Qt repaints a visible widget after it is resized.
void ChartWidget::resizeEvent(QResizeEvent*) { Relayout(size()); }

void ChartWidget::PaintChart(QPainter& p) {
  // The size comes from the paint device because Render paints on an image that may differ from
  // the widget in size.
  const QRectF all(0, 0, p.device()->width(), p.device()->height());
  p.fillRect(all, kBackground);
  // The text also stands in when the price pane is under 4 pixels wide or high, so the painters
  // below are not run on a collapsed pane.
  if (model_.Empty() || model_.PricePane().w < 4 || model_.PricePane().h < 4) {
    p.setPen(kText);
    p.drawText(all, Qt::AlignCenter, Q(view::ChartModel::kNoData));
    return;
  }
  PaintFrame(p);
  if (model_.Intraday()) {
    PaintIntraday(p);
  } else {
    PaintBars(p);
  }
  // Last, so that the crosshair's tags and the info box lie over the chart.
  PaintCrosshair(p);
}

void ChartWidget::PaintFrame(QPainter& p) {
  const view::ChartRect& price = model_.PricePane();
  const view::ChartRect& volume = model_.VolumePane();
  const view::ChartScale& ps = model_.PriceScale();
  const view::ChartScale& vs = model_.VolumeScale();
  const QFontMetrics fm = p.fontMetrics();
  const double half = fm.height() / 2.0;

  p.setPen(kGrid);
  for (double t : ps.ticks) {
    // Rounding and adding a half puts the line on a pixel centre: 99.7 becomes 100.5, which is row
    // 100 alone rather than a blur over two rows.
    const double y = std::round(ps.Y(t, price)) + 0.5;
    p.drawLine(QLineF(price.x, y, price.Right(), y));
  }
  for (double t : vs.ticks) {
    if (t <= 0) continue;
    const double y = std::round(vs.Y(t, volume)) + 0.5;
    p.drawLine(QLineF(volume.x, y, volume.Right(), y));
  }
  // Vertical grid at the time labels.
  const std::vector<view::ChartRect>& subs = model_.IndicatorPanes();
  const auto& panes = model_.Indicators().Panes();
  // Rectangles and indicator contents come in two lists, so both lengths are checked and an entry
  // without its partner is left out.
  for (size_t k = 0; k < subs.size() && k < panes.size(); ++k) {
    for (double t : panes[k].scale.ticks) {
      const double y = std::round(panes[k].scale.Y(t, subs[k])) + 0.5;
      p.drawLine(QLineF(subs[k].x, y, subs[k].Right(), y));
    }
  }
  const std::vector<view::AxisLabel> labels = model_.TimeLabels();
  for (const view::AxisLabel& l : labels) {
    const double x = std::round(l.anchor) + 0.5;
    p.drawLine(QLineF(x, price.y, x, price.Bottom()));
    p.drawLine(QLineF(x, volume.y, x, volume.Bottom()));
    for (const view::ChartRect& r : subs) p.drawLine(QLineF(x, r.y, x, r.Bottom()));
  }

  p.setPen(kAxis);
  p.setBrush(Qt::NoBrush);
  // An outline reaches one pixel beyond the rectangle's size, hence the -1. A pane from x = 50
  // with width 600 is outlined from 50.5 to 649.5, which are its own first and last columns.
  p.drawRect(R(price).adjusted(0, 0, -1, -1).translated(0.5, 0.5));
  p.drawRect(R(volume).adjusted(0, 0, -1, -1).translated(0.5, 0.5));
  for (const view::ChartRect& r : subs)
    p.drawRect(R(r).adjusted(0, 0, -1, -1).translated(0.5, 0.5));

  // Value labels: prices left of the pane (and % on the right in the intraday chart).
  const double label_right = price.x - 5;
  for (double t : ps.ticks) {
    const double y = ps.Y(t, price);
    // Drops a label that would stick out of the pane by more than 2 pixels and run into its
    // neighbour's. With text 16 high, y must be at least 6 below the pane's top.
    if (y - half < price.y - 2 || y + half > price.Bottom() + 2) continue;
    const QString text = Q(view::FixedText(t, ps.decimals));
    QColor c = kText;
    if (model_.Intraday()) {
      const double pct = model_.PercentOf(t);
      // The small tolerance keeps a rounding residue at the reference price from being coloured as
      // a rise or fall. The price label on the left takes the same colour.
      c = pct > 1e-9 ? kUp : (pct < -1e-9 ? kDown : kText);
      p.setPen(c);
      const QString pt = Q(view::FixedText(pct, 2) + "%");
      p.drawText(QRectF(price.Right() + 5, y - half, 200, fm.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, pt);
    }
    p.setPen(c);
    p.drawText(QRectF(0, y - half, label_right, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               text);
  }
  p.setPen(kText);
  for (double t : vs.ticks) {
    if (t <= 0) continue;
    const double y = vs.Y(t, volume);
    if (y - half < volume.y - 2) continue;
    p.drawText(QRectF(0, y - half, label_right, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               Q(model_.VolumeLabel(t)));
  }
  for (size_t k = 0; k < subs.size() && k < panes.size(); ++k) {
    const view::ChartScale& sc = panes[k].scale;
    for (double t : sc.ticks) {
      const double y = sc.Y(t, subs[k]);
      if (y - half < subs[k].y - 2 || y + half > subs[k].Bottom() + 2) continue;
      p.drawText(QRectF(0, y - half, label_right, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                 Q(view::FixedText(t, sc.decimals)));
    }
  }
  // Time labels.
  const view::ChartRect& strip = model_.TimeStrip();
  for (const view::AxisLabel& l : labels) {
    // l.x is where the text begins, while l.anchor placed the grid line, so a label can be moved
    // aside without moving its line. The 2 extra pixels keep the last glyph from being clipped.
    p.drawText(QRectF(l.x, strip.y + 3, fm.horizontalAdvance(Q(l.text)) + 2, fm.height()),
               Qt::AlignLeft | Qt::AlignTop, Q(l.text));
  }
}

void ChartWidget::PaintBars(QPainter& p) {
  const view::ChartRect& price = model_.PricePane();
  const view::ChartRect& volume = model_.VolumePane();
  const view::ChartScale& ps = model_.PriceScale();
  const view::ChartScale& vs = model_.VolumeScale();
  const std::vector<view::ChartBar>& bars = model_.Data().bars;
  const int first = model_.First(), last = model_.LastVisible();
  const double body = model_.BodyWidth();
  // Below 3 pixels there is no room for a body, so a bar becomes one stroke from high to low.
  const bool thin = body < 3;
  const std::vector<view::VolumeColumn> columns = model_.VolumeColumns();

  // Batched by colour: one call per kind of stroke keeps 6,400 bars cheap.
  QVector<QLineF> wick[3];
  QVector<QRectF> fill[3];
  QVector<QRectF> outline[3];
  QVector<QRectF> vol[3];
  for (const view::VolumeColumn& c : columns) {
    const double y = vs.Y(c.volume, volume);
    // Direction -1, 0 or 1 becomes index 0, 1 or 2. When the model supplies these one-pixel
    // columns, they replace the volume of the single bars in the loop below.
    if (c.volume > 0) vol[c.direction + 1].push_back(QRectF(c.x, y, 1, volume.Bottom() - y));
  }
  for (int i = first; i < last; ++i) {
    const view::ChartBar& b = bars[static_cast<size_t>(i)];
    const int d = model_.Direction(i) + 1;
    const double x = model_.BarX(i);
    const double xs = thin ? std::round(x) + 0.5 : model_.BodyLeft(i);
    // Volume is handled before the price check, so a bar with unusable prices still shows its
    // volume. NaN and infinite volumes are dropped.
    if (columns.empty() && std::isfinite(b.volume) && b.volume > 0) {
      const double y = vs.Y(b.volume, volume);
      vol[d].push_back(QRectF(thin ? std::round(x) : xs, y, thin ? 1 : body, volume.Bottom() - y));
    }
    if (!view::ValidPrices(b)) continue;
    const double yh = ps.Y(b.high, price), yl = ps.Y(b.low, price);
    const double yo = ps.Y(b.open, price), yc = ps.Y(b.close, price);
    const double cx = std::round(x) + 0.5;
    if (thin) {
      // At least one pixel long, so a bar whose high equals its low stays visible.
      wick[d].push_back(QLineF(cx, yh, cx, std::max(yl, yh + 1)));
      continue;
    }
    const double top = std::min(yo, yc), bottom = std::max(yo, yc);
    // The wick is drawn in two parts that stop at the body, so that a hollow body stays empty.
    wick[d].push_back(QLineF(cx, yh, cx, top));
    wick[d].push_back(QLineF(cx, bottom, cx, yl));
    // Rounded to whole pixels and at least 1 high: with open and close both at y = 100.2 the
    // difference is 0, and the bar still gets a flat line.
    const QRectF r(xs, std::round(top), body, std::max(1.0, std::round(bottom) - std::round(top)));
    if (hollow_up_ && d == 2) {
      // Moved in by half a pixel, so the outline covers the same pixels as the edge of a filled
      // body.
      outline[d].push_back(r.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
      fill[d].push_back(r);
    }
  }
  p.save();
  // Keeps candles and overlay lines inside the pane when their values go beyond the scale.
  p.setClipRect(R(price));
  for (int d = 0; d < 3; ++d) {
    const QColor c = DirectionColor(d - 1);
    p.setPen(QPen(c, 1));
    p.drawLines(wick[d]);
    for (const QRectF& r : fill[d]) p.fillRect(r, c);
    p.setBrush(Qt::NoBrush);
    p.drawRects(outline[d]);
  }
  const view::ChartIndicators& list = model_.Indicators();
  const auto& overlays = list.Overlays();
  // After the candles, so that the lines lie on top of them.
  for (size_t k = 0; k < overlays.size(); ++k)
    DrawLine(p, model_, overlays[k].values, ps, price, OverlayColor(list, k));
  p.restore();

  p.save();
  p.setClipRect(R(volume));
  for (int d = 0; d < 3; ++d) {
    const QColor c = DirectionColor(d - 1);
    for (const QRectF& r : vol[d]) p.fillRect(r, c);
  }
  p.restore();

  PaintIndicatorPanes(p);

  // Ex-rights markers.
  p.setPen(QPen(kUp, 1));
  QFont small = p.font();
  // 11 pixels in a box of 14. The smaller font is set between save and restore, so the title below
  // is measured and drawn in the normal one.
  small.setPixelSize(static_cast<int>(kMarkerSize) - 3);
  p.save();
  p.setFont(small);
  for (const view::MarkerPos& m : model_.VisibleMarkers()) {
    const QRectF box = MarkerBox(model_, m);
    p.fillRect(box, QColor(255, 240, 200));
    p.drawRect(box);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("除"));
  }
  p.restore();

  // Title and the lines over the candles at the crosshair's bar (or the newest visible one).
  const int at = model_.ShownBar();
  double x = price.x;
  const QFontMetrics fm = p.fontMetrics();
  const double baseline = 3 + fm.ascent();
  if (!model_.Data().title.empty()) {
    const QString t = Q(model_.Data().title);
    p.setPen(kText);
    p.drawText(QPointF(x, baseline), t);
    x += fm.horizontalAdvance(t) + 12;
  }
  if (at >= 0) {
    DrawValues(p, x, baseline, price.Right(), list.OverlayValues(at, model_.Data().price_decimals),
               [&](size_t k) { return OverlayColor(list, k); });
  }
}

void ChartWidget::PaintIndicatorPanes(QPainter& p) {
  const view::ChartIndicators& list = model_.Indicators();
  const std::vector<view::ChartRect>& rects = model_.IndicatorPanes();
  const QFontMetrics fm = p.fontMetrics();
  const int at = model_.ShownBar();
  for (size_t k = 0; k < rects.size() && k < list.Panes().size(); ++k) {
    const view::IndicatorPane& pane = list.Panes()[k];
    const view::ChartRect& r = rects[k];
    p.save();
    p.setClipRect(R(r));
    for (double g : pane.guides) {
      const double y = std::round(pane.scale.Y(g, r)) + 0.5;
      p.setPen(QPen(kGuide, 1, Qt::DotLine));
      p.drawLine(QLineF(r.x, y, r.Right(), y));
    }
    size_t lines = pane.lines.size();
    if (pane.histogram && lines > 0) {
      // The last line as bars from 0: red above, green below.
      --lines;
      // The histogram is left out of the count above: of three lines, two go to DrawLine and the
      // third becomes bars. Its values are indexed directly, so there must be one for each bar up
      // to LastVisible().
      const std::vector<double>& v = pane.lines.back().values;
      const double y0 = pane.scale.Y(0, r);
      QVector<QLineF> up, down;
      for (int i = model_.First(); i < model_.LastVisible(); ++i) {
        // A bar without a value leaves a gap.
        const double value = v[static_cast<size_t>(i)];
        if (std::isnan(value)) continue;
        const double x = std::round(model_.BarX(i)) + 0.5;
        (value >= 0 ? up : down).push_back(QLineF(x, y0, x, pane.scale.Y(value, r)));
      }
      p.setPen(QPen(kUp, 1));
      p.drawLines(up);
      p.setPen(QPen(kDown, 1));
      p.drawLines(down);
    }
    for (size_t l = 0; l < lines; ++l)
      DrawLine(p, model_, pane.lines[l].values, pane.scale, r, LineColor(l));
    // The caption and the values of the shown bar, inside the pane's top.
    const QString caption = Q(list.Caption(pane.indicator));
    const double baseline = r.y + 2 + fm.ascent();
    p.setPen(kText);
    p.drawText(QPointF(r.x + 4, baseline), caption);
    DrawValues(p, r.x + 4 + fm.horizontalAdvance(caption) + 12, baseline, r.Right(),
               list.PaneValues(k, at), [&](size_t l) {
                 // The histogram's number takes the colour of its bar instead of a line colour. at
                 // is tested because it can be negative, which must not be used as an index.
                 if (pane.histogram && l + 1 == pane.lines.size()) {
                   const double v = at >= 0 ? pane.lines[l].values[static_cast<size_t>(at)] : 0;
                   return v >= 0 ? kUp : kDown;
                 }
                 return LineColor(l);
               });
    p.restore();
  }
}

void ChartWidget::PaintIntraday(QPainter& p) {
  const view::ChartRect& price = model_.PricePane();
  const view::ChartRect& volume = model_.VolumePane();
  const view::ChartScale& ps = model_.PriceScale();
  const view::ChartScale& vs = model_.VolumeScale();
  const view::ChartData& data = model_.Data();

  const view::IntradayModel& axis = model_.IntradayAxis();
  const int days = axis.Days(), day_minutes = axis.DayMinutes();
  // Pixels per trading minute; the max avoids dividing by zero when there are no sessions. With
  // 240 minutes on 720 pixels it is 3, so a session starting at minute 120 begins 360 pixels from
  // the left.
  const double per_minute = price.w / std::max(1, model_.SessionMinutes());
  // Session junctions dashed, day boundaries solid.
  for (int day = 0; day < days; ++day) {
    for (size_t i = 0; i < model_.SessionStarts().size(); ++i) {
      if (day == 0 && i == 0) continue;
      const double x =
          std::round(price.x + (day * day_minutes + model_.SessionStarts()[i]) * per_minute) + 0.5;
      p.setPen(QPen(kAxis, 1, i == 0 ? Qt::SolidLine : Qt::DashLine));
      p.drawLine(QLineF(x, price.y, x, price.Bottom()));
      p.drawLine(QLineF(x, volume.y, x, volume.Bottom()));
    }
  }
  p.save();
  p.setClipRect(R(price));
  // Each day's previous close across that day, and the limit prices that lie in range.
  p.setPen(QPen(kAxis, 1, Qt::DashLine));
  for (int day = 0; day < days; ++day) {
    const double yr = std::round(ps.Y(axis.DayReference(day), price)) + 0.5;
    const double x0 = price.x + day * day_minutes * per_minute;
    p.drawLine(QLineF(x0, yr, x0 + day_minutes * per_minute, yr));
  }
  // The negated test also turns away NaN, so a limit of zero or without a value draws nothing, as
  // does one off the scale. The line covers the last day alone: with five days it starts after
  // four day widths.
  auto limit = [&](double v, const QColor& c) {
    if (!(v > 0) || v < ps.min || v > ps.max) return;
    const double y = std::round(ps.Y(v, price)) + 0.5;
    p.setPen(QPen(c, 1, Qt::DotLine));
    p.drawLine(QLineF(price.x + (days - 1) * day_minutes * per_minute, y, price.Right(), y));
  };
  limit(data.limit_up, kUp);
  limit(data.limit_down, kDown);

  const size_t from = axis.FirstBar();
  // The min keeps the unsigned subtraction from wrapping: 10 bars with from = 12 give 0, not a
  // huge count.
  const bool smooth =
      static_cast<double>(data.bars.size() - std::min(from, data.bars.size())) * 2 < price.w;
  p.setRenderHint(QPainter::Antialiasing, smooth);
  const QPen price_pen(kPriceLine, smooth ? 1.3 : 1), average_pen(kAverageLine, smooth ? 1.3 : 1);
  const auto& average = model_.AveragePrice();
  // One polyline per day: the lines do not run across the night.
  QPolygonF line, avg;
  // Matches no day, so the first bar calls flush on empty lines, which draws nothing, and then
  // sets the day.
  int line_day = -1;
  auto flush = [&] {
    p.setPen(price_pen);
    // A day with a single usable bar has no line to draw, so its price is shown as a dot.
    if (line.size() == 1) {
      p.setBrush(kPriceLine);
      p.drawEllipse(line.front(), 2, 2);
    } else if (line.size() > 1) {
      p.drawPolyline(line);
    }
    p.setPen(average_pen);
    if (avg.size() > 1) p.drawPolyline(avg);
    line.clear();
    avg.clear();
  };
  for (size_t i = from; i < data.bars.size(); ++i) {
    const view::ChartBar& b = data.bars[i];
    // An invalid bar is passed over without ending the line, so its neighbours are joined straight
    // across it. A NaN average is bridged in the same way.
    if (!view::ValidPrices(b)) continue;
    const double x = model_.BarTimeX(i);
    const int day = axis.BarDay(i);
    if (day != line_day) {
      flush();
      line_day = day;
    }
    line.push_back(QPointF(x, ps.Y(b.close, price)));
    if (!std::isnan(average[i])) avg.push_back(QPointF(x, ps.Y(average[i], price)));
  }
  flush();
  // Also takes back the antialiasing and the brush set above, so the volume bars are drawn with
  // plain edges.
  p.restore();

  // Volume per minute.
  const std::vector<double>& mv = model_.MinuteVolume();
  // Seven tenths of a minute's width in whole pixels, at least 1: 720 pixels for 240 minutes give
  // 3 * 0.7 = 2.1, so 2 pixels and a gap of 1.
  const double w = std::max(1.0, std::floor(price.w / std::max(1, model_.SessionMinutes()) * 0.7));
  p.save();
  p.setClipRect(R(volume));
  for (size_t m = 0; m < mv.size(); ++m) {
    if (mv[m] <= 0) continue;
    const double x = model_.MinuteX(static_cast<int>(m));
    const double y = vs.Y(mv[m], volume);
    p.fillRect(QRectF(std::round(x - w / 2), y, w, volume.Bottom() - y), kPriceLine);
  }
  p.restore();

  const QFontMetrics fm = p.fontMetrics();
  double x = price.x;
  if (!data.title.empty()) {
    p.setPen(kText);
    p.drawText(QPointF(x, 3 + fm.ascent()), Q(data.title));
    x += fm.horizontalAdvance(Q(data.title)) + 12;
  }
  // These two words are the key to the line colours and carry no values.
  p.setPen(kPriceLine);
  p.drawText(QPointF(x, 3 + fm.ascent()), QStringLiteral("价格"));
  x += fm.horizontalAdvance(QStringLiteral("价格")) + 12;
  p.setPen(kAverageLine);
  p.drawText(QPointF(x, 3 + fm.ascent()), QStringLiteral("均价"));
}

void ChartWidget::PaintCrosshair(QPainter& p) {
  if (model_.Crosshair() < 0) return;
  const view::ChartRect& price = model_.PricePane();
  const view::ChartRect& volume = model_.VolumePane();
  const double x = std::round(model_.CrosshairX()) + 0.5;
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(kCrosshair, 1, Qt::DashLine));
  p.drawLine(QLineF(x, price.y, x, price.Bottom()));
  p.drawLine(QLineF(x, volume.y, x, volume.Bottom()));
  const std::vector<view::ChartRect>& subs = model_.IndicatorPanes();
  for (const view::ChartRect& r : subs) p.drawLine(QLineF(x, r.y, x, r.Bottom()));
  // The horizontal line at the mouse, with the value under it on the left axis.
  const QFontMetrics metrics = p.fontMetrics();
  struct Axis {
    const view::ChartRect* pane;
    std::function<QString(double y)> text;
  };
  // Pairs a pane with the function that turns a height in it into the text for its axis. The loop
  // below can then treat price, volume and indicators alike.
  std::vector<Axis> axes = {
      {&price,
       [&](double y) {
         return Q(
             view::FixedText(model_.PriceScale().ValueAt(y, price), model_.Data().price_decimals));
       }},
      {&volume,
       [&](double y) { return Q(model_.VolumeLabel(model_.VolumeScale().ValueAt(y, volume))); }}};
  for (size_t k = 0; k < subs.size() && k < model_.Indicators().Panes().size(); ++k) {
    const view::ChartScale& sc = model_.Indicators().Panes()[k].scale;
    // k is captured by value because the functions are called after this loop has ended.
    axes.push_back({&subs[k], [&, k](double y) {
                      return Q(view::FixedText(sc.ValueAt(y, subs[k]), sc.decimals));
                    }});
  }
  for (const Axis& axis : axes) {
    const view::ChartRect& pane = *axis.pane;
    // mouse_y_ is set to -1 by key presses and when the pointer leaves, which puts it above the
    // panes and so hides the horizontal line.
    if (mouse_y_ < pane.y || mouse_y_ > pane.Bottom()) continue;
    // The tag's value is read at this rounded height, so it belongs to the line as drawn.
    const double y = std::round(mouse_y_) + 0.5;
    p.setPen(QPen(kCrosshair, 1, Qt::DashLine));
    p.drawLine(QLineF(pane.x, y, pane.Right(), y));
    const QRectF tag(0, y - metrics.height() / 2.0, pane.x - 1, metrics.height());
    p.fillRect(tag, kCrosshair);
    p.setPen(Qt::white);
    p.drawText(tag.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, axis.text(y));
  }
  // The crosshair's date (and time) on the time axis, over the labels there.
  const int at = model_.Crosshair();
  // A crosshair at or past Count() has no bar to take a time from.
  if (at < model_.Count()) {
    const int32_t time = model_.Data().bars[static_cast<size_t>(at)].time;
    // The seconds are shown as UTC without conversion to local time. A bar on a multiple of 86400
    // shows its date alone; one 34200 seconds later shows 09:30 as well.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
    const QString text = model_.Data().kind == view::ChartKind::kIntraday
                             ? when.toString(QStringLiteral("HH:mm"))
                         : time % 86400 == 0 ? when.toString(QStringLiteral("yyyy-MM-dd"))
                                             : when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const view::ChartRect& strip = model_.TimeStrip();
    const double w = metrics.horizontalAdvance(text) + 8;
    // Centred on the crosshair but kept inside the strip. For a strip from 50 to 650 and a tag 80
    // wide, x = 640 gives min(600, 570) = 570. If the tag is wider than the strip, the left edge
    // wins.
    const double left = std::max(strip.x, std::min(x - w / 2, strip.Right() - w));
    const QRectF tag(left, strip.y + 1, w, metrics.height() + 2);
    p.fillRect(tag, kCrosshair);
    p.setPen(Qt::white);
    p.drawText(tag, Qt::AlignCenter, text);
  }

  const std::vector<view::InfoRow> rows = model_.InfoBox();
  if (rows.empty()) return;
  const QFontMetrics fm = p.fontMetrics();
  int label_w = 0, value_w = 0;
  for (const view::InfoRow& r : rows) {
    label_w = std::max(label_w, fm.horizontalAdvance(Q(r.label)));
    value_w = std::max(value_w, fm.horizontalAdvance(Q(r.value)));
  }
  const double line = fm.height();
  // The 18 is 6 pixels at each side and 6 between the columns; the 8 is 4 above and 4 below the
  // rows.
  const double bw = label_w + value_w + 18, bh = line * static_cast<double>(rows.size()) + 8;
  // Away from the crosshair: on the left when it is on the right half.
  const bool left = x > price.x + price.w / 2;
  const double bx = left ? price.x + 4 : price.Right() - bw - 4;
  // The height is capped by the plot, and the loop below stops at the first row that no longer
  // fits whole.
  const QRectF box(bx, price.y + 4, bw, std::min(bh, model_.PlotBottom() - price.y - 8));
  p.setPen(kAxis);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawRect(box);
  for (size_t i = 0; i < rows.size(); ++i) {
    const double y = box.y() + 4 + line * static_cast<double>(i);
    if (y + line > box.bottom()) break;
    p.setPen(kText);
    p.drawText(QRectF(box.x() + 6, y, label_w, line), Qt::AlignLeft | Qt::AlignVCenter,
               Q(rows[i].label));
    // Neutral values are darkened to be easier to read; a factor of 100 leaves the colour
    // unchanged.
    p.setPen(DirectionColor(rows[i].sign).darker(rows[i].sign == 0 ? 150 : 100));
    p.drawText(QRectF(box.right() - 6 - value_w, y, value_w, line),
               Qt::AlignRight | Qt::AlignVCenter, Q(rows[i].value));
  }
}

// The caller reads old_crosshair before it changes the model. The signal carries the data index,
// not the model's own position. The repaint is unconditional because a scroll, a zoom or a new
// mouse height can alter the picture while the crosshair stays.
void ChartWidget::Changed(int old_crosshair) {
  if (model_.Crosshair() != old_crosshair)
    emit crosshairMoved(model_.DataIndexAt(model_.Crosshair()));
  update();
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
  const int old = model_.Crosshair();
  const double x = event->position().x();
  mouse_y_ = event->position().y();
  if (dragging_ && !model_.Intraday()) {
    const double slot = model_.SlotWidth();
    if (slot > 0) {
      // Measured from where the drag began, not from the last move, so rounding does not add up.
      // With slots 8 wide, first bar 100 and 40 pixels to the right, the target is 100 - 5 = 95.
      const int target = drag_first_ + static_cast<int>(std::lround((drag_x_ - x) / slot));
      model_.ScrollBy(target - model_.First());
    }
  }
  // Tested after the scroll, so it finds the bar that is under the pointer now. Off the bars the
  // crosshair stays where it was.
  const int hit = model_.HitTest(x);
  if (hit >= 0) model_.SetCrosshair(hit);
  Changed(old);
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    drag_x_ = event->position().x();
    // mouseMoveEvent reckons from this bar and drag_x_ until the button is released.
    drag_first_ = model_.First();
    setCursor(Qt::ClosedHandCursor);
  }
  QWidget::mousePressEvent(event);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = false;
    unsetCursor();
  }
  QWidget::mouseReleaseEvent(event);
}

// The base handler is not called, as it would pass the event to mousePressEvent and start a drag.
void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const int hit = model_.HitTest(event->position().x());
  const int index = model_.DataIndexAt(hit);
  if (index >= 0) emit barActivated(index);
}

void ChartWidget::leaveEvent(QEvent*) {
  // A drag may go outside the widget, so the crosshair is kept until the pointer leaves without
  // one.
  if (dragging_) return;
  mouse_y_ = -1;
  const int old = model_.Crosshair();
  model_.ClearCrosshair();
  Changed(old);
}

void ChartWidget::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch is 120: 240 gives 2 steps and -120 gives -1. Less than a notch rounds to 0
  // and does not zoom.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) {
    const int hit = model_.HitTest(event->position().x());
    if (hit >= 0) model_.SetCrosshair(hit);
    model_.Zoom(steps);
    update();
  }
  // Accepted even without a zoom, so that a scrolling parent does not move instead.
  event->accept();
}

void ChartWidget::keyPressEvent(QKeyEvent* event) {
  const int old = model_.Crosshair();
  // The keys move the crosshair apart from the mouse, so the horizontal line at the old mouse
  // height is hidden.
  mouse_y_ = -1;
  switch (event->key()) {
    case Qt::Key_Left:
      model_.MoveCrosshair(-1);
      break;
    case Qt::Key_Right:
      model_.MoveCrosshair(1);
      break;
    case Qt::Key_Up:
      model_.Zoom(1);
      break;
    case Qt::Key_Down:
      model_.Zoom(-1);
      break;
    case Qt::Key_Home:
      model_.ScrollToStart();
      break;
    case Qt::Key_End:
      model_.ScrollToEnd();
      break;
    case Qt::Key_Escape:
      model_.ClearCrosshair();
      break;
    case Qt::Key_PageUp:
      // Asks for another stock through a signal and returns early, as nothing in the model has
      // changed yet.
      emit stepStock(-1);
      return;
    case Qt::Key_PageDown:
      emit stepStock(1);
      return;
    default:
      // Leaves unhandled keys to Qt, which can offer them to the parent.
      QWidget::keyPressEvent(event);
      return;
  }
  Changed(old);
}

bool ChartWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    for (const view::MarkerPos& m : model_.VisibleMarkers()) {
      // The area is 2 pixels larger on each side, which makes the small square easier to hit.
      if (MarkerBox(model_, m).adjusted(-2, -2, 2, 2).contains(help->pos())) {
        QToolTip::showText(help->globalPos(), Q(m.text), this);
        return true;
      }
    }
    // Away from the markers a tooltip still on screen is removed, and the ignored event tells Qt
    // that none was shown.
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QWidget::event(event);
}

void ChartWidget::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("复制图像"), this, &ChartWidget::CopyImage);
  menu.addAction(QStringLiteral("另存为 PNG…"), this, &ChartWidget::SaveImage);
  // Blocks until the menu closes, so the menu can live on the stack while its actions run.
  menu.exec(event->globalPos());
}

void ChartWidget::CopyImage() { QApplication::clipboard()->setImage(Render(size())); }

void ChartWidget::SaveImage() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("另存为 PNG"), QStringLiteral("chart.png"),
                                   QStringLiteral("PNG (*.png)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  // The format is named, so the file is a PNG whatever suffix the user typed. A failed save is
  // reported with the path.
  if (!Render(size()).save(path, "PNG")) {
    QMessageBox::warning(this, QStringLiteral("vavazav"), QStringLiteral("无法保存 ") + path);
  }
}

}  // namespace vavazav::app
