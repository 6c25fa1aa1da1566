#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/ui_hooks.h"
#include "data/ivek.h"
#include "view/request.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vavazav::app {

class GridView;

// The one outside reference to the catalog root and how to create the root. It belongs to whoever
// creates the window (the program's start-up object, a test), outlives the window and releases
// the root after the window has closed. The window creates the root through it while it is being
// created, so discovery's messages come while the window is built.
struct CatalogSlot {
  std::function<std::shared_ptr<data::IZongLi>()> create;
  // Empty until the window is created, and when creating the root failed.
  std::shared_ptr<data::IZongLi> root;
};

// The viewer's one window: market, code and kind of data on the panel, the grid below it. It
// reads no data itself: it builds the stock key, sets the ex-rights switch and dispatches.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Creating the window runs FormCreate (the catalog root is created into `catalog` and loaded).
  // `catalog` must outlive the window.
  explicit TForm1(CatalogSlot& catalog, UiHooks hooks = DefaultUiHooks(),
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // The handlers raise what the data layer raises; the window runs them guarded, so errors
  // reach the error box and never leave a slot.
  void FormCreate();
  void btn1Click();

  GridView* Grid() const { return strngrd1_; }

 private:
  void BuildControls();
  // Runs the request's presenter and shows its text in the label.
  void Present(const view::Request& request);
  // A handler's body: an error raised inside it goes to the error box, never out of the slot.
  void Guarded(const std::function<void()>& body);

  CatalogSlot& catalog_;
  UiHooks hooks_;
  QFrame* pnl1_ = nullptr;
  QLabel* lbl1_ = nullptr;
  QRadioButton* rb1_ = nullptr;
  QRadioButton* rb2_ = nullptr;
  QRadioButton* rb4_ = nullptr;
  QRadioButton* rb5_ = nullptr;
  QRadioButton* rb8_ = nullptr;
  QRadioButton* rb6_ = nullptr;
  QRadioButton* rb7_ = nullptr;
  QLineEdit* lbledt1_ = nullptr;
  QPushButton* btn1_ = nullptr;
  QCheckBox* chk1_ = nullptr;
  QFrame* Panel1_ = nullptr;
  QRadioButton* rb9_ = nullptr;
  QRadioButton* rb10_ = nullptr;
  QLineEdit* lbledt2_ = nullptr;
  GridView* strngrd1_ = nullptr;
};

}  // namespace vavazav::app
