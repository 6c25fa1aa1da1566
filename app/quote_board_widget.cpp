/*
 * Paints a list of label, price and volume rows as a compact board. SetRows stores the rows and
 * asks for a new layout and repaint; sizeHint and paintEvent both pass them through Lines, which
 * decides what shares a line. The two must use the same line height, rule height and margins, or
 * the board's size stops matching what is drawn.
 */
#include "app/quote_board_widget.h"

#include <QPainter>
#include <algorithm>
#include <utility>

namespace vavazav::app {
namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Positive is red and negative green, as is customary on mainland Chinese markets; zero is grey.
QColor SignColor(int sign) {
  return sign > 0 ? QColor(220, 36, 36) : (sign < 0 ? QColor(0, 150, 70) : QColor(60, 60, 60));
}

}  // namespace

QuoteBoardWidget::QuoteBoardWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("quoteBoard"));
  // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void QuoteBoardWidget::SetRows(std::vector<view::BoardRow> rows) {
  rows_ = std::move(rows);
  updateGeometry();
  update();
}

namespace {

// The figures' rows (no volume) go two to a line, so that the board fits beside a chart of the
// window's first size.
std::vector<std::vector<const view::BoardRow*>> Lines(const std::vector<view::BoardRow>& rows) {
  // The result points into `rows`, so it is valid only while that vector is unchanged; callers
  // build it afresh and don't keep it.
  std::vector<std::vector<const view::BoardRow*>> lines;
  for (const view::BoardRow& row : rows) {
    const bool pairs = row.volume.empty();
    // A figure joins the previous line only if that line holds a single figure: three in a row
    // give a pair and a single. A row with a rule always starts a line, so checking a line's first
    // cell for a rule is enough.
    if (pairs && !row.rule_before && !lines.empty() && lines.back().size() == 1 &&
        lines.back().front()->volume.empty()) {
      lines.back().push_back(&row);
    } else {
      lines.push_back({&row});
    }
  }
  return lines;
}

}  // namespace

QSize QuoteBoardWidget::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  int rules = 0;
  for (const view::BoardRow& row : rows_) rules += row.rule_before ? 1 : 0;
  // The 12 is the 6 pixels above the first line plus as many below the last. Ten single lines at
  // font height 16 with one rule need 10 * 18 + 4 + 12 = 196.
  return {2 * fm.horizontalAdvance(QStringLiteral("金额 99999.99万")) + 40,
          static_cast<int>(Lines(rows_).size()) * (fm.height() + 2) + 4 * rules + 12};
}

void QuoteBoardWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QFontMetrics fm = p.fontMetrics();
  const int line = fm.height() + 2;
  const int w = width();
  const int label_w = fm.horizontalAdvance(QStringLiteral("卖五")) + 8;
  int y = 6;
  p.setPen(QColor(150, 150, 150));
  p.drawLine(0, 0, 0, height());
  for (const std::vector<const view::BoardRow*>& cells : Lines(rows_)) {
    if (cells.front()->rule_before) {
      p.setPen(QColor(200, 200, 200));
      p.drawLine(6, y + 1, w - 6, y + 1);
      y += 4;
    }
    const view::BoardRow& level = *cells.front();
    if (!level.volume.empty()) {
      // A level: label, price in the middle column, volume on the right.
      const int price_right = 8 + label_w + (w - label_w - 16) / 2;
      p.setPen(QColor(60, 60, 60));
      p.drawText(QRect(8, y, label_w, line), Qt::AlignLeft | Qt::AlignVCenter, Q(level.label));
      p.setPen(SignColor(level.sign));
      p.drawText(QRect(8 + label_w, y, price_right - 8 - label_w, line),
                 Qt::AlignRight | Qt::AlignVCenter, Q(level.price));
      p.setPen(QColor(60, 60, 60));
      p.drawText(QRect(price_right, y, w - 8 - price_right, line),
                 Qt::AlignRight | Qt::AlignVCenter, Q(level.volume));
    } else {
      // Two figures side by side, each label and value in its half.
      const int half = (w - 16) / 2;
      for (size_t k = 0; k < cells.size(); ++k) {
        const int x = 8 + static_cast<int>(k) * (half + 8);
        p.setPen(QColor(60, 60, 60));
        p.drawText(QRect(x, y, label_w, line), Qt::AlignLeft | Qt::AlignVCenter,
                   Q(cells[k]->label));
        p.setPen(SignColor(cells[k]->sign));
        p.drawText(QRect(x + label_w, y, half - label_w - 8, line),
                   Qt::AlignRight | Qt::AlignVCenter, Q(cells[k]->price));
      }
    }
    y += line;
  }
}

}  // namespace vavazav::app
