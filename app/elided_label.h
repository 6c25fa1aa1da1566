#pragma once

#include <QLabel>
#include <QString>

namespace vavazav::app {

// A label whose text, when wider than the label, is drawn cut with "…" and given whole as the
// tooltip, so a long message never runs under the controls beside it. text() stays whole.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // The text as drawn at the label's width: whole when it fits, else one line cut with "…".
  QString ShownText() const;
  // Sets the text, and the tooltip when it does not fit.
  void SetText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool Fits() const;
  void UpdateToolTip();
};

}  // namespace vavazav::app
