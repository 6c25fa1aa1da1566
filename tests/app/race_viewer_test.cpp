// The viewer's side of scripts/race: a window per stock and kind (both stocks; ticks, daily and
// 1-minute bars, the quote, finance and ex-rights), each asked for by clicks and then followed by
// 自动刷新 (its timer shortened) for the whole race while vavazav-race-writer changes the files.
// Every sample of every grid must hold its stock's own rows: the race writer's records carry
// their stock in their values. Runs only when scripts/race sets VAVAZAV_RACE_REGISTRY (and
// VAVAZAV_RACE_SECONDS).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/grid_view.h"
#include "app/live_refresh.h"
#include "app/main_window.h"
#include "data/catalog/zong_li.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "view/string_grid.h"

namespace vavazav::app {
namespace {

constexpr double kIdUnit = 100000;  // stock N's values are N * kIdUnit + index

struct RaceKind {
  const char* button;
  const char* name;
  int tagged_column;  // the column whose values carry the stock
  bool indexed;       // the tagged rows are records 0..n-1 (ticks, daily bars)
  bool plain_id;      // the value is the stock's number itself (ex-rights' 分红)
};

// The tick grid's 总手, the bar grid's 成交量, the quote's 总手, finance's first figure,
// ex-rights' 分红.
const RaceKind kKinds[] = {
    {"rb5", "ticks", 26, true, false},   {"rb1", "day", 6, true, false},
    {"rb2", "minute", 6, false, false},  {"rb4", "quote", 26, false, false},
    {"rb6", "finance", 4, false, false}, {"rb8", "exrights", 4, false, true}};

struct Tally {
  int samples = 0, rows = 0, foreign = 0, not_prefix = 0, failures_said = 0, changes_said = 0,
      empty = 0;
  std::map<std::string, int> rows_by_kind;
};

// A cell as the number it shows: the grid groups the digits of volumes.
double CellValue(const std::string& cell) {
  std::string digits;
  for (const char c : cell) {
    if (c != ',') digits += c;
  }
  return std::atof(digits.c_str());
}

// Stock `id`'s rows only; stored bars and ticks carry their index, rows made of others (today's
// minute bars from the ticks) do not, so only the tagged ones are checked.
void Check(const view::StringGrid& grid, const RaceKind& kind, int id, Tally& tally) {
  ++tally.samples;
  if (grid.RowCount() <= 1) {
    ++tally.empty;
    return;
  }
  std::vector<int> indexes;
  for (int row = 1; row < grid.RowCount(); ++row) {
    const std::string cell = grid.Cell(kind.tagged_column, row);
    const double value = CellValue(cell);
    if (!kind.plain_id && value < kIdUnit) continue;
    ++tally.rows;
    ++tally.rows_by_kind[kind.name];
    const int shown = kind.plain_id ? static_cast<int>(value) : static_cast<int>(value / kIdUnit);
    if (!kind.plain_id) indexes.push_back(static_cast<int>(std::fmod(value, kIdUnit)));
    if (shown != id) {
      ++tally.foreign;
      std::printf("foreign row: stock %d, %s, row %d: %s\n", id, kind.name, row, cell.c_str());
    }
  }
  if (!kind.indexed) return;
  std::sort(indexes.begin(), indexes.end());
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (indexes[i] != static_cast<int>(i)) {
      ++tally.not_prefix;
      std::printf("rows that are no prefix of the records: stock %d, %s\n", id, kind.name);
      break;
    }
  }
}

struct Watched {
  std::unique_ptr<CatalogSlot> catalog;
  std::unique_ptr<TForm1> window;
  const RaceKind* kind;
  int id;
};

TEST(RaceViewerTest, AutoRefreshShowsOnlyTheStocksOwnRows) {
  const char* registry = std::getenv("VAVAZAV_RACE_REGISTRY");
  if (registry == nullptr) GTEST_SKIP() << "run by scripts/race";
  const char* seconds_text = std::getenv("VAVAZAV_RACE_SECONDS");
  const double seconds = seconds_text != nullptr ? std::atof(seconds_text) : 10;

  platform::Environment env;
  env.registry = platform::LoadRegistryFile(registry);
  env.files = platform::MakeNativeFileSystem(platform::WinePrefixOfRegistryFile(registry));
  int boxes = 0;
  UiHooks hooks;
  hooks.show_message = [&](QWidget*, const std::string&) { ++boxes; };
  hooks.show_error = [&](QWidget*, const std::string&) { ++boxes; };
  std::vector<Watched> watched;
  for (int id = 1; id <= 2; ++id) {
    for (const RaceKind& kind : kKinds) {
      Watched& w = watched.emplace_back();
      w.kind = &kind;
      w.id = id;
      w.catalog = std::make_unique<CatalogSlot>();
      // The files may be in the middle of a write when a window opens: it tries again.
      w.catalog->create = [env] {
        for (;;) {
          try {
            return std::make_shared<data::catalog::TZongLi>(env);
          } catch (const platform::Error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }
      };
      w.window = std::make_unique<TForm1>(*w.catalog, hooks, nullptr);
      TForm1& window = *w.window;
      window.resize(700, 400);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      QTest::mouseClick(window.findChild<QRadioButton*>(QStringLiteral("rb9")), Qt::LeftButton);
      auto* code = window.findChild<QLineEdit*>(QStringLiteral("lbledt1"));
      code->clear();
      QTest::keyClicks(code, QStringLiteral("00000") + QString::number(id));
      QTest::mouseClick(window.findChild<QRadioButton*>(QString::fromLatin1(kind.button)),
                        Qt::LeftButton);
      QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btn1")), Qt::LeftButton);
      QTest::mouseClick(window.findChild<QCheckBox*>(QStringLiteral("chk2")), Qt::LeftButton);
      window.Live()->Timer()->setInterval(40);
    }
  }
  const int boxes_at_start = boxes;  // a window that opened on a file mid-write

  Tally tally;
  int live_off = 0;
  std::map<std::string, int> said;  // VAVAZAV_RACE_VERBOSE: the failures said, by their start
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    QTest::qWait(50);
    for (Watched& w : watched) {
      auto* live = w.window->findChild<QCheckBox*>(QStringLiteral("chk2"));
      if (!live->isChecked()) {
        ++live_off;  // 自动刷新 stays on whatever a round meets
        QTest::mouseClick(live, Qt::LeftButton);
        w.window->Live()->Timer()->setInterval(40);
      }
      const QString status = w.window->findChild<QStatusBar*>()->currentMessage();
      if (status.startsWith(QStringLiteral("读取失败"))) {
        ++tally.failures_said;
        if (status.contains(QStringLiteral("data changed while reading"))) ++tally.changes_said;
        if (std::getenv("VAVAZAV_RACE_VERBOSE")) {
          ++said[status.right(50).toStdString() + " / " + w.kind->name];
        }
      }
      Check(w.window->Grid()->Grid(), *w.kind, w.id, tally);
    }
  }
  for (const auto& [text, times] : said) std::printf("said: %d %s\n", times, text.c_str());
  std::string by_kind;
  for (const auto& [name, rows] : tally.rows_by_kind) {
    by_kind += (by_kind.empty() ? "" : ", ") + name + " " + std::to_string(rows);
  }
  std::printf(
      "viewer: %zu windows, %d samples, %d rows checked (%s), %d rows of another stock, %d row "
      "sets that are no prefix of the records, %d samples over an empty grid, %d read failures "
      "said in the status bar (%d of them \"data changed while reading\"), %d error boxes during "
      "the race, 自动刷新 found off %d times\n",
      watched.size(), tally.samples, tally.rows, by_kind.c_str(), tally.foreign, tally.not_prefix,
      tally.empty, tally.failures_said, tally.changes_said, boxes - boxes_at_start, live_off);
  EXPECT_EQ(tally.foreign, 0);
  EXPECT_EQ(tally.not_prefix, 0);
  EXPECT_EQ(boxes - boxes_at_start, 0);
  EXPECT_EQ(live_off, 0);
  EXPECT_GT(tally.rows, 0);
}

}  // namespace
}  // namespace vavazav::app
