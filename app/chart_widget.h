#pragma once

#include <QWidget>
#include <vector>

#include "view/chart_model.h"

class QImage;
class QPainter;

namespace vavazav::app {

// The chart: candles with volume and moving averages, or the intraday chart, painted from the
// view model. Mouse and keys move the crosshair, zoom and scroll; the right button offers copy
// and save as PNG.
class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ChartWidget(QWidget* parent = nullptr);

  // Shows new data (the newest ~120 bars, no crosshair).
  void SetData(view::ChartData data);
  // The same series read anew: keeps the zoom and the crosshair (ChartModel::UpdateData).
  void UpdateData(view::ChartData data);
  void SetMaPeriods(std::vector<int> periods);
  void SetHollowUpCandles(bool hollow);
  bool HollowUpCandles() const { return hollow_up_; }

  const view::ChartModel& Model() const { return model_; }
  view::ChartModel& Model() { return model_; }

  // Paints the chart as it would show at the given size (the model is laid out for that size).
  QImage Render(QSize size);
  // Paints at the widget's current size into any painter.
  void PaintChart(QPainter& painter);

  QSize sizeHint() const override { return {800, 500}; }

 signals:
  // Double-click on a bar: its index into ChartData::bars (0-based, oldest first); for the
  // intraday chart the last tick up to the minute under the mouse.
  void barActivated(int index);
  // The crosshair moved onto another bar (-1: off).
  void crosshairMoved(int index);
  // PageUp (-1) or PageDown (+1): the previous or next stock, as in the grid.
  void stepStock(int delta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Relayout(QSize size);
  void Changed(int old_crosshair);
  void PaintBars(QPainter& p);
  void PaintIndicatorPanes(QPainter& p);
  void PaintIntraday(QPainter& p);
  void PaintFrame(QPainter& p);
  void PaintCrosshair(QPainter& p);
  void CopyImage();
  void SaveImage();

  view::ChartModel model_;
  bool hollow_up_ = false;
  bool dragging_ = false;
  double mouse_y_ = -1;  // the crosshair's horizontal line; -1 while keys move it
  double drag_x_ = 0;
  int drag_first_ = 0;
};

}  // namespace vavazav::app
