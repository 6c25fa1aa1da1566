#include "app/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/chart_pane.h"
#include "app/elided_label.h"
#include "app/grid_view.h"
#include "app/search_popup.h"
#include "app/watch_list.h"
#include "data/catalog/zong_li.h"
#include "platform/environment.h"
#include "platform/text.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"
#include "view/presenters.h"

namespace vavazav::app {
namespace {

namespace support = vavazav::test;

using support::Installation;
using support::MarketData;
using support::StockData;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// ECMAScript regular expressions on every platform: GoogleTest's own engine, which it uses on
// Windows, has no [...] and no {n}.
MATCHER_P(MatchesRegex, pattern, "matches " + std::string(pattern)) {
  return std::regex_match(std::string(arg), std::regex(std::string(pattern)));
}

// How the installation box names the demo: the program on Windows, the script elsewhere.
#ifdef _WIN32
constexpr char kDemoHint[] = "vavazav-demo --out";
#else
constexpr char kDemoHint[] = "scripts/demo";
#endif

// 2023-11-15 00:00:00, a day boundary, so daily bars carry the date alone.
constexpr int32_t kDay = 1700006400;

StockData Stock(const std::string& code, const std::string& name) {
  StockData stock;
  stock.code = code;
  stock.name_gbk = platform::Utf8ToCp936(name);
  stock.quote.time = kDay + 9 * 3600 + 35 * 60;
  stock.quote.open = 10.0f;
  stock.quote.close = 10.23f;
  stock.quote.high = 10.5f;
  stock.quote.low = 9.9f;
  stock.quote.prev_close = 10.1f;
  return stock;
}

// SZ000001 with data of every kind; SZ000002, SH600000 and SH000001 (a code both markets have)
// with a quote only.
Installation SampleInstallation() {
  StockData szse = Stock("000001", "平安银行");
  for (int i = 0; i < 3; ++i) {
    support::TickData tick;
    tick.time = kDay + 9 * 3600 + 30 * 60 + 60 * i;
    tick.price = 10.0f + 0.1f * static_cast<float>(i);
    tick.volume = 100.0f * static_cast<float>(i + 1);
    tick.amount = tick.volume * tick.price;
    tick.flags = i == 1 ? 192 : 128;  // the middle tick has the buy mark clear
    szse.ticks.push_back(tick);
  }
  for (int i = 0; i < 3; ++i) {
    support::BarData bar;
    bar.time = kDay - (3 - i) * 86400;
    bar.open = bar.high = bar.low = bar.close = 9.0f + static_cast<float>(i);
    bar.volume = 1000;
    szse.day.push_back(bar);
  }
  szse.ex_rights = {{kDay - 2 * 86400, 0.3f, 0, 0, 0.1f}, {kDay - 86400, 0, 0.1f, 5.0f, 0}};
  szse.finance.report_date = kDay;
  szse.finance.figures[0] = 0.5f;

  MarketData sz;
  sz.name = "SZ";
  sz.stocks = {szse, Stock("000002", "万科")};
  MarketData sh;
  sh.name = "SH";
  sh.stocks = {Stock("600000", "浦发银行"), Stock("000001", "上证指数")};
  Installation described;
  described.markets = {sz, sh};
  return described;
}

class WindowTest : public ::testing::Test {
 protected:
  ~WindowTest() override {
    window_.reset();
    catalog_.root.reset();  // as the program does, after the window is gone
  }

  // Writes the installation, hands the window a catalog factory over it and creates the window,
  // with the modal boxes recorded: messages of discovery and of the window in one list, in order.
  // Discovery's messages are collected for the window's one box, as the program does.
  void Start(const Installation& described = SampleInstallation(), QSettings* settings = nullptr) {
    written_ = support::WriteInstallation(described, dir_.path() + "/prefix");
    Open(settings);
  }

  // Creates the window over the installation written last.
  void Open(QSettings* settings = nullptr) {
    catalog_.messages = std::make_shared<DiscoveryMessages>();
    const platform::Environment env = support::EnvironmentFor(written_, catalog_.messages);
    catalog_.registry_source = written_.registry_file;
    catalog_.files = env.files;
    catalog_.registry = env.registry;
    catalog_.create = [this, env] {
      created_while_building_.push_back(window_ == nullptr);
      return std::make_shared<data::catalog::TZongLi>(env);
    };
    UiHooks hooks;
    hooks.show_message = [this](QWidget*, const std::string& text) {
      sink_->messages.push_back(text);
    };
    hooks.show_error = [this](QWidget*, const std::string& text) { errors_.push_back(text); };
    window_ = std::make_unique<TForm1>(catalog_, hooks, settings);
  }

  // A window whose owner has no installation to give it: nothing is read or presented.
  void StartWithoutInstallation() {
    UiHooks hooks;
    hooks.show_message = [this](QWidget*, const std::string& text) {
      sink_->messages.push_back(text);
    };
    hooks.show_error = [this](QWidget*, const std::string& text) { errors_.push_back(text); };
    window_ = std::make_unique<TForm1>(catalog_, hooks);
  }

  template <typename T>
  T* Find(const char* name) const {
    T* child = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Fills in the panel as a user would and presses 确定.
  void Request(const char* kind, const std::string& code, bool adjust = false,
               const char* market = "rb9", const std::string& count = "1") {
    Find<QRadioButton>(kind)->setChecked(true);
    Find<QRadioButton>(market)->setChecked(true);
    Find<QLineEdit>("lbledt1")->setText(QString::fromStdString(code));
    Find<QLineEdit>("lbledt2")->setText(QString::fromStdString(count));
    Find<QCheckBox>("chk1")->setChecked(adjust);
    Find<QPushButton>("btn1")->click();
  }

  std::string Label() const { return Find<QLabel>("lbl1")->text().toStdString(); }
  std::string Status() const { return window_->StatusBar()->currentMessage().toStdString(); }
  std::string Title() const { return window_->windowTitle().toStdString(); }
  std::string Code() const { return Find<QLineEdit>("lbledt1")->text().toStdString(); }
  bool Shanghai() const { return Find<QRadioButton>("rb10")->isChecked(); }
  view::StringGrid& Grid() const { return window_->Grid()->Grid(); }
  int32_t Switch() const { return catalog_.root->GetChuQuanSwitch()->GetEnabled(); }

  support::TempDir dir_;
  support::WrittenInstallation written_;
  std::shared_ptr<support::RecordingMessageSink> sink_ =
      std::make_shared<support::RecordingMessageSink>();
  std::vector<std::string> errors_;
  CatalogSlot catalog_;
  // One entry per root created: whether the window's constructor was still running.
  std::vector<bool> created_while_building_;
  std::unique_ptr<TForm1> window_;
};

// The controls as the window's design lists them: name, kind, parent and caption.
TEST_F(WindowTest, HasEveryControlWithItsNameCaptionAndParent) {
  StartWithoutInstallation();  // nothing presented: the designer's captions
  struct Control {
    const char* name;
    const char* kind;
    const char* parent;
    const char* caption;
  };
  const Control controls[] = {
      {"lbl1", "label", "pnl1", "股票名称\r\n"},
      {"rb1", "radio button", "pnl1", "日线"},
      {"rb2", "radio button", "pnl1", "分钟"},
      {"rb4", "radio button", "pnl1", "最新行情"},
      {"rb5", "radio button", "pnl1", "分笔"},
      {"rb8", "radio button", "pnl1", "除权\u3000"},
      {"rb6", "radio button", "pnl1", "财务"},
      {"rb7", "radio button", "pnl1", "分红送配"},
      {"lbledt1", "edit with a label", "pnl1", "000001"},
      {"btn1", "button", "pnl1", "确定"},
      {"chk1", "check box", "pnl1", "除权"},
      {"Panel1", "panel", "pnl1", ""},
      {"rb9", "radio button", "Panel1", "深圳"},
      {"rb10", "radio button", "Panel1", "上海"},
      {"lbledt2", "edit with a label", "pnl1", "1"},
  };
  const std::map<std::string, const char*> classes = {
      {"label", "QLabel"},       {"radio button", "QRadioButton"},
      {"button", "QPushButton"}, {"check box", "QCheckBox"},
      {"panel", "QFrame"},       {"edit with a label", "QLineEdit"}};
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* widget = Find<QWidget>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->inherits(classes.at(c.kind))) << c.kind;
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), c.parent);
    QString caption;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) caption = button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) caption = edit->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      caption = label->text();
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(caption.toStdString(), c.caption);
  }
  EXPECT_EQ(Find<QLabel>("lbledt1Label")->text().toStdString(), "代码");
  EXPECT_EQ(Find<QLabel>("lbledt2Label")->text().toStdString(), "多日线数");
  EXPECT_EQ(window_->objectName(), "Form1");
  EXPECT_EQ(window_->windowTitle(), "Form1");
  EXPECT_EQ(window_->geometry(), QRect(234, 214, 746, 480));
}

