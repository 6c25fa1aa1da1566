#include "app/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/grid_view.h"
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
using ::testing::MatchesRegex;
using ::testing::StartsWith;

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

// SZ000001 with data of every kind, SH600000 with a quote only.
Installation SampleInstallation() {
  StockData szse = Stock("000001", "平安银行");
  for (int i = 0; i < 3; ++i) {
    support::TickData tick;
    tick.time = kDay + 9 * 3600 + 30 * 60 + 60 * i;
    tick.price = 10.0f + 0.1f * static_cast<float>(i);
    tick.volume = 100.0f * static_cast<float>(i + 1);
    tick.amount = tick.volume * tick.price;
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
  sz.stocks = {szse};
  MarketData sh;
  sh.name = "SH";
  sh.stocks = {Stock("600000", "浦发银行")};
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
  void Start(const Installation& described = SampleInstallation()) {
    written_ = support::WriteInstallation(described, dir_.path() + "/prefix");
    const platform::Environment env = support::EnvironmentFor(written_, sink_);
    catalog_.create = [this, env] {
      created_while_building_.push_back(window_ == nullptr);
      return std::make_shared<data::catalog::TZongLi>(env);
    };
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

// The controls as the window's design lists them: kind, parent, caption and the settings text
// "at left, top" with an optional "; width × height". Without a size, a control is as large as
// its caption needs.
TEST_F(WindowTest, HasEveryControlWithItsNameCaptionPlaceAndParent) {
  Start();
  struct Control {
    const char* name;
    const char* kind;
    const char* parent;
    const char* caption;
    const char* settings;
  };
  const Control controls[] = {
      {"lbl1", "label", "pnl1", "股票名称\r\n", "at 208, 72; 177 × 26"},
      {"rb1", "radio button", "pnl1", "日线", "at 8, 8"},
      {"rb2", "radio button", "pnl1", "分钟", "at 80, 8"},
      {"rb4", "radio button", "pnl1", "最新行情", "at 248, 24"},
      {"rb5", "radio button", "pnl1", "分笔", "at 344, 24"},
      {"rb8", "radio button", "pnl1", "除权\u3000", "at 448, 17; 65 × 32"},
      {"rb6", "radio button", "pnl1", "财务", "at 536, 24"},
      {"rb7", "radio button", "pnl1", "分红送配", "at 592, 24"},
      {"lbledt1", "edit with a label", "pnl1", "000001", "at 80, 72; width 121"},
      {"btn1", "button", "pnl1", "确定", "at 384, 64; 59 × 33"},
      {"chk1", "check box", "pnl1", "除权", "at 448, 56"},
      {"Panel1", "panel", "pnl1", "", "at 1, 48; 65 × 56"},
      {"rb9", "radio button", "Panel1", "深圳", "at 8, 16"},
      {"rb10", "radio button", "Panel1", "上海", "at 8, 40"},
      {"lbledt2", "edit with a label", "pnl1", "1", "at 72, 32; width 57"},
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

    std::string settings = c.settings;
    if (const size_t times = settings.find("×"); times != std::string::npos) {
      settings.replace(times, std::string("×").size(), "x");  // the C library reads bytes only
    }
    int left = 0, top = 0, width = 0, height = 0;
    const char* text = settings.c_str();
    const int given = std::sscanf(text, "at %d, %d; %d x %d", &left, &top, &width, &height);
    const bool width_only = std::sscanf(text, "at %d, %d; width %d", &left, &top, &width) == 3;
    ASSERT_TRUE(given == 2 || given == 4 || width_only) << c.settings;
    EXPECT_EQ(widget->pos(), QPoint(left, top));
    if (given == 4 || width_only) {
      EXPECT_EQ(widget->width(), width);
    } else {
      EXPECT_GE(widget->width(), widget->sizeHint().width());
    }
    if (given == 4) {
      EXPECT_EQ(widget->height(), height);
    }
  }
  EXPECT_EQ(Find<QLabel>("lbledt1Label")->text().toStdString(), "代码");
  EXPECT_EQ(Find<QLabel>("lbledt2Label")->text().toStdString(), "多日线数");
  EXPECT_EQ(window_->objectName(), "Form1");
  EXPECT_EQ(window_->windowTitle(), "Form1");
  EXPECT_EQ(window_->geometry(), QRect(234, 214, 746, 480));
}

// Below the menu bar the panel, then the 图表 / 表格 tabs filling the rest; the grid fills its tab.
TEST_F(WindowTest, PanelOnTopAndGridFillingTheRest) {
  Start();
  window_->show();
  QWidget* menu = Find<QWidget>("menuBar");
  QWidget* panel = Find<QWidget>("pnl1");
  QWidget* tabs = Find<QWidget>("tabs");
  QWidget* grid = Find<QWidget>("strngrd1");
  const int top = menu->height();
  EXPECT_EQ(menu->geometry(), QRect(0, 0, window_->width(), top));
  EXPECT_EQ(panel->geometry(), QRect(0, top, window_->width(), 105));
  EXPECT_EQ(tabs->geometry(),
            QRect(0, top + 105, window_->width(), window_->height() - top - 105));
  EXPECT_EQ(grid->parentWidget()->size(), grid->size());
  EXPECT_EQ(grid->width(), window_->width());
  window_->resize(900, 600);
  EXPECT_EQ(panel->width(), 900);
  EXPECT_EQ(tabs->height(), 600 - top - 105);
  EXPECT_EQ(grid->width(), 900);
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

TEST_F(WindowTest, WithoutTheProductKeyShowsDiscoveryTwiceThenNoData) {
  Installation described = SampleInstallation();
  described.product_key = false;
  Start(described);
  EXPECT_THAT(sink_->messages, ElementsAre("无Korvel路径", "无Korvel路径", "无数据Korvel"));
  EXPECT_THAT(errors_, IsEmpty());
  ASSERT_NE(catalog_.root, nullptr);
  Request("rb4", "000001");
  EXPECT_EQ(Label(), view::NoStockText("SZ000001"));
}

TEST_F(WindowTest, WithoutTheMarketKeyShowsNoMarketOnce) {
  Installation described = SampleInstallation();
  described.market_key = false;
  Start(described);
  EXPECT_THAT(sink_->messages, ElementsAre("无市场"));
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
    EXPECT_EQ(Label(), view::NoStockText("SZ000001"));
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
      {"rb7", 7, 3, 5, "说明", "平安银行2"},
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

TEST_F(WindowTest, ACountThatIsNoIntegerIsShownAfterTheSwitchWasSet) {
  Start();
  Request("rb4", "000001");
  const std::string label = Label();
  const auto revision = Grid().Revision();
  for (const char* count : {"x", "", " "}) {
    SCOPED_TRACE(::testing::Message() << "'" << count << "'");
    errors_.clear();
    Request("rb1", "000001", /*adjust=*/true, "rb9", count);
    EXPECT_THAT(errors_, ElementsAre(std::string("'") + count + "' is not a valid integer value"));
    EXPECT_EQ(Switch(), 1);
    EXPECT_EQ(Label(), label);
    EXPECT_EQ(Grid().Revision(), revision);
    catalog_.root->GetChuQuanSwitch()->SetEnabled(0);
  }
}

TEST_F(WindowTest, AReadErrorInAPresenterIsShownAndKeepsWhatWasWritten) {
  Start();
  Request("rb8", "000001");
  const std::string label = Label();
  // The other application cut the file in the middle of the quote block.
  support::TruncateFile(written_.market_dir("SZ") + "/stkInfo60.dat",
                        support::QuoteOffset(1152, 0) + 10);
  ASSERT_EQ(Switch(), 0);
  Request("rb4", "000001", /*adjust=*/true);
  EXPECT_THAT(errors_, ElementsAre(AllOf(StartsWith("Stream read error: "),
                                         EndsWith("/SZ/stkInfo60.dat\""))));
  EXPECT_EQ(Label(), label);
  // The switch is set only after the presenter ran, so the error left it as it was.
  EXPECT_EQ(Switch(), 0);
  // The quote grid's shape and headers were written before the read; the view shows them.
  QAbstractItemModel* model = window_->Grid()->model();
  EXPECT_EQ(model->columnCount(), view::ColumnCount(view::kQuoteColumns) - 1);
  EXPECT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), "时间");
}

TEST_F(WindowTest, BuildsTheKeyFromTheMarketAndTheUntrimmedCode) {
  Start();
  struct Case {
    const char* market;
    const char* code;
    std::string label;  // a regex
  };
  const Case cases[] = {
      {"rb9", "000001", "平安银行 ms:[0-9]+"},
      {"rb9", "000001 ", "平安银行 ms:[0-9]+"},
      {"rb10", "600000", "浦发银行 ms:[0-9]+"},
      {"rb9", " 000001", ""},
      {"rb10", "000001", ""},
      {"rb9", "600000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.market << " '" << c.code << "'");
    Request("rb4", c.code, false, c.market);
    if (c.label.empty()) {
      const std::string key = (std::string(c.market) == "rb9" ? "SZ" : "SH") + std::string(c.code);
      EXPECT_EQ(Label(), view::NoStockText(key));
    } else {
      EXPECT_THAT(Label(), MatchesRegex(c.label));
    }
  }
  EXPECT_THAT(errors_, IsEmpty());
}

}  // namespace
}  // namespace vavazav::app
