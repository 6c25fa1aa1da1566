// The readers as a stock of the real catalog hands them out, over a whole written installation.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/ivek.h"
#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"

namespace vavazav::data {
namespace {

using vavazav::test::Installation;
using vavazav::test::MarketData;
using vavazav::test::StockData;
using vavazav::test::TempDir;
using vavazav::test::WriteInstallation;

constexpr int32_t kJan2Of2024 = 1704153600;

// Derives a stock's values from base, so that a number read back tells which stock and which
// installation it came from. With base 10 the close is 10.25, the tick prices are 10, 11 and 12,
// and FixedAssets is 17.
StockData Stock(const std::string& code, float base) {
  StockData s;
  s.code = code;
  s.quote.close = base + 0.25f;
  s.quote.time = kJan2Of2024 + 15 * 3600;
  for (int i = 0; i < 3; ++i) {
    vavazav::test::TickData t;
    t.price = base + static_cast<float>(i);
    // The volumes are a running total of 100, 200, 300; GetCurrentVolume(2) is the difference 200
    // - 100.
    t.volume = 100.0f * static_cast<float>(i + 1);
    t.flags = 128;
    s.ticks.push_back(t);
  }
  s.ex_rights = {{kJan2Of2024, 0.1f, 0, 0, 0.5f}, {kJan2Of2024 + 86400, 0.3f, 0, 0, base}};
  s.finance.update_date = 20240102;
  s.finance.figures[13] = base + 7;  // FixedAssets
  return s;
}

Installation TwoStocks(float base, int32_t report_stamp) {
  MarketData sz;
  sz.report_stamp = report_stamp;
  // The stock under test is second in the list, so a reader that used the first slot would show a
  // close of 110.25 and not 10.25.
  sz.stocks = {Stock("000002", base + 100), Stock("000001", base)};
  Installation installation;
  installation.markets = {sz};
  return installation;
}

TEST(StockReadersTest, AStockHandsOutReadersOfItsOwnSlotAndServesARepointedMarket) {
  TempDir dir;
  const auto installation = WriteInstallation(TwoStocks(10, 1), dir.path() + "/first");
  auto catalog = vavazav::test::OpenCatalog(installation);
  ASSERT_TRUE(catalog);
  auto stock = catalog->FindStock("SZ000001");
  ASSERT_TRUE(stock);

  auto quote = stock->GetHq0();
  ASSERT_TRUE(quote);
  quote->Refresh();
  EXPECT_EQ(quote->GetClose(), 10.25f);
  auto ticks = stock->GetFenBi();
  ASSERT_TRUE(ticks);
  ASSERT_EQ(ticks->GetCount(), 3);
  // Tick numbers start at 1, so 3 is the last tick: 10 + 2.
  EXPECT_EQ(ticks->GetPrice(3), 12.0f);
  EXPECT_EQ(ticks->GetCurrentVolume(2), 100.0f);
  EXPECT_TRUE(ticks->IsBuy(1));
  auto ex_rights = stock->GetChuQuan();
  ASSERT_TRUE(ex_rights);
  ASSERT_EQ(ex_rights->GetCount(), 2);
  ASSERT_TRUE(ex_rights->SelectRecord(2));
  EXPECT_EQ(ex_rights->GetDividend(), 10.0f);
  auto finance = stock->GetCw0();
  ASSERT_TRUE(finance);
  EXPECT_EQ(finance->GetFixedAssets(), 17.0f);
  EXPECT_EQ(finance->GetUpdateDateText(), "20240102");

  // Same layout, other values: the readers of the old stock read the new files at once (the
  // ticks by the new file's other ChangeStamp).
  const auto second = WriteInstallation(TwoStocks(50, 2), dir.path() + "/second");
  auto market = catalog->FindMarket("SZ");
  ASSERT_TRUE(market);
  // The readers fetched above are kept; none is asked for again after the market moves.
  market->SetPath(second.market_dir("SZ") + "/");
  quote->Refresh();
  EXPECT_EQ(quote->GetClose(), 50.25f);
  // The ticks get no refresh call, unlike the quote and the finance block. The count is 3 in both
  // installations, so it is the price that shows the switch.
  EXPECT_EQ(ticks->GetCount(), 3);
  EXPECT_EQ(ticks->GetPrice(3), 52.0f);
  finance->ReadBlock();
  EXPECT_EQ(finance->GetFixedAssets(), 57.0f);
}

}  // namespace
}  // namespace vavazav::data