// Every control of the panel, in the font at 100 %, 150 % and 200 % and in the CJK font a
// zh_CN desktop uses, at the window's minimum size: inside the panel, with at least the room its
// caption asks for, overlapping no other. A screenshot of each goes to VAVAZAV_SHOT_DIR when set.
TEST_F(WindowTest, NoControlOfThePanelIsClippedAtAnyScaleOrInACjkFont) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QWidget* panel = Find<QWidget>("pnl1");
  const QFont system = window_->font();
  for (const char* family : {"", "WenQuanYi Micro Hei"}) {
    for (const double scale : {1.0, 1.5, 2.0}) {
      SCOPED_TRACE(std::string(family) + " " + std::to_string(scale));
      QFont font = system;
      if (*family != 0) font.setFamilies({QString::fromUtf8(family)});
      font.setPointSizeF(system.pointSizeF() * scale);
      window_->setFont(font);
      QCoreApplication::processEvents();
      window_->resize(window_->minimumSizeHint());
      window_->layout()->activate();
      QCoreApplication::processEvents();
      std::vector<std::pair<QWidget*, QRect>> placed;
      for (QWidget* control : panel->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window_.get()) || control == Find<QWidget>("Panel1")) continue;
        if (control->parentWidget() != panel && control->parentWidget()->objectName() != "Panel1") {
          continue;  // a part of a control (the combo's own widgets)
        }
        SCOPED_TRACE(control->objectName().toStdString());
        const QRect in_panel(control->mapTo(panel, QPoint(0, 0)), control->size());
        EXPECT_TRUE(panel->contentsRect().contains(in_panel)) << in_panel.right();
        if (control->objectName() != "lbl1") {  // the name elides
          EXPECT_GE(control->width(), control->sizeHint().width());
          EXPECT_GE(control->height(), control->minimumSizeHint().height());
        }
        for (const auto& [other, rect] : placed) {
          EXPECT_FALSE(rect.intersects(in_panel)) << other->objectName().toStdString();
        }
        placed.emplace_back(control, in_panel);
      }
      EXPECT_EQ(placed.size(), 19u);
      if (const QByteArray dir = qgetenv("VAVAZAV_SHOT_DIR"); !dir.isEmpty()) {
        window_->grab().save(QString::fromUtf8(dir) + QStringLiteral("/panel_%1_%2.png")
                                                          .arg(*family ? "cjk" : "system")
                                                          .arg(qRound(scale * 100)));
      }
    }
  }
}

// Below the menu bar the panel as high as its rows need; the 图表 / 表格 tabs take what the
// status bar leaves and grow with the window, the grid filling its tab; at the minimum size
// every control of the panel is still in view.
TEST_F(WindowTest, PanelOnTopGridFillingTheRestAndAMinimumSizeThatShowsEveryControl) {
  Start();
  window_->show();
  QWidget* menu = Find<QWidget>("menuBar");
  QWidget* panel = Find<QWidget>("pnl1");
  QWidget* tabs = Find<QWidget>("tabs");
  QWidget* grid = Find<QWidget>("strngrd1");
  QWidget* status = window_->StatusBar();
  const int top = menu->height();
  const int high = panel->sizeHint().height();
  EXPECT_EQ(menu->geometry(), QRect(0, 0, window_->width(), top));
  EXPECT_EQ(panel->geometry(), QRect(0, top, window_->width(), high));
  EXPECT_EQ(
      QRect(tabs->mapTo(window_.get(), QPoint(0, 0)), tabs->size()),
      QRect(0, top + high, window_->width(), window_->height() - top - high - status->height()));
  EXPECT_EQ(grid->parentWidget()->size(), grid->size());
  EXPECT_EQ(grid->width(), window_->width());
  EXPECT_EQ(status->geometry().bottom(), window_->height() - 1);
  const QPoint button = Find<QWidget>("btn1")->pos();
  window_->resize(900, 600);
  EXPECT_EQ(panel->width(), 900);
  EXPECT_EQ(panel->height(), high);
  EXPECT_EQ(tabs->height(), 600 - top - high - status->height());
  EXPECT_EQ(grid->width(), 900);
  EXPECT_EQ(Find<QWidget>("btn1")->pos(), button);  // the controls stay where they were

  window_->resize(100, 100);
  EXPECT_EQ(window_->size(), window_->minimumSize());
  for (QWidget* control : panel->findChildren<QWidget*>()) {
    if (!control->isVisibleTo(window_.get())) continue;
    SCOPED_TRACE(control->objectName().toStdString());
    const QRect in_window(control->mapTo(panel, QPoint(0, 0)), control->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), panel->size()).contains(in_window)) << in_window.right();
  }
  EXPECT_GE(grid->height(), 2 * GridView::kRowHeight);
}

TEST_F(WindowTest, StartsWithItsDefaultsAndGroupsButtonsByParent) {
  Start();
  const char* kinds[] = {"rb1", "rb2", "rb4", "rb5", "rb8", "rb6", "rb7"};
  for (const char* name : kinds) {
    EXPECT_EQ(Find<QRadioButton>(name)->isChecked(), std::string(name) == "rb2") << name;
  }
  EXPECT_TRUE(Find<QRadioButton>("rb9")->isChecked());
  EXPECT_FALSE(Find<QRadioButton>("rb10")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("chk1")->isChecked());

  // A kind and a market are chosen independently; within each group one is checked.
  Find<QRadioButton>("rb10")->click();
  Find<QRadioButton>("rb6")->click();
  EXPECT_FALSE(Find<QRadioButton>("rb9")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("rb10")->isChecked());
  for (const char* name : kinds) {
    EXPECT_EQ(Find<QRadioButton>(name)->isChecked(), std::string(name) == "rb6") << name;
  }
  // A click on the checked button keeps it checked, in both groups.
  Find<QRadioButton>("rb6")->click();
  Find<QRadioButton>("rb10")->click();
  EXPECT_TRUE(Find<QRadioButton>("rb6")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("rb10")->isChecked());
}

TEST_F(WindowTest, TabsThroughThePanelInItsOrder) {
  Start();
  const std::vector<std::string> expected = {"rb1", "rb2",  "rb4",     "rb5",  "rb8",
                                             "rb6", "rb7",  "lbledt1", "btn1", "chk1",
                                             "rb9", "rb10", "lbledt2"};
  std::vector<std::string> order;
  QWidget* widget = Find<QWidget>("rb1");
  for (size_t i = 0; i < 200 && order.size() < expected.size();
       ++i, widget = widget->nextInFocusChain()) {
    const std::string name = widget->objectName().toStdString();
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) order.push_back(name);
  }
  EXPECT_EQ(order, expected);
}

