#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/live_refresh.h"
#include "app/ui_hooks.h"
#include "data/ivek.h"
#include "platform/text.h"
#include "view/request.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QAction;
class QBoxLayout;
class QRadioButton;

namespace vavazav::app {

class ChartPane;
class GridView;
class PeriodControls;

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

  // Our additions (app/window_views.cpp): the chart beside the grid, the period and direction
  // choice, the number style, 自动刷新.
  ChartPane* Views() const { return views_; }
  PeriodControls* Periods() const { return periods_; }
  LiveRefresh* Live() const { return live_; }
  // The style of the grid's numbers, short at start; setting it re-presents what is shown.
  platform::NumberStyle GetNumberStyle() const { return number_style_; }
  void SetNumberStyle(platform::NumberStyle style);
  // How 自动刷新 tells that the shown data changed; by default the re-presented texts differ.
  void SetChangeTestFactory(LiveRefresh::ChangeTestFactory factory);
  // Presents the shown request again, keeping the grid's scroll position and selection.
  void Represent();

 private:
  void BuildControls();
  void BuildViews(QBoxLayout& layout);
  void PresentationBegins();
  void PresentationDone(const view::Request& request);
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

  PeriodControls* periods_ = nullptr;
  QCheckBox* chk2_ = nullptr;
  ChartPane* views_ = nullptr;
  QMenuBar* menu_bar_ = nullptr;
  QAction* exact_numbers_ = nullptr;
  LiveRefresh* live_ = nullptr;
  LiveRefresh::ChangeTestFactory change_test_;
  platform::NumberStyle number_style_ = platform::NumberStyle::kShort;
  // The request the grid shows, for re-presenting; none while nothing (or a failure) is shown.
  std::optional<view::Request> shown_;
};

}  // namespace vavazav::app
