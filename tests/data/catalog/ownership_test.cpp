// Nothing holds its owner: releasing the root releases every object of the catalog, and a stock
// kept by someone keeps only what it needs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/data/catalog/catalog_fixture.h"

namespace vavazav::test {
namespace {

// Starts each test with an open root over two markets. SZ000001 is the one stock that has
// ex-rights, bars and ticks, which is why the tests below pick it.
class OwnershipTest : public CatalogTest {
 protected:
  void SetUp() override {
    Installation described =
        Describe({Market("SH", {"600000"}), Market("SZ", {"000001", "000002"})});
    // Index 1 is SZ, by the order given to Describe above, and its stock 0 is 000001.
    StockData& s = described.markets[1].stocks[0];
    s.ex_rights = {ExRightsData{1000, 0.1f, 0, 0, 0}};
    s.day = {BarData{}};
    s.min1 = {BarData{}};
    s.min5 = {BarData{}};
    s.ticks = {TickData{}};
    root_ = Open(Write(described));
    ASSERT_EQ(root_->GetMarketCount(), 2);
  }

  // Weak references to everything reachable from the root, including on-demand series.
  struct Watched {
    std::vector<std::pair<std::string, std::weak_ptr<void>>> objects;
    template <typename T>
    void Add(const std::string& name, const std::shared_ptr<T>& p) {
      // A null result is left out, since its weak reference would be expired from the start and
      // prove nothing. The cast to void shares the original's control block, so expiry still
      // follows the real owners.
      if (p) objects.emplace_back(name, std::weak_ptr<void>(std::static_pointer_cast<void>(p)));
    }
  };
  // The strong pointers are locals of the loops, so the returned list itself keeps nothing alive.
  Watched WatchAll() {
    Watched w;
    w.Add("root", root_);
    w.Add("switch", root_->GetChuQuanSwitch());
    for (int32_t m = 0; m < root_->GetMarketCount(); ++m) {
      auto market = root_->GetMarket(m);
      const std::string name = market->GetName();
      w.Add(name, market);
      w.Add(name + " context", market->GetContext());
      w.Add(name + " files", market->GetContext()->GetFiles());
      for (int32_t i = 0; i < market->GetStockCount(); ++i) {
        auto stock = market->GetStock(i);
        const std::string s = name + stock->GetCode();
        w.Add(s, stock);
        w.Add(s + " ex-rights", stock->GetChuQuan());
        w.Add(s + " finance", stock->GetCw0());
        w.Add(s + " quote", stock->GetHq0());
        w.Add(s + " ticks", stock->GetFenBi());
        w.Add(s + " day", stock->GetDayhq(1));
        w.Add(s + " 3 days", stock->GetDayhq(3));
        w.Add(s + " 1 min", stock->GetMin(1));
        w.Add(s + " 5 min", stock->GetMin(5));
        w.Add(s + " 7 min", stock->GetMin(7));
        w.Add(s + " 15 min", stock->GetMin(15));
      }
    }
    return w;
  }

  std::shared_ptr<data::IZongLi> root_;
};

TEST_F(OwnershipTest, ReleasingTheRootReleasesEverything) {
  Watched w = WatchAll();
  // Keeps the loop below from passing on too short a list. The root, the switch, three objects for
  // each of two markets and the three stocks make 11, so 12 needs at least one reader or series as
  // well.
  ASSERT_GE(w.objects.size(), 12u);
  root_.reset();
  for (const auto& [name, object] : w.objects) EXPECT_TRUE(object.expired()) << name;
}

TEST_F(OwnershipTest, AStockHeldAfterTheRootKeepsItsContextButNotItsMarket) {
  auto stock = root_->FindStock("SZ000001");
  ASSERT_TRUE(stock);
  std::weak_ptr<data::IShiChang> market = root_->FindMarket("SZ");
  // The context is fetched while the root still holds the market; after the reset, lock() would
  // give null.
  std::weak_ptr<data::IBaseZiLiao> context = market.lock()->GetContext();
  std::weak_ptr<data::IShiChang> other_market = root_->FindMarket("SH");
  std::weak_ptr<data::IZongLi> root = root_;
  // From here on, stock is the only strong reference the test holds.
  root_.reset();

  EXPECT_TRUE(root.expired());
  EXPECT_TRUE(market.expired());
  EXPECT_TRUE(other_market.expired());
  // Fatal on failure, because context.lock() is dereferenced further down.
  ASSERT_FALSE(context.expired());
  EXPECT_EQ(stock->GetCode(), "000001");
  // The switch lives as long as a context holds it.
  EXPECT_FALSE(stock->GetChuQuanEnabled());
  stock->SetChuQuanEnabled(true);
  EXPECT_TRUE(stock->GetChuQuanEnabled());

  // The pointer from lock() ends with this statement, so it does not prolong the context's life
  // past stock.reset().
  std::weak_ptr<data::ISetChuQuan> sw = context.lock()->GetChuQuanSwitch();
  stock.reset();
  EXPECT_TRUE(context.expired());
  EXPECT_TRUE(sw.expired());
}

TEST_F(OwnershipTest, ReplacedSeriesGoUnlessSomeoneHoldsThem) {
  auto stock = root_->FindStock("SZ000001");
  ASSERT_TRUE(stock);
  auto three = stock->GetDayhq(3);
  if (!three) GTEST_SKIP() << "no multi-period series linked yet";
  std::weak_ptr<data::IDayhq> weak_three = three;
  // Asking for another period must make the stock let go of its 3-day series. Otherwise the last
  // check would find that series alive after the test's own pointer is gone.
  auto four = stock->GetDayhq(4);
  EXPECT_FALSE(weak_three.expired());  // still held here
  three.reset();
  EXPECT_TRUE(weak_three.expired());
}

}  // namespace
}  // namespace vavazav::test