// The root is made by the owner's factory while the window is being created, once; the window
// keeps no reference of its own, so the owner's release after the window is the last one.
TEST_F(WindowTest, CreatesTheCatalogWhileBeingBuiltAndLeavesItToItsOwner) {
  Start();
  EXPECT_THAT(created_while_building_, ElementsAre(true));
  ASSERT_NE(catalog_.root, nullptr);
  Request("rb4", "000001");
  window_.reset();
  EXPECT_EQ(catalog_.root.use_count(), 1);
  EXPECT_THAT(created_while_building_, ElementsAre(true));
}

// Discovery's two messages and the window's own make one box: what failed, the registry file and
// key that were read, what to check, and the demo as a hint when nothing is installed.
TEST_F(WindowTest, WithoutTheProductKeyShowsOneBoxNamingWhatWasReadAndTheDemo) {
  Installation described = SampleInstallation();
  described.product_key = false;
  Start(described);
  ASSERT_EQ(sink_->messages.size(), 1u);
  const std::string& box = sink_->messages[0];
  EXPECT_EQ(box.rfind("无Korvel路径\n无数据Korvel\n", 0), 0u) << box;
  EXPECT_THAT(box, ::testing::HasSubstr(written_.registry_file));
  EXPECT_THAT(box, ::testing::HasSubstr("Software\\vek\\VELTRANO"));
  EXPECT_THAT(box, ::testing::HasSubstr("InstPath"));
  EXPECT_THAT(box, ::testing::HasSubstr(kDemoHint));
  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(Status(), "无Korvel路径");
  ASSERT_NE(catalog_.root, nullptr);
  // 确定 blames the installation, not the stock.
  Request("rb4", "000001");
  EXPECT_EQ(Label(), "安装没有打开：无Korvel路径");
  EXPECT_EQ(Grid().RowCount(), 0);
}

// An InstPath that names no folder is said once, in Chinese, with the value, the key and the
// demo, instead of the first file that could not be opened; 确定 then says the installation is
// not open.
TEST_F(WindowTest, AnInstallationFolderThatDoesNotExistIsSaidOnce) {
  written_ = support::WriteInstallation(SampleInstallation(), dir_.path() + "/prefix");
  std::filesystem::remove_all(written_.inst_dir);
  Open();
  EXPECT_THAT(errors_, IsEmpty());
  ASSERT_EQ(sink_->messages.size(), 1u);
  const std::string& box = sink_->messages[0];
  EXPECT_EQ(box.rfind("InstPath 指向的安装文件夹不存在：C:\\VELTRANO\n", 0), 0u) << box;
  EXPECT_THAT(box, ::testing::HasSubstr(written_.registry_file));
  EXPECT_THAT(box, ::testing::HasSubstr("HKEY_LOCAL_MACHINE\\Software\\vek\\VELTRANO"));
  EXPECT_THAT(box, ::testing::HasSubstr(kDemoHint));
  EXPECT_EQ(Status(), "InstPath 指向的安装文件夹不存在：C:\\VELTRANO");
  for (const char* kind : {"rb2", "rb4"}) {
    Request(kind, "000001");
    EXPECT_EQ(Label(), "安装没有打开：InstPath 指向的安装文件夹不存在：C:\\VELTRANO");
  }
  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(sink_->messages.size(), 1u);
}

