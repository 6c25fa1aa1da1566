#pragma once

#include <QStringList>
#include <QTreeWidget>
#include <memory>

#include "data/ivek.h"

class QTimer;

namespace vavazav::app {

// 自选股: the user's own list of stocks with name, last price and change against the previous
// close (red up, green down), from their quotes. Ins adds the shown stock, Del removes the
// selected, a drag moves a row, the context menu does the same; Enter or a double-click shows a
// stock, PageUp/PageDown show the previous or next one of the list.
class WatchList : public QTreeWidget {
  Q_OBJECT

 public:
  enum Column { kName = 0, kPrice = 1, kChange = 2 };
  static constexpr int kKeyRole = Qt::UserRole + 1;

  explicit WatchList(QWidget* parent = nullptr);

  // The stocks by key ("SZ000001"), in the list's order.
  QStringList Keys() const;
  // Replaces the list; keys the catalog does not know are kept, shown by their key.
  void SetKeys(const QStringList& keys, const std::shared_ptr<data::IZongLi>& catalog);
  // Adds a stock at the end (or selects it when it is there already).
  void Add(const QString& key, const std::shared_ptr<data::IZongLi>& catalog);
  void RemoveSelected();
  // Reads every row's quote again.
  void Refresh(const std::shared_ptr<data::IZongLi>& catalog);

 signals:
  // The user asks to see a stock of the list.
  void activated(const QString& key);
  // The user asks to add the stock the window shows.
  void addShown();
  // The rows or their order changed.
  void changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Fill(QTreeWidgetItem& item, const std::shared_ptr<data::IZongLi>& catalog);
  void Step(int delta);
};

}  // namespace vavazav::app
