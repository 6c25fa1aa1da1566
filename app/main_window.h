#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/live_refresh.h"
#include "app/stock_search.h"
#include "app/ui_hooks.h"
#include "data/ivek.h"
#include "platform/file_system.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "view/request.h"

class QCheckBox;
class QCompleter;
class QSettings;
class QStatusBar;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QAction;
class QBoxLayout;
class QRadioButton;
class QSplitter;
class QMenu;

namespace vavazav::app {

class ChartPane;
class ElidedLabel;
class GridView;
class PeriodControls;
class SearchPopup;
class WatchList;

// Collects discovery's messages instead of showing each in a box of its own.
class DiscoveryMessages : public platform::MessageSink {
 public:
  void ShowMessage(const std::string& text) override { texts_.push_back(text); }
  std::vector<std::string> Take() { return std::exchange(texts_, {}); }

 private:
  std::vector<std::string> texts_;
};

// The one outside reference to the catalog root and how to create the root. It belongs to whoever
// creates the window (the program's start-up object, a test), outlives the window and releases
// the root after the window has closed. The window creates the root through it while it is being
// created, so discovery's messages come while the window is built.
struct CatalogSlot {
  std::function<std::shared_ptr<data::IZongLi>()> create;
  // Empty until the window is created, and when creating the root failed.
  std::shared_ptr<data::IZongLi> root;
  // Optional. Where discovery's messages go when the factory's environment sends them here: the
  // window then shows them in its one box about the installation, with what to check.
  std::shared_ptr<DiscoveryMessages> messages;
  // Optional. What discovery read, named in that box ("/home/me/.wine/system.reg").
  std::string registry_source;
  // Optional. How the catalog's file names map to real files, for the data file's change time.
  std::shared_ptr<platform::FileSystem> files;
  // Optional. The registry discovery reads: with `files`, the window tells an installation folder
  // that does not exist from other failures to open it.
  std::shared_ptr<platform::RegistryStore> registry;
};

// The viewer's one window: market, code and kind of data on the panel, the grid below it. It
// reads no data itself: it builds the stock key, sets the ex-rights switch and dispatches.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Creating the window runs FormCreate (the catalog root is created into `catalog` and loaded).
  // `catalog` must outlive the window. With `settings`, the window restores what it remembered
  // (geometry, market, code, kind, period count and item, adjustment and its direction, number
  // style, moving averages, column order) and saves it when it is destroyed; `settings` must
  // outlive the window.
  explicit TForm1(CatalogSlot& catalog, UiHooks hooks = DefaultUiHooks(),
                  QSettings* settings = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The handlers raise what the data layer raises; the window runs them guarded, so errors
  // reach the error box and never leave a slot.
  void FormCreate();
  void btn1Click();

  GridView* Grid() const { return strngrd1_; }
  QStatusBar* StatusBar() const { return status_; }
  // The code edit's completer, with its stocks (made at the first text typed in the edit).
  QCompleter* CodeCompleter();
  // The search that typing opens, made at its first opening or at this call.
  SearchPopup* Search();
  // 自选股, made at its first showing or at this call.
  WatchList* Watch();
  // Both markets' stocks, each market by code; empty without a catalog. Listed at the first
  // call (a search, the completer, PageUp/PageDown), not while the window opens.
  const std::vector<StockEntry>& Stocks();

  // PageUp/PageDown in the grid: the previous or next stock of the market, same kind of data.
  void StepStock(int delta);

  // Our additions (app/window_views.cpp): the chart beside the grid, the period and direction
  // choice, the number style, 自动刷新.
  ChartPane* Views() const { return views_; }
  PeriodControls* Periods() const { return periods_; }
  LiveRefresh* Live() const { return live_; }
  // The style of the grid's numbers, short at start; setting it re-presents what is shown.
  platform::NumberStyle GetNumberStyle() const { return number_style_; }
  void SetNumberStyle(platform::NumberStyle style);
  // ISO dates and times (2026-12-18 15:00:00) unless the 视图 menu chose the system's formats;
  // setting it re-presents what is shown.
  bool SystemFormats() const { return system_formats_; }
  void SetSystemFormats(bool system);
  // How the grid's cells are written: in the short style prices with the stock's decimals and
  // grouped volumes and amounts; 精确数字 the stored values widened; finance dates as dates.
  platform::TextStyle TextStyleOfWindow() const;
  // How 自动刷新 tells that the shown data changed; by default the re-presented texts differ.
  void SetChangeTestFactory(LiveRefresh::ChangeTestFactory factory);
  // Presents the shown request again, keeping the grid's scroll position and selection.
  void Represent();

 private:
  void BuildControls();
  void BuildViews(QBoxLayout& layout);
  void LayOutPanel();
  // The keyboard (app/window_keys.cpp): the search typing opens, the F-keys, F5.
  void BuildKeys();
  void OpenSearch(const QString& typed);
  void ToggleViews();
  // Presents stocks_[index] with the kind chosen.
  void PresentStock(size_t index);
  // 自选股 (app/window_watch.cpp).
  void BuildWatchList(QSplitter& beside, QMenu& view_menu);
  void ShowWatchList(bool shown);
  // The list's stocks; as remembered while the list is not made.
  QStringList WatchKeys() const;
  void AddShownToWatchList();
  // Presents a stock by its key ("SH600000") with the kind chosen.
  void PresentKey(const std::string& key);
  void PresentOnEveryChoice();
  void PresentationBegins();
  void PresentationDone(const view::Request& request);
  // The period item, direction, number style and chart settings.
  void RestoreViewSettings(QSettings& s);
  void RestoreIndicatorSettings(QSettings& s);
  void SaveViewSettings(QSettings& s) const;
  void ListStocks();
  // Runs the request's presenter on an emptied grid and shows its text in the label; the title
  // and the status bar say what is shown; the chart shows the same request.
  void Present(const view::Request& request);
  // Empties the grid and says why, in the label and the status bar.
  void ShowNothing(const std::string& why);
  // Takes a market typed with the code ("SH600000") or implied by it (a code that only one
  // market has) into the market buttons; returns the bare code.
  std::string ResolveMarket(const std::string& code);
  void ChooseStock(const QString& completion);
  // The kind's name in the settings: of the checked button, or of a kind.
  std::string KindName() const;
  static std::string KindName(view::Kind kind);
  // The kind buttons with the kind each asks for.
  std::vector<std::pair<QRadioButton*, view::Kind>> KindButtons() const;
  std::string TitleFor(const view::Request& request, const std::string& name) const;
  std::string StatusFor(const view::Request& request, double ms) const;
  std::string InstallationText(const std::vector<std::string>& messages) const;
  // The InstPath value when it names a folder that does not exist; empty otherwise or when the
  // slot gives no registry to read it from.
  std::string MissingInstallationFolder() const;
  void RestoreSettings();
  void SaveSettings();
  void RememberColumnOrder();
  void ApplyColumnOrder();
  // A handler's body: an error raised inside it goes to the error box, never out of the slot.
  void Guarded(const std::function<void()>& body);

  CatalogSlot& catalog_;
  UiHooks hooks_;
  QSettings* settings_;
  std::vector<StockEntry> stocks_;
  bool stocks_listed_ = false;
  std::map<std::string, std::vector<int>> column_orders_;  // by kind name: logical per visual
  std::string shown_kind_;  // the kind name of the grid shown, "" when empty
  bool applying_order_ = false;
  QStatusBar* status_ = nullptr;
  QCompleter* completer_ = nullptr;
  QFrame* pnl1_ = nullptr;
  ElidedLabel* lbl1_ = nullptr;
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

  SearchPopup* search_ = nullptr;
  WatchList* watch_ = nullptr;
  QSplitter* beside_ = nullptr;  // the views and 自选股
  QAction* watch_action_ = nullptr;
  QStringList watch_keys_;  // as remembered, until the catalog names them
  PeriodControls* periods_ = nullptr;
  QCheckBox* chk2_ = nullptr;
  ChartPane* views_ = nullptr;
  QMenuBar* menu_bar_ = nullptr;
  QAction* exact_numbers_ = nullptr;
  LiveRefresh* live_ = nullptr;
  LiveRefresh::ChangeTestFactory change_test_;
  platform::NumberStyle number_style_ = platform::NumberStyle::kShort;
  bool system_formats_ = false;
  QAction* system_formats_action_ = nullptr;
  // The request the grid shows, for re-presenting; none while nothing (or a failure) is shown.
  std::optional<view::Request> shown_;
  bool representing_ = false;  // inside Represent: the chart keeps its zoom
  // Why the installation is not open (its first message); empty while it is open.
  std::string not_open_;
};

}  // namespace vavazav::app