// A message wider than the label is cut with "…" before the button and whole in the tooltip
// and the status bar.
TEST_F(WindowTest, ALongMessageIsElidedBesideTheButtonAndWholeInTheToolTip) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Wider than the label in any window size the platform gives (the windows plugin's is wider).
  const std::string code = "SZ" + std::string(300, '9');
  Request("rb4", code);
  auto* label = Find<ElidedLabel>("lbl1");
  const std::string whole = view::NoStockText(code);
  EXPECT_EQ(Label(), whole);
  EXPECT_EQ(label->toolTip().toStdString(), whole);
  EXPECT_EQ(Status(), whole);
  const QString shown = label->ShownText();
  EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
  EXPECT_FALSE(label->geometry().intersects(Find<QWidget>("btn1")->geometry()));
  // A short one fits: no tooltip.
  Request("rb4", "000001");
  EXPECT_EQ(label->ShownText(), label->text());
  EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(WindowTest, WithoutTheMarketKeyShowsOneBoxAboutTheMarkets) {
  Installation described = SampleInstallation();
  described.market_key = false;
  Start(described);
  ASSERT_EQ(sink_->messages.size(), 1u);
  const std::string& box = sink_->messages[0];
  EXPECT_EQ(box.rfind("无市场\n\n", 0), 0u) << box;
  EXPECT_THAT(box, ::testing::HasSubstr("Market"));
  EXPECT_THAT(box, ::testing::Not(::testing::HasSubstr(kDemoHint)));
  EXPECT_THAT(errors_, IsEmpty());
  ASSERT_NE(catalog_.root, nullptr);
}

TEST_F(WindowTest, AnErrorWhileCreatingTheCatalogIsShownAndTheWindowStillWorks) {
  Installation described = SampleInstallation();
  described.markets[0].omit_files = {"day.dat"};
  Start(described);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_THAT(errors_[0], ::testing::HasSubstr("day.dat"));
  EXPECT_EQ(catalog_.root, nullptr);
  const char* kinds[] = {"rb1", "rb2", "rb4", "rb5", "rb8", "rb6", "rb7"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    Request(kind, "000001", true);
    EXPECT_EQ(Label(), "安装没有打开：无法读取安装的数据");
  }
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(WindowTest, DispatchesEachKindToItsPresenter) {
  Start();
  EXPECT_THAT(sink_->messages, IsEmpty());
  struct Case {
    const char* kind;
    int cols, rows;  // rows -1: one per bar and a header, checked against the label's count
    int header_col;
    const char* header;
    const char* label;
  };
  const Case cases[] = {
      {"rb4", view::ColumnCount(view::kQuoteColumns), 2, 1, "时间", "平安银行 ms:[0-9]+"},
      {"rb5", view::ColumnCount(view::kTickColumns), 4, 0, "数量", "平安银行 ms:[0-9]+"},
      {"rb8", view::ColumnCount(view::kExRightsColumns), 3, 0, "日期", "平安银行2"},
      {"rb6", view::ColumnCount(view::kFinanceColumns), 2, 1, "报告期", "平安银行"},
      {"rb7", 7, 3, 5, "说明", "平安银行 2条"},
      {"rb1", view::ColumnCount(view::kBarColumns), -1, 2, "开盘", "平安银行 [0-9]+ ms:[0-9]+"},
      {"rb2", view::ColumnCount(view::kBarColumns), -1, 7, "成交额", "平安银行 [0-9]+ ms:[0-9]+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Request(c.kind, "000001");
    EXPECT_THAT(errors_, IsEmpty());
    EXPECT_THAT(Label(), MatchesRegex(c.label));
    EXPECT_EQ(Grid().ColCount(), c.cols);
    EXPECT_EQ(Grid().Cell(c.header_col, 0), c.header);
    int rows = c.rows;
    if (rows < 0)
      rows = platform::StrToInt(Label().substr(Label().find(' ') + 1,
                                               Label().find(" ms:") - Label().find(' ') - 1)) +
             1;
    EXPECT_EQ(Grid().RowCount(), rows);
    // The view follows the grid: one reset per presentation, widths applied.
    GridView* view = window_->Grid();
    EXPECT_EQ(view->model()->rowCount(), Grid().RowCount() - 1);
    EXPECT_EQ(view->model()->columnCount(), Grid().ColCount() - 1);
    EXPECT_EQ(view->verticalHeader()->width(), Grid().ColWidth(0));
    EXPECT_EQ(view->horizontalHeader()->sectionSize(0), Grid().ColWidth(1));
  }
  // 日线 with count 1 shows the three stored days, newest first, then today's bar if any.
  Request("rb1", "000001");
  EXPECT_GE(Grid().RowCount(), 4);
  EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(WindowTest, AnEmptyCodeDoesNothingNotEvenTheSwitch) {
  Start();
  Request("rb7", "000001", /*adjust=*/true);
  ASSERT_EQ(Switch(), 1);
  const std::string label = Label();
  const auto revision = Grid().Revision();
  for (const char* code : {"", "   ", "\t"}) {
    SCOPED_TRACE(::testing::Message() << "'" << code << "'");
    for (const char* kind : {"rb4", "rb1", "rb7"}) {
      Request(kind, code, /*adjust=*/false, "rb9", "x");
      EXPECT_EQ(Switch(), 1);
      EXPECT_EQ(Label(), label);
      EXPECT_EQ(Grid().Revision(), revision);
    }
  }
  EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(WindowTest, SetsTheSwitchFromTheCheckBoxAfterAQuote) {
  Start();
  ASSERT_EQ(Switch(), 0);
  Request("rb4", "000001", /*adjust=*/true);
  EXPECT_THAT(Label(), MatchesRegex("平安银行 ms:[0-9]+"));
  EXPECT_EQ(Switch(), 1);
  Request("rb8", "000001", /*adjust=*/false);
  EXPECT_EQ(Switch(), 0);
}

// A count that is no integer, or one no series exists for, is said in Chinese in the label and
// the status bar, over an empty grid, after the switch was set; no box.
TEST_F(WindowTest, ACountThatIsNoIntegerIsShownAfterTheSwitchWasSet) {
  Start();
  struct Case {
    const char* count;
    const char* label;
  };
  const Case cases[] = {{"x", "多日线数不是整数：“x”"},
                        {"", "多日线数不是整数：“”"},
                        {" ", "多日线数不是整数：“ ”"},
                        {"0", "多日线数须在 1 到 9999 之间：0"},
                        {"-5", "多日线数须在 1 到 9999 之间：-5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.count << "'");
    Request("rb4", "000001");
    ASSERT_GT(Grid().RowCount(), 0);
    Request("rb1", "000001", /*adjust=*/true, "rb9", c.count);
    EXPECT_THAT(errors_, IsEmpty());
    EXPECT_EQ(Switch(), 1);
    EXPECT_EQ(Label(), c.label);
    EXPECT_EQ(Status(), c.label);
    EXPECT_EQ(Grid().RowCount(), 0);
    EXPECT_EQ(window_->Grid()->model()->columnCount(), 0);
    Request("rb7", "000001", /*adjust=*/false);
  }
  // What can be typed at all: counts a series exists for.
  QLineEdit* count = Find<QLineEdit>("lbledt2");
  count->clear();
  QTest::keyClicks(count, "a1b0");
  EXPECT_EQ(count->text().toStdString(), "10");
}

// A failed read shows the error box and leaves an empty grid: the half-written quote grid (its
// shape and headers over the ex-rights rows) belonged to no stock.
TEST_F(WindowTest, AReadErrorInAPresenterIsShownOverAnEmptyGrid) {
  Start();
  Request("rb8", "000001");
  // The other application cut the file in the middle of the quote block: no whole number of
  // slots, a stock list in the middle of a write.
  support::TruncateFile(written_.market_dir("SZ") + "/stkInfo60.dat",
                        support::QuoteOffset(1152, 0) + 10);
  ASSERT_EQ(Switch(), 0);
  Request("rb4", "000001", /*adjust=*/true);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_THAT(errors_[0],
              AllOf(StartsWith("data changed while reading: "),
                    ::testing::AnyOf(::testing::HasSubstr("/SZ/stkInfo60.dat\" has "),
                                     ::testing::HasSubstr("\\SZ\\stkInfo60.dat\" has ")),
                    EndsWith("whole slots")));
  EXPECT_EQ(Label(), "读取失败：" + errors_[0]);
  EXPECT_EQ(Status(), Label());
  EXPECT_EQ(Title(), "vavazav");
  // The switch is set only after the presenter ran, so the error left it as it was.
  EXPECT_EQ(Switch(), 0);
  QAbstractItemModel* model = window_->Grid()->model();
  EXPECT_EQ(model->columnCount(), 0);
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(window_->Grid()->Model()->CornerText().toStdString(), "");
}

// Blanks around the code are ignored; a market typed with the code, or a code only one market
// has, chooses the market; a code both markets have follows the market buttons.
TEST_F(WindowTest, FindsTheStockOfATrimmedCodeAndChoosesItsMarket) {
  Start();
  struct Case {
    const char* market;  // the button checked before the click
    const char* typed;
    const char* code;   // what the edit shows afterwards
    bool shanghai;      // the market chosen afterwards
    const char* label;  // a regex; "" for no such stock
  };
  const Case cases[] = {
      {"rb9", "000001", "000001", false, "平安银行 ms:[0-9]+"},
      {"rb9", "000001 ", "000001", false, "平安银行 ms:[0-9]+"},
      {"rb9", " 000001\t", "000001", false, "平安银行 ms:[0-9]+"},
      {"rb10", "000001", "000001", true, "上证指数 ms:[0-9]+"},  // both markets have it
      {"rb10", "000002", "000002", false, "万科 ms:[0-9]+"},     // only Shenzhen has it
      {"rb9", "600000", "600000", true, "浦发银行 ms:[0-9]+"},
      {"rb9", "SH600000", "600000", true, "浦发银行 ms:[0-9]+"},
      {"rb10", "sz000001", "000001", false, "平安银行 ms:[0-9]+"},
      {"rb9", " SH000001 ", "000001", true, "上证指数 ms:[0-9]+"},
      {"rb9", "999999", "999999", false, ""},
      {"rb10", "SZ600000", "600000", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.market << " '" << c.typed << "'");
    Request("rb4", c.typed, false, c.market);
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Shanghai(), c.shanghai);
    if (std::string(c.label).empty()) {
      EXPECT_EQ(Label(), view::NoStockText((c.shanghai ? "SH" : "SZ") + std::string(c.code)));
      EXPECT_EQ(Grid().RowCount(), 0);
      EXPECT_EQ(Title(), "vavazav");
    } else {
      EXPECT_THAT(Label(), MatchesRegex(c.label));
    }
  }
  EXPECT_THAT(errors_, IsEmpty());
}

// Nothing of one stock is shown under another: a key that names no stock empties the grid, and
// the finance grid does not keep the ex-rights date in its row header.
TEST_F(WindowTest, ANewPresentationStartsFromAnEmptyGrid) {
  Start();
  Request("rb1", "000001");
  ASSERT_GT(Grid().RowCount(), 1);
  Request("rb1", "999999");
  EXPECT_EQ(Label(), view::NoStockText("SZ999999"));
  EXPECT_EQ(Grid().RowCount(), 0);
  EXPECT_EQ(window_->Grid()->model()->rowCount(), 0);
  EXPECT_EQ(Status(), Label());

  Request("rb8", "000001");
  ASSERT_NE(Grid().Cell(0, 1), "");  // the ex-rights date in the row header
  Request("rb6", "000001");
  EXPECT_EQ(Grid().Cell(0, 0), "");
  EXPECT_EQ(Grid().Cell(0, 1), "");
  Request("rb5", "000001");
  ASSERT_EQ(Grid().Cell(0, 0), "数量");
  Request("rb1", "000001");
  EXPECT_EQ(window_->Grid()->Model()->CornerText().toStdString(), "");
}

TEST_F(WindowTest, ANewPresentationShowsItsTopLeftCell) {
  Installation described = SampleInstallation();
  for (int i = 0; i < 400; ++i) {
    support::BarData bar;
    bar.time = kDay - (400 - i) * 86400;
    bar.open = bar.high = bar.low = bar.close = 9.0f;
    bar.volume = 1000;
    described.markets[0].stocks[1].day.push_back(bar);
  }
  Start(described);
  window_->show();
  GridView* view = window_->Grid();
  for (const char* kind : {"rb1", "rb5"}) {
    SCOPED_TRACE(kind);
    Request("rb1", "000002");
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    Request(kind, std::string(kind) == "rb1" ? "000002" : "000001");
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
  }
}

// Numbers stand right in their cells; the ticks' buy mark reads 买 or 卖 in the window while the
// grid (and so the exporter) keeps -1 and 0.
TEST_F(WindowTest, NumbersAreRightAlignedAndTheBuyMarkIsAWord) {
  Start();
  Request("rb5", "000001");
  const GridModel* model = window_->Grid()->Model();
  const int mark = model->BuyMarkColumn();
  ASSERT_GE(mark, 0);
  EXPECT_EQ(Grid().Cell(mark + 1, 0), "买入");
  std::vector<std::string> marks, cells;
  for (int r = 0; r < model->rowCount(); ++r) {
    marks.push_back(model->index(r, mark).data().toString().toStdString());
    cells.push_back(Grid().Cell(mark + 1, r + 1));
  }
  EXPECT_THAT(marks, ElementsAre("买", "卖", "买"));  // newest first
  EXPECT_THAT(cells, ElementsAre("-1", "0", "-1"));
  const auto alignment = [&](int column) {
    return model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
  };
  EXPECT_EQ(alignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);   // 时间
  EXPECT_EQ(alignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignRight);  // 最新价
  EXPECT_EQ(alignment(mark) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  // Another kind has no buy mark column.
  Request("rb1", "000001");
  EXPECT_EQ(model->BuyMarkColumn(), -1);
  EXPECT_EQ(model->index(0, 4).data().toString().toStdString(), Grid().Cell(5, 1));
}

TEST_F(WindowTest, EnterInTheCodeEditPressesTheButton) {
  Start();
  Find<QRadioButton>("rb4")->setChecked(true);
  QLineEdit* code = Find<QLineEdit>("lbledt1");
  code->setText(QStringLiteral("600000"));
  QTest::keyClick(code, Qt::Key_Return);
  EXPECT_THAT(Label(), MatchesRegex("浦发银行 ms:[0-9]+"));
  EXPECT_TRUE(Shanghai());

  // Typing opens the completer's list, which gets the keys; Enter there presses the button too,
  // after the highlighted stock, if any, was chosen.
  QCompleter* completer = window_->CodeCompleter();
  for (const bool highlight : {false, true}) {
    SCOPED_TRACE(highlight);
    Find<QRadioButton>("rb9")->setChecked(true);
    code->setText(QStringLiteral("万科"));
    completer->setCompletionPrefix(code->text());
    completer->complete();
    ASSERT_TRUE(completer->popup()->isVisible());
    if (highlight) {
      code->setText(QStringLiteral("00000"));
      completer->setCompletionPrefix(code->text());
      completer->complete();
      completer->popup()->setCurrentIndex(
          completer->completionModel()->index(completer->completionModel()
                                                  ->match(completer->completionModel()->index(0, 0),
                                                          Qt::DisplayRole, QStringLiteral("600000"))
                                                  .value(0)
                                                  .row(),
                                              0));
    }
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_FALSE(completer->popup()->isVisible());
    if (highlight) {
      EXPECT_EQ(Code(), "600000");
      EXPECT_TRUE(Shanghai());
      EXPECT_THAT(Label(), MatchesRegex("浦发银行 ms:[0-9]+"));
    } else {
      // A name is no code: the button reports it as it would after a click.
      EXPECT_EQ(Label(), view::NoStockText("SZ万科"));
    }
  }
}

// The completer lists both markets' stocks by code, name or the name's pinyin initials, names
// decoded; a choice sets the market and the code.
TEST_F(WindowTest, TheCompleterFindsStocksByCodeOrNameAndSetsTheMarket) {
  Start();
  QCompleter* completer = window_->CodeCompleter();
  ASSERT_EQ(Find<QLineEdit>("lbledt1")->completer(), completer);
  const auto matches = [&](const char* typed) {
    completer->setCompletionPrefix(QString::fromUtf8(typed));
    std::vector<std::string> found;
    const QAbstractItemModel* shown = completer->completionModel();
    for (int i = 0; i < shown->rowCount(); ++i) {
      found.push_back(shown->index(i, 0).data().toString().toStdString());
    }
    return found;
  };
  EXPECT_THAT(matches("00000"),
              ::testing::UnorderedElementsAre("000001 平安银行 SZ", "000002 万科 SZ",
                                              "600000 浦发银行 SH", "000001 上证指数 SH"));
  EXPECT_THAT(matches("浦发"), ElementsAre("600000 浦发银行 SH"));
  // Pinyin initials, in either case.
  EXPECT_THAT(matches("pfyh"), ElementsAre("600000 浦发银行 SH"));
  EXPECT_THAT(matches("WK"), ElementsAre("000002 万科 SZ"));
  EXPECT_THAT(matches("000001"),
              ::testing::UnorderedElementsAre("000001 平安银行 SZ", "000001 上证指数 SH"));

  // The open list is as wide as its entries need, not as the edit.
  window_->show();
  QLineEdit* edit = Find<QLineEdit>("lbledt1");
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("00000"));
  ASSERT_TRUE(completer->popup()->isVisible());
  // (Where the edit is wide enough already, as with Windows' fonts, the list keeps its width.)
  EXPECT_GE(completer->popup()->width(), edit->width());
  const QFontMetrics metrics(completer->popup()->font());
  EXPECT_GE(completer->popup()->viewport()->width(),
            metrics.horizontalAdvance(QString::fromUtf8("600000 浦发银行 SH")));
  completer->popup()->hide();

  emit completer->activated(QString::fromUtf8("000001 上证指数 SH"));
  QCoreApplication::processEvents();
  EXPECT_EQ(Code(), "000001");
  EXPECT_TRUE(Shanghai());
  emit completer->activated(QString::fromUtf8("000002 万科 SZ"));
  QCoreApplication::processEvents();
  EXPECT_EQ(Code(), "000002");
  EXPECT_FALSE(Shanghai());
}

// PageUp and PageDown in the grid or the chart step through the market's stocks by code, with
// the same kind.
TEST_F(WindowTest, PageKeysStepToThePreviousAndNextStockOfTheMarket) {
  Start();
  Request("rb6", "000001");
  GridView* view = window_->Grid();
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(Code(), "000002");
  EXPECT_EQ(Label(), "万科");
  EXPECT_EQ(Grid().Cell(1, 0), "报告期");
  QTest::keyClick(view, Qt::Key_PageDown);  // the last of the market: stays
  EXPECT_EQ(Code(), "000002");
  QTest::keyClick(view, Qt::Key_PageUp);
  EXPECT_EQ(Code(), "000001");
  EXPECT_EQ(Label(), "平安银行");
  QTest::keyClick(view, Qt::Key_PageUp);  // the first: stays
  EXPECT_EQ(Code(), "000001");

  Request("rb4", "000001", false, "rb10");
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(Code(), "600000");
  EXPECT_TRUE(Shanghai());

  // The same keys in the chart.
  Request("rb1", "000001");
  QWidget* chart = Find<QWidget>("chart");
  QTest::keyClick(chart, Qt::Key_PageDown);
  EXPECT_EQ(Code(), "000002");
  EXPECT_THAT(Label(), StartsWith("万科 "));
  QTest::keyClick(chart, Qt::Key_PageUp);
  EXPECT_EQ(Code(), "000001");
  EXPECT_THAT(errors_, IsEmpty());
}

// The window opens on the form's defaults (1-minute bars of SZ000001) when nothing is
// remembered; every presentation names what it shows.
TEST_F(WindowTest, TheTitleNamesWhatIsShown) {
  Start();
  EXPECT_EQ(Title(), "vavazav — 平安银行 SZ000001 1分钟");
  EXPECT_THAT(Status(), StartsWith("共 2 行 · "));
  struct Case {
    const char* kind;
    bool adjust;
    const char* count;
    const char* title;
  };
  const Case cases[] = {
      {"rb1", true, "1", "vavazav — 平安银行 SZ000001 日线 (前复权)"},
      {"rb1", false, "3", "vavazav — 平安银行 SZ000001 3日线"},
      {"rb2", false, "5", "vavazav — 平安银行 SZ000001 5分钟"},
      {"rb4", true, "1", "vavazav — 平安银行 SZ000001 最新行情"},
      {"rb5", false, "1", "vavazav — 平安银行 SZ000001 分笔"},
      {"rb8", false, "1", "vavazav — 平安银行 SZ000001 除权"},
      {"rb6", false, "1", "vavazav — 平安银行 SZ000001 财务"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Request(c.kind, "000001", c.adjust, "rb9", c.count);
    EXPECT_EQ(Title(), c.title);
  }
}

// Rows, load time and the data file's last change in the status bar.
TEST_F(WindowTest, TheStatusBarSaysWhatWasLoadedFromWhichFile) {
  Start();
  Request("rb1", "000001");
  const int rows = Grid().RowCount() - 1;
  EXPECT_THAT(Status(), MatchesRegex("共 " + std::to_string(rows) +
                                     " 行 · 用时 [0-9]+ ms · day\\.dat 更新于 "
                                     "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  Request("rb5", "000001");
  EXPECT_THAT(Status(), MatchesRegex("共 3 行 · 用时 [0-9]+ ms · Report.?\\.dat 更新于 .*"));
  // Minute bars: the newer of the bar file and the ticks' file, which today's bars come from.
  const std::string dir = written_.market_dir("SZ") + "/";
  const auto age = [&](const char* name, int hours) {
    std::filesystem::last_write_time(
        dir + name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
  };
  age("min.dat", 2);
  age("Report.dat", 3);
  Request("rb2", "000001", false, "rb9", "5");
  EXPECT_THAT(Status(), ::testing::HasSubstr(" min.dat 更新于 "));
  age("Report.dat", 1);
  Request("rb2", "000001", false, "rb9", "5");
  EXPECT_THAT(Status(), ::testing::HasSubstr(" Report.dat 更新于 "));
  Request("rb6", "000001");
  EXPECT_THAT(Status(), ::testing::HasSubstr(" stkInfo60.dat 更新于 "));
}

// A header click sorts (numbers as numbers), a second one reverses, a third sorts ascending
// again; the corner restores the presenter's order and selects nothing. Real clicks: the header
// flips its own indicator before it reports the click.
TEST_F(WindowTest, SortsByAHeaderClickAndTheCornerRestoresTheOrder) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Request("rb5", "000001");
  GridView* view = window_->Grid();
  QHeaderView* header = view->horizontalHeader();
  const auto column = [&](int c) {
    std::vector<std::string> out;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
      out.push_back(view->model()->index(r, c).data().toString().toStdString());
    }
    return out;
  };
  const auto first_row_header = [&] {
    return view->model()->headerData(0, Qt::Vertical).toString().toStdString();
  };
  const auto click = [&](int section) {
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  };
  // 最新价, newest tick first.
  ASSERT_THAT(column(2), ElementsAre("10.20", "10.10", "10.00"));
  click(2);
  EXPECT_THAT(column(2), ElementsAre("10.00", "10.10", "10.20"));
  EXPECT_EQ(first_row_header(), "1");  // the row header moves with its row
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  // The sort mark gets room of its own beside the header text.
  EXPECT_GT(header->sectionSize(2), Grid().ColWidth(3));
  click(2);
  EXPECT_THAT(column(2), ElementsAre("10.20", "10.10", "10.00"));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  click(2);
  EXPECT_THAT(column(2), ElementsAre("10.00", "10.10", "10.20"));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  click(1);  // another column starts ascending
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  QAbstractButton* corner =
      view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(corner, nullptr);
  QTest::mouseClick(corner, Qt::LeftButton);
  EXPECT_THAT(column(2), ElementsAre("10.20", "10.10", "10.00"));
  EXPECT_EQ(first_row_header(), "3");
  EXPECT_FALSE(header->isSortIndicatorShown());
  EXPECT_FALSE(view->selectionModel()->hasSelection());
  // A new presentation comes in the presenter's order, and a click sorts ascending.
  click(2);
  click(2);
  Request("rb5", "000001");
  EXPECT_EQ(first_row_header(), "3");
  click(2);
  EXPECT_THAT(column(2), ElementsAre("10.00", "10.10", "10.20"));
}

// Every choice on the panel presents at once, as 确定 would, by real clicks and keys; Enter in
// 多日线数 presents too; 日线 after 15分 starts again at one day.
TEST_F(WindowTest, EveryChoiceOnThePanelPresentsAtOnce) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Request("rb4", "000001");
  ASSERT_EQ(Title(), "vavazav — 平安银行 SZ000001 最新行情");
  QComboBox* periods = Find<QComboBox>("cbb1");
  QComboBox* modes = Find<QComboBox>("cbb2");
  QLineEdit* count = Find<QLineEdit>("lbledt2");
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* title;
  };
  const auto click = [this](const char* name) {
    return [this, name] { QTest::mouseClick(Find<QWidget>(name), Qt::LeftButton); };
  };
  const auto key = [](QWidget* widget, Qt::Key k) {
    return [widget, k] { QTest::keyClick(widget, k); };
  };
  const Step steps[] = {
      {"分笔", click("rb5"), "平安银行 SZ000001 分笔"},
      {"日线", click("rb1"), "平安银行 SZ000001 日线"},
      {"除权", click("chk1"), "平安银行 SZ000001 日线 (前复权)"},
      {"后复权", key(modes, Qt::Key_Down), "平安银行 SZ000001 日线 (后复权)"},
      {"周", key(periods, Qt::Key_Down), "平安银行 SZ000001 周线 (后复权)"},
      {"除权 off", click("chk1"), "平安银行 SZ000001 周线"},
      {"15分",
       [&] {
         for (int i = 0; i < 4; ++i) QTest::keyClick(periods, Qt::Key_Up);
       },
       "平安银行 SZ000001 15分钟"},
      {"日线 after 15分", click("rb1"), "平安银行 SZ000001 日线"},
      {"多日线数 Enter",
       [&] {
         count->selectAll();
         QTest::keyClicks(count, QStringLiteral("3"));
         QTest::keyClick(count, Qt::Key_Return);
       },
       "平安银行 SZ000001 3日线"},
      {"上海", click("rb10"), "上证指数 SH000001 3日线"},
      {"深圳", click("rb9"), "平安银行 SZ000001 3日线"},
      {"财务", click("rb6"), "平安银行 SZ000001 财务"},
      {"分红送配", click("rb7"), "平安银行 SZ000001 分红送配"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(Title(), std::string("vavazav — ") + step.title);
  }
  EXPECT_EQ(periods->currentIndex(), -1);  // no item names 3 days
  Find<QRadioButton>("rb2")->click();
  EXPECT_EQ(Title(), "vavazav — 平安银行 SZ000001 3分钟");
  QTest::mouseClick(Find<QWidget>("rb1"), Qt::LeftButton);
  EXPECT_EQ(count->text().toStdString(), "3");  // n days stay n days: no item was shown
  EXPECT_THAT(errors_, IsEmpty());
}

// The stocks are listed for the completer as the first text is typed in the edit (not while the
// window opens): the first keys typed already complete, Down and Enter in the list choose.
TEST_F(WindowTest, TheFirstKeysTypedInTheCodeEditComplete) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QLineEdit* edit = Find<QLineEdit>("lbledt1");
  QCompleter* completer = edit->completer();
  ASSERT_NE(completer, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("pfyh"));
  ASSERT_TRUE(completer->popup()->isVisible());
  ASSERT_EQ(completer->completionCount(), 1);
  EXPECT_EQ(completer->completionModel()->index(0, 0).data().toString().toStdString(),
            "600000 浦发银行 SH");
  QTest::keyClick(completer->popup(), Qt::Key_Down);
  QTest::keyClick(completer->popup(), Qt::Key_Return);
  EXPECT_FALSE(completer->popup()->isVisible());
  EXPECT_EQ(Code(), "600000");
  EXPECT_TRUE(Shanghai());
  EXPECT_THAT(Label(), StartsWith("浦发银行"));
  EXPECT_THAT(errors_, IsEmpty());
}

// Typing a letter or digit in the grid or the chart opens the search over both markets; Enter
// presents the stock found with the kind chosen and gives the keys back; Esc closes; "/" and
// Ctrl+F open it empty; Enter on an empty search and F5 switch 图表/表格.
TEST_F(WindowTest, TypingAnywhereFindsAStockByCodeNameOrPinyinInitials) {
  Start();
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  Request("rb4", "000002");
  GridView* grid = window_->Grid();
  grid->setFocus();
  SearchPopup* search = window_->Search();
  const auto found = [&] {
    std::vector<std::string> rows;
    for (int i = 0; i < search->List()->count(); ++i) {
      rows.push_back(search->List()->item(i)->text().toStdString());
    }
    return rows;
  };
  QTest::keyClicks(grid, QStringLiteral("pa"));
  ASSERT_TRUE(search->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), search->Edit());
  EXPECT_EQ(search->Edit()->text().toStdString(), "pa");
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("yh"));
  EXPECT_THAT(found(), ElementsAre("000001  平安银行  SZ"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(search->isVisible());
  EXPECT_EQ(Title(), "vavazav — 平安银行 SZ000001 最新行情");
  EXPECT_EQ(QApplication::focusWidget(), grid);

  // A code prefix over both markets; Down picks the second.
  QTest::keyClicks(grid, QStringLiteral("6"));
  EXPECT_THAT(found(), ElementsAre("600000  浦发银行  SH"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("00000"));
  EXPECT_THAT(found(), ::testing::UnorderedElementsAre("000001  平安银行  SZ", "000002  万科  SZ",
                                                       "000001  上证指数  SH"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(search->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), grid);
  EXPECT_EQ(Title(), "vavazav — 平安银行 SZ000001 最新行情");  // Esc presents nothing

  // F-keys choose the kind; the chart types into the search as the grid does.
  QTest::keyClick(grid, Qt::Key_F3);
  EXPECT_EQ(Title(), "vavazav — 平安银行 SZ000001 日线");
  QTest::keyClick(grid, Qt::Key_F5);
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kChartTab);
  QWidget* chart = Find<QWidget>("chart");
  EXPECT_EQ(QApplication::focusWidget(), chart);
  QTest::keyClick(chart, Qt::Key_Slash);
  ASSERT_TRUE(search->isVisible());
  EXPECT_TRUE(search->Edit()->text().isEmpty());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // empty: the other view
  EXPECT_FALSE(search->isVisible());
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kGridTab);
  QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(search->isVisible());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("PFYH"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
  EXPECT_EQ(Title(), "vavazav — 浦发银行 SH600000 日线");
  EXPECT_TRUE(Shanghai());

  struct Key {
    Qt::Key key;
    const char* shown;
  };
  const Key keys[] = {{Qt::Key_F1, "最新行情"}, {Qt::Key_F2, "分笔"}, {Qt::Key_F3, "日线"},
                      {Qt::Key_F4, "1分钟"},    {Qt::Key_F7, "除权"}, {Qt::Key_F8, "分红送配"},
                      {Qt::Key_F10, "财务"}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.shown);
    QTest::keyClick(QApplication::focusWidget(), k.key);
    EXPECT_EQ(Title(), std::string("vavazav — 浦发银行 SH600000 ") + k.shown);
  }
  EXPECT_THAT(errors_, IsEmpty());
}

// Price cells are red above and green below the previous close: the quote's 昨收, the row
// before for ticks and bars; other cells, equal prices and the first row keep the text colour.
TEST_F(WindowTest, PriceCellsAreRedAboveAndGreenBelowThePreviousClose) {
  Installation described = SampleInstallation();
  described.markets[0].stocks[0].ticks[2].price = 9.95f;  // the newest tick falls
  Start(described);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  GridView* view = window_->Grid();
  const auto colour = [&](const char* header, int model_row) {
    for (int c = 0; c < view->model()->columnCount(); ++c) {
      if (view->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(header)) {
        const QVariant v = view->model()->index(model_row, c).data(Qt::ForegroundRole);
        if (!v.isValid()) return std::string("none");
        const QColor got = v.value<QColor>();
        return got == GridModel::kUpColour     ? std::string("red")
               : got == GridModel::kDownColour ? std::string("green")
                                               : std::string("other");
      }
    }
    return std::string("no ") + header;
  };
  Request("rb4", "000001");
  EXPECT_EQ(colour("收盘价", 0), "red");  // 10.23 over 10.1
  EXPECT_EQ(colour("最低价", 0), "green");
  EXPECT_EQ(colour("昨收", 0), "none");
  EXPECT_EQ(colour("精度", 0), "none");
  EXPECT_EQ(colour("总手", 0), "none");
  // Painted so: the 收盘价 cell holds red pixels.
  const QRect cell = view->visualRect(view->model()->index(0, 1));
  const QImage image = view->viewport()->grab(cell).toImage();
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor px = image.pixelColor(x, y);
      red += px.red() > 150 && px.green() < 90 && px.blue() < 90;
    }
  }
  EXPECT_GT(red, 3);

  Request("rb5", "000001");  // newest first: 9.95, 10.1, 10
  EXPECT_EQ(colour("最新价", 0), "green");
  EXPECT_EQ(colour("最新价", 1), "red");
  EXPECT_EQ(colour("最新价", 2), "none");  // the first tick
  EXPECT_EQ(colour("时间", 1), "none");
  // Sorted, each row keeps its own colour.
  view->Sort(2, Qt::AscendingOrder);
  EXPECT_EQ(colour("最新价", 0), "green");
  EXPECT_EQ(colour("最新价", 1), "none");
  EXPECT_EQ(colour("最新价", 2), "red");
  Request("rb1", "000001");  // closes 9, 10, 11 and maybe today's bar
  const int rows = view->model()->rowCount();
  EXPECT_EQ(colour("收盘", rows - 1), "none");
  EXPECT_EQ(colour("收盘", rows - 2), "red");
  EXPECT_EQ(colour("开盘", rows - 2), "red");  // 10 over the close of 9
}

// 自选股: F6 shows it; Ins adds the stock shown, Del removes the selected one, PageUp/PageDown
// and Enter show its stocks; each row has the name, the last price in the stock's decimals and
// the change against the previous close, coloured; the list survives a restart, shown or not.
TEST_F(WindowTest, TheWatchListKeepsTheUsersStocks) {
  const QString path = QString::fromStdString(dir_.path() + "/settings/vavazav.ini");
  QSettings settings(path, QSettings::IniFormat);
  Start(SampleInstallation(), &settings);
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  WatchList* watch = window_->Watch();
  EXPECT_TRUE(watch->isHidden());
  GridView* grid = window_->Grid();
  Request("rb4", "000001");
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Insert);
  EXPECT_FALSE(watch->isHidden());
  Request("rb4", "600000", false, "rb10");
  QTest::keyClick(grid, Qt::Key_Insert);
  QTest::keyClick(grid, Qt::Key_Insert);  // once only
  Request("rb4", "000002");
  QTest::keyClick(grid, Qt::Key_Insert);
  EXPECT_EQ(watch->Keys(), (QStringList{"SZ000001", "SH600000", "SZ000002"}));
  const QTreeWidgetItem* first = watch->topLevelItem(0);
  EXPECT_EQ(first->text(WatchList::kName).toStdString(), "平安银行");
  EXPECT_EQ(first->text(WatchList::kPrice).toStdString(), "10.23");
  EXPECT_EQ(first->text(WatchList::kChange).toStdString(), "+1.29");  // 10.23 / 10.1
  EXPECT_EQ(first->data(WatchList::kChange, Qt::ForegroundRole).value<QColor>(),
            GridModel::kUpColour);

  // The keys of the list, as a user has them.
  watch->setFocus();
  watch->setCurrentItem(watch->topLevelItem(0));
  QTest::keyClick(watch, Qt::Key_PageDown);
  EXPECT_EQ(Title(), "vavazav — 浦发银行 SH600000 最新行情");
  QTest::keyClick(watch, Qt::Key_PageDown);
  EXPECT_EQ(Title(), "vavazav — 万科 SZ000002 最新行情");
  QTest::keyClick(watch, Qt::Key_PageDown);  // the last: stays
  EXPECT_EQ(Title(), "vavazav — 万科 SZ000002 最新行情");
  QTest::keyClick(watch, Qt::Key_PageUp);
  EXPECT_EQ(Title(), "vavazav — 浦发银行 SH600000 最新行情");
  QTest::keyClick(watch, Qt::Key_Delete);
  EXPECT_EQ(watch->Keys(), (QStringList{"SZ000001", "SZ000002"}));
  watch->setCurrentItem(watch->topLevelItem(0));
  QTest::keyClick(watch, Qt::Key_Return);
  EXPECT_EQ(Title(), "vavazav — 平安银行 SZ000001 最新行情");
  QTest::keyClick(watch, Qt::Key_F6);
  EXPECT_TRUE(watch->isHidden());
  QTest::keyClick(grid, Qt::Key_F6);
  EXPECT_FALSE(watch->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), watch);

  window_.reset();
  Open(&settings);
  EXPECT_FALSE(window_->Watch()->isHidden());
  EXPECT_EQ(window_->Watch()->Keys(), (QStringList{"SZ000001", "SZ000002"}));
  EXPECT_EQ(window_->Watch()->topLevelItem(1)->text(WatchList::kName).toStdString(), "万科");

  // Hidden at the close: the next window, which never shows the list, keeps its stocks.
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_->Grid(), Qt::Key_F6);
  ASSERT_TRUE(window_->Watch()->isHidden());
  window_.reset();
  Open(&settings);
  window_.reset();
  Open(&settings);
  EXPECT_TRUE(window_->Watch()->isHidden());
  EXPECT_EQ(window_->Watch()->Keys(), (QStringList{"SZ000001", "SZ000002"}));
  EXPECT_EQ(window_->Watch()->topLevelItem(1)->text(WatchList::kName).toStdString(), "万科");
  EXPECT_THAT(errors_, IsEmpty());
  window_.reset();
}

