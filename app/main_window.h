#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/ui_hooks.h"
#include "data/ivek.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vavazav::app {

class GridView;

// The catalog root, kept from the window's creation to the end of the program; the only outside
// holder of the root. Empty when creating the root failed.
extern std::shared_ptr<data::IZongLi> g_catalog;

// The viewer's one window: market, code and kind of data on the panel, the grid below it. It
// reads no data itself: it builds the stock key, sets the ex-rights switch and dispatches.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Creating the window runs FormCreate (the catalog root is created and loaded).
  explicit TForm1(UiHooks hooks = DefaultUiHooks(), QWidget* parent = nullptr);
  ~TForm1() override;

  // The handlers raise what the data layer raises; the window runs them guarded, so errors
  // reach the error box and never leave a slot.
  void FormCreate();
  void btn1Click();

  GridView* Grid() const { return strngrd1_; }

 private:
  void BuildControls();
  void Dispatch();
  // Runs a presenter and shows its text in the label.
  void Present(const std::function<std::string()>& presenter);
  // A handler's body: an error raised inside it goes to the error box, never out of the slot.
  void Guarded(const std::function<void()>& body);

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
