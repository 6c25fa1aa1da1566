// The viewer's side of scripts/race: one window over the race installation shows SZ000001's
// kinds in turn, each asked for with 确定 and then followed by 自动刷新 (its timer shortened)
// while vavazav-race-writer changes the files. Every sample of the grid must hold the stock's
// own rows: the race writer's records carry their stock in their values. Runs only when
// scripts/race sets VAVAZAV_RACE_REGISTRY (and VAVAZAV_RACE_SECONDS).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/grid_view.h"
#include "app/live_refresh.h"
#include "app/main_window.h"
#include "data/catalog/zong_li.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "view/string_grid.h"

namespace vavazav::app {
namespace {

constexpr double kIdUnit = 100000;  // stock N's values are N * kIdUnit + index

struct RaceKind {
  const char* button;
  int tagged_column;  // the column whose values carry the stock
  bool indexed;       // rows are records 0..n-1, newest first, in the tagged column
};

// The tick grid's 总手, the bar grid's 成交量, the quote's 总手, finance's first figure,
// ex-rights' 分红 (the stock's number itself).
const RaceKind kKinds[] = {{"rb5", 26, true},  {"rb1", 6, true},  {"rb2", 6, true},
                           {"rb4", 26, false}, {"rb6", 4, false}, {"rb8", 4, false}};

struct Tally {
  int samples = 0, rows = 0, foreign = 0, failures_said = 0, empty = 0;
};

// Stock 1's rows only; stored minute bars carry their index, today's (made from the ticks) do
// not, so only the tagged ones are checked there.
void Check(const view::StringGrid& grid, const RaceKind& kind, Tally& tally) {
  ++tally.samples;
  if (grid.RowCount() <= 1) {
    ++tally.empty;
    return;
  }
  for (int row = 1; row < grid.RowCount(); ++row) {
    const double value = std::atof(grid.Cell(kind.tagged_column, row).c_str());
    const bool tagged = kind.button == std::string("rb8") || value >= kIdUnit;
    if (!tagged) continue;
    ++tally.rows;
    const int id = kind.button == std::string("rb8") ? static_cast<int>(value)
                                                     : static_cast<int>(value / kIdUnit);
    if (id != 1) {
      ++tally.foreign;
      std::printf("foreign row: kind %s row %d value %s\n", kind.button, row,
                  grid.Cell(kind.tagged_column, row).c_str());
    }
  }
}

TEST(RaceViewerTest, AutoRefreshShowsOnlyTheStocksOwnRows) {
  const char* registry = std::getenv("VAVAZAV_RACE_REGISTRY");
  if (registry == nullptr) GTEST_SKIP() << "run by scripts/race";
  const char* seconds_text = std::getenv("VAVAZAV_RACE_SECONDS");
  const double seconds = seconds_text != nullptr ? std::atof(seconds_text) : 10;

  platform::Environment env;
  env.registry = platform::LoadRegistryFile(registry);
  env.files = platform::MakeNativeFileSystem(platform::WinePrefixOfRegistryFile(registry));
  CatalogSlot catalog;
  catalog.create = [env] { return std::make_shared<data::catalog::TZongLi>(env); };
  int boxes = 0;
  UiHooks hooks;
  hooks.show_message = [&](QWidget*, const std::string&) { ++boxes; };
  hooks.show_error = [&](QWidget*, const std::string&) { ++boxes; };
  TForm1 window(catalog, hooks, nullptr);
  window.resize(900, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* live = window.findChild<QCheckBox*>(QStringLiteral("chk2"));
  auto* ok = window.findChild<QPushButton*>(QStringLiteral("btn1"));
  window.findChild<QRadioButton*>(QStringLiteral("rb9"))->setChecked(true);
  window.findChild<QLineEdit*>(QStringLiteral("lbledt1"))->setText(QStringLiteral("000001"));

  Tally tally;
  const auto start = std::chrono::steady_clock::now();
  const auto per_kind = std::chrono::duration<double>(seconds / std::size(kKinds));
  for (const RaceKind& kind : kKinds) {
    QTest::mouseClick(window.findChild<QRadioButton*>(QString::fromLatin1(kind.button)),
                      Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);
    window.Live()->Timer()->setInterval(40);
    const auto end = start + per_kind * (&kind - kKinds + 1);
    while (std::chrono::steady_clock::now() < end) {
      // A failed re-presentation switches 自动刷新 off (after its box); the user turns it on.
      if (!live->isChecked()) QTest::mouseClick(live, Qt::LeftButton);
      window.Live()->Timer()->setInterval(40);
      QTest::qWait(50);
      if (window.findChild<QStatusBar*>()->currentMessage().startsWith(
              QStringLiteral("读取失败"))) {
        ++tally.failures_said;
      }
      Check(window.Grid()->Grid(), kind, tally);
    }
  }
  std::printf(
      "viewer: %d samples, %d rows checked, %d rows of another stock, %d samples over an empty "
      "grid, %d read failures said in the status bar, %d error boxes\n",
      tally.samples, tally.rows, tally.foreign, tally.empty, tally.failures_said, boxes);
  EXPECT_EQ(tally.foreign, 0);
  EXPECT_GT(tally.rows, 0);
}

}  // namespace
}  // namespace vavazav::app