// 自选股's context menu, chosen with the keys: 删除 on the row under the pointer, 加入当前股票
// on the empty space; with 自动刷新 the rows follow the quotes while the list is shown.
TEST_F(WindowTest, TheWatchListsMenuAndRefresh) {
  const QString path = QString::fromStdString(dir_.path() + "/settings/vavazav.ini");
  QSettings settings(path, QSettings::IniFormat);
  Start(SampleInstallation(), &settings);
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  WatchList* watch = window_->Watch();
  for (const char* code : {"000001", "000002"}) {
    Request("rb4", code);
    QTest::keyClick(window_->Grid(), Qt::Key_Insert);
  }
  ASSERT_EQ(watch->Keys(), (QStringList{"SZ000001", "SZ000002"}));
  // Opens the menu at a point of the list and picks its item number `item` (0: 加入, 1: 删除)
  // with Down and Enter, as a user with the keyboard would.
  const auto choose = [&](QPoint at, int item) {
    QTimer::singleShot(0, [item] {
      QWidget* menu = QApplication::activePopupWidget();
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->objectName().toStdString(), "watchMenu");
      for (int i = 0; i <= item; ++i) QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, watch->viewport()->mapToGlobal(at));
    QApplication::sendEvent(watch->viewport(), &event);
  };
  choose(watch->visualItemRect(watch->topLevelItem(0)).center(), 1);
  EXPECT_EQ(watch->Keys(), (QStringList{"SZ000002"}));
  Request("rb4", "600000", false, "rb10");
  choose(QPoint(5, watch->viewport()->height() - 5), 0);
  EXPECT_EQ(watch->Keys(), (QStringList{"SZ000002", "SH600000"}));

  // The other program writes a new price; the next round of 自动刷新 shows it.
  Find<QCheckBox>("chk2")->setChecked(true);
  support::Installation moved = SampleInstallation();
  moved.markets[1].stocks[0].quote.close = 9.6f;
  support::WriteInstallation(moved, written_.prefix_dir);
  const QTreeWidgetItem* row = watch->topLevelItem(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return row->text(WatchList::kPrice) == "9.60"; }, 5000));
  EXPECT_EQ(row->text(WatchList::kChange).toStdString(), "-4.95");  // 9.6 / 10.1
  EXPECT_EQ(row->data(WatchList::kChange, Qt::ForegroundRole).value<QColor>(),
            GridModel::kDownColour);

  window_.reset();
  Open(&settings);
  EXPECT_EQ(window_->Watch()->Keys(), (QStringList{"SZ000002", "SH600000"}));
  EXPECT_THAT(errors_, IsEmpty());
  window_.reset();
}

