/*
 * Measures the text as a single line and picks between two ways of painting: QLabel's own when it
 * fits the contents rectangle, a hand-drawn elided line otherwise. The same test decides the
 * tooltip, which SetText and every resize bring up to date.
 */
#include "app/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace vavazav::app {

namespace {

QString OneLine(const QString& text) {
  QString line = text;
  // The pair goes first, so that it becomes one space and not two.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  line.replace(u'\n', u' ');
  line.replace(u'\r', u' ');
  return line.trimmed();
}

}  // namespace

bool ElidedLabel::Fits() const {
  return QFontMetrics(font()).horizontalAdvance(OneLine(text())) <= contentsRect().width();
}

QString ElidedLabel::ShownText() const {
  if (Fits()) return text();
  return QFontMetrics(font()).elidedText(OneLine(text()), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::SetText(const QString& text) {
  setText(text);
  UpdateToolTip();
}

void ElidedLabel::UpdateToolTip() { setToolTip(Fits() ? QString() : text()); }

void ElidedLabel::paintEvent(QPaintEvent* event) {
  if (Fits()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

}  // namespace vavazav::app
