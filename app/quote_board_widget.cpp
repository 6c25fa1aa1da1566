#include "app/quote_board_widget.h"

#include <QPainter>
#include <algorithm>
#include <utility>

namespace vavazav::app {
namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QColor SignColor(int sign) {
  return sign > 0 ? QColor(220, 36, 36) : (sign < 0 ? QColor(0, 150, 70) : QColor(60, 60, 60));
}

}  // namespace

QuoteBoardWidget::QuoteBoardWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("quoteBoard"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void QuoteBoardWidget::SetRows(std::vector<view::BoardRow> rows) {
  rows_ = std::move(rows);
  updateGeometry();
  update();
}

QSize QuoteBoardWidget::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return {fm.horizontalAdvance(QStringLiteral("卖五 0000.00 00000.00万")) + 24,
          static_cast<int>(rows_.size()) * (fm.height() + 2) + 16};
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
  for (const view::BoardRow& row : rows_) {
    if (row.rule_before) {
      p.setPen(QColor(200, 200, 200));
      p.drawLine(6, y + 1, w - 6, y + 1);
      y += 4;
    }
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRect(8, y, label_w, line), Qt::AlignLeft | Qt::AlignVCenter, Q(row.label));
    p.setPen(SignColor(row.sign));
    const int price_right = row.volume.empty() ? w - 8 : 8 + label_w + (w - label_w - 16) / 2;
    p.drawText(QRect(8 + label_w, y, price_right - 8 - label_w, line),
               Qt::AlignRight | Qt::AlignVCenter, Q(row.price));
    if (!row.volume.empty()) {
      p.setPen(QColor(60, 60, 60));
      p.drawText(QRect(price_right, y, w - 8 - price_right, line),
                 Qt::AlignRight | Qt::AlignVCenter, Q(row.volume));
    }
    y += line;
  }
}

}  // namespace vavazav::app