// Geometry, market, code, kind, count, adjustment and column order survive a restart, in the
// settings file the window was given.
TEST_F(WindowTest, RemembersItsStateInTheSettingsItWasGiven) {
  const QString path = QString::fromStdString(dir_.path() + "/settings/vavazav.ini");
  {
    QSettings settings(path, QSettings::IniFormat);
    Start(SampleInstallation(), &settings);
    window_->setGeometry(100, 120, 820, 530);
    Request("rb5", "000001");
    QHeaderView* cols = window_->Grid()->horizontalHeader();
    cols->moveSection(2, 0);  // 最新价 first
    Request("rb6", "600000", /*adjust=*/true, "rb10", "5");
    window_.reset();
  }
  ASSERT_TRUE(QFileInfo::exists(path));
  QSettings settings(path, QSettings::IniFormat);
  Start(SampleInstallation(), &settings);
  EXPECT_EQ(window_->geometry(), QRect(100, 120, 820, 530));
  EXPECT_TRUE(Find<QRadioButton>("rb6")->isChecked());
  EXPECT_TRUE(Shanghai());
  EXPECT_EQ(Code(), "600000");
  EXPECT_EQ(Find<QLineEdit>("lbledt2")->text().toStdString(), "5");
  EXPECT_TRUE(Find<QCheckBox>("chk1")->isChecked());
  Request("rb5", "000001");
  QHeaderView* cols = window_->Grid()->horizontalHeader();
  EXPECT_EQ(cols->logicalIndex(0), 2);
  EXPECT_EQ(cols->logicalIndex(1), 0);
  window_.reset();  // saves into `settings`, which ends with this test
}

}  // namespace
}  // namespace vavazav::app
