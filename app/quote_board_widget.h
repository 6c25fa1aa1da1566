#pragma once

#include <QWidget>
#include <vector>

#include "view/quote_board.h"

namespace vavazav::app {

// The 五档 board beside the intraday chart: the rows of view::QuoteBoardRows, label, price and
// volume in three columns, red above and green below the previous close.
class QuoteBoardWidget : public QWidget {
  Q_OBJECT

 public:
  explicit QuoteBoardWidget(QWidget* parent = nullptr);

  void SetRows(std::vector<view::BoardRow> rows);
  const std::vector<view::BoardRow>& Rows() const { return rows_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<view::BoardRow> rows_;
};

}  // namespace vavazav::app
