#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <vector>

#include "app/stock_search.h"

class QLineEdit;
class QListWidget;

namespace vavazav::app {

// The search that typing anywhere in the window opens: an edit over the stocks it finds by code,
// name or pinyin initials (FindStocks). Up/Down/PageUp/PageDown move in the list, Enter chooses
// the highlighted stock (the best by default), or with nothing typed asks for the other view; Esc
// closes it. Closing gives the focus back to the widget that had it.
class SearchPopup : public QFrame {
  Q_OBJECT

 public:
  static constexpr size_t kMaxFound = 50;

  // `stocks` must outlive the popup; it is read anew at each keystroke.
  SearchPopup(const std::vector<StockEntry>* stocks, QWidget* parent);

  // Shows the popup in `area` (parent coordinates, its bottom right corner) with `typed` in the
  // edit, which gets the focus; while it is open, `typed` is added to the edit's text.
  void Open(const QString& typed, const QRect& area);
  void Close();

  QLineEdit* Edit() const { return edit_; }
  QListWidget* List() const { return list_; }

 signals:
  // An index into the stocks.
  void chosen(size_t index);
  void otherView();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refill();
  void Choose();

  const std::vector<StockEntry>* stocks_;
  QLineEdit* edit_;
  QListWidget* list_;
  std::vector<size_t> found_;
  QPointer<QWidget> return_to_;
};

}  // namespace vavazav::app
