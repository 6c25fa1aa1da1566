/*
 * Runs TZongLi over installations written to disk and checks discovery, lookups, re-pointing and
 * failures. Describe and Write produce the files and the registry data, the constructor runs a
 * discovery at once, and Load repeats it only while the installation path is empty. SetInstPath
 * with a different path drops the markets and builds them again, taking the sessions from the
 * registry and the stocks from the new folder. Lookups go from the root to a market and then to a
 * stock, and the stocks share one switch owned by the root. Messages gather in sink_, which a test
 * clears to see just the later ones.
 */
#include "data/catalog/zong_li.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/data/catalog/catalog_fixture.h"

namespace vavazav::test {
namespace {

using data::catalog::TZongLi;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

constexpr const char* kNoInstallation = "无Korvel路径";
constexpr const char* kNoMarkets = "无市场";

// The names come in index order, so an ElementsAre on the result checks the order of the markets
// as well as their presence.
std::vector<std::string> MarketNames(data::IZongLi& root) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < root.GetMarketCount(); ++i) names.push_back(root.GetMarket(i)->GetName());
  return names;
}

class ZongLiTest : public CatalogTest {
 protected:
  // A root whose first discovery finds nothing (no product key), so that a test can run the next
  // discovery over `w` and look at what stays after it fails.
  std::shared_ptr<TZongLi> RootWithoutRegistry(const WrittenInstallation& w) {
    auto env = EnvironmentFor(w, sink_);
    // The environment and the fixture hold the same registry object, so the Swap below reaches a
    // root that is already built. A root is needed that outlives a failed discovery: when the
    // constructor itself throws, no object is left to look at.
    registry_ = std::make_shared<SwappableRegistry>(platform::MakeEmptyRegistry());
    env.registry = registry_;
    auto root = std::make_shared<TZongLi>(env);
    registry_->Swap(platform::LoadRegistryFile(w.registry_file));
    // The constructor has just reported the missing installation. Without this, a later check for
    // no messages would fail on that old entry.
    sink_->messages.clear();
    return root;
  }

  std::shared_ptr<SwappableRegistry> registry_;
};

// ---------------------------------------------------------------------------------------------
// Discovery

TEST_F(ZongLiTest, DiscoveryOutcomesAndTheirMessages) {
  // The second Load shows what the first discovery left behind. Without a product key the path
  // stays empty, so Load searches again, reports again and returns false. Without a Market subkey
  // the path is already set, so Load returns true and repeats no message, although there are 0
  // markets.
  struct Case {
    const char* what;
    bool product_key, market_key, wow6432;
    std::vector<std::string> messages;  // of the constructor's discovery
    std::string inst_path;
    int32_t markets;
    bool second_load;  // result of Load() afterwards
    std::vector<std::string> second_messages;
  } cases[] = {
      {"no product key", false, true, false, {kNoInstallation}, "", 0, false, {kNoInstallation}},
      {"no Market subkey", true, false, false, {kNoMarkets}, "C:\\VELTRANO", 0, true, {}},
      {"markets", true, true, false, {}, "C:\\VELTRANO", 2, true, {}},
      {"markets in the 32-bit view", true, true, true, {}, "C:\\VELTRANO", 2, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation described = Describe({Market("SH", {"600000"}), Market("SZ", {"000001"})});
    described.product_key = c.product_key;
    described.market_key = c.market_key;
    described.wow6432 = c.wow6432;
    auto root = Open(Write(described));
    EXPECT_THAT(messages(), ElementsAreArray(c.messages));
    EXPECT_EQ(root->GetInstPath(), c.inst_path);
    EXPECT_EQ(root->GetMarketCount(), c.markets);

    // Cleared so that second_messages is compared with the output of Load alone.
    sink_->messages.clear();
    EXPECT_EQ(root->Load(), c.second_load);
    EXPECT_THAT(messages(), ElementsAreArray(c.second_messages));
    EXPECT_EQ(root->GetMarketCount(), c.markets);
  }
}

TEST_F(ZongLiTest, LoadAfterSuccessfulDiscoveryKeepsTheMarkets) {
  auto root = Open(Write(Describe({Market("SH", {"600000"}), Market("SZ", {"000001"})})));
  // Holding this pointer keeps the first market alive, so a rebuilt market could not reuse its
  // address and pass the comparison below.
  const auto first = root->GetMarket(0);
  EXPECT_TRUE(root->Load());
  EXPECT_TRUE(root->Load());
  EXPECT_THAT(MarketNames(*root), ElementsAre("SH", "SZ"));
  EXPECT_EQ(root->GetMarket(0), first);
}

// Without InstPath every Load runs the discovery again; it must not append a second set.
TEST_F(ZongLiTest, LoadWithEmptyInstPathRebuildsInsteadOfAppending) {
  Installation described = Describe({Market("SZ", {"000001", "000002"})});
  // The product key is still written, so discovery succeeds and finds the market, yet the path
  // remains empty. That is the one state in which a successful root discovers again on Load.
  described.write_inst_path = false;
  const auto w = Write(described);
  auto env = EnvironmentFor(w, sink_);
  // With an empty path the market directory is \data\SZ\, which does not lie in the written
  // installation. Rebasing onto inst_dir lets the files be found there, so the constructor gets
  // through.
  env.files = std::make_shared<RebasingFileSystem>(env.files, w.inst_dir);
  auto root = std::make_shared<TZongLi>(env);
  ASSERT_EQ(root->GetMarketCount(), 1);
  EXPECT_EQ(root->GetInstPath(), "");
  EXPECT_EQ(root->GetMarket(0)->GetPath(), "\\data\\SZ\\");
  // A weak pointer, because a shared one would keep the old market alive and hide whether the root
  // let go of it. Its expiry after Load proves that the market was replaced and not kept beside a
  // new one.
  std::weak_ptr<data::IShiChang> earlier = root->GetMarket(0);

  EXPECT_TRUE(root->Load());
  EXPECT_EQ(root->GetMarketCount(), 1);
  EXPECT_TRUE(earlier.expired());
  EXPECT_EQ(root->GetMarket(0)->GetStockCount(), 2);
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ZongLiTest, EmptyInstPathGivesDirectoriesFromTheDataFolder) {
  Installation described = Describe({Market("SZ", {"000001"})});
  described.write_inst_path = false;
  // The same installation as in the test above but without the rebasing file system: the directory
  // starts at \data, min1.dat is not found there, and the error leaves the constructor.
  EXPECT_THAT([&] { Open(Write(described)); },
              ThrowsMessage<platform::FileOpenError>(HasSubstr("min1.dat")));
}

TEST_F(ZongLiTest, SessionCountIsTheHighestProbedClosetime) {
  // Clears the default sessions so that the raw registry lines are the only session values of the
  // market. This permits gaps, missing open times and odd letter case.
  auto market = [](std::string name, std::vector<std::string> lines) {
    MarketData m = Market(std::move(name), {"000001"});
    m.sessions.clear();
    m.registry_lines = std::move(lines);
    return m;
  };
  // Listed in the registry's order (case-insensitively sorted).
  auto root = Open(Write(Describe({
      market("AA", {"\"Closetime1\"=dword:0000046a", "\"Closetime2\"=dword:000005dc",
                    "\"Closetime3\"=dword:00000640", "\"Closetime7\"=dword:00000001"}),
      market("AB", {"\"Closetime11\"=dword:0000046a"}),
      market("AC", {"\"closetime1\"=dword:0000046a"}),
      market("AD", {"\"Closetime3\"=dword:0000046a", "\"opentime3\"=dword:00000001"}),
      market("AE", {"\"Closetime10\"=dword:00000001", "\"closetime1\"=dword:00000002",
                    "\"opentime1\"=dword:00000003"}),
      market("AF", {}),
      Market("SH", {"600000"}),
  })));
  // The count is the highest closetime number found from 1 to 10, but values are read only up to
  // the first missing closetime. AA has 1, 2, 3 and 7: the count is 7, the first three are read
  // (0x46a is 1130), and 4 to 7 stay 0, even though closetime7 holds 1. AB has only number 11,
  // which is not probed, so its count is 0. A missing opentime gives 0 and does not stop the
  // reading.
  struct Case {
    const char* market;
    std::vector<std::pair<int32_t, int32_t>> sessions;  // (close, open)
  } cases[] = {
      {"AA", {{1130, 0}, {1500, 0}, {1600, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"AB", {}},
      {"AC", {{1130, 0}}},
      {"AD", {{0, 0}, {0, 0}, {0, 0}}},  // closetime1 is missing: nothing is read
      {"AE", {{2, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"AF", {}},
      {"SH", {{1130, 930}, {1500, 1300}}},
  };
  ASSERT_THAT(MarketNames(*root), ElementsAre("AA", "AB", "AC", "AD", "AE", "AF", "SH"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.market);
    auto context = root->FindMarket(c.market)->GetContext();
    // Must be an ASSERT: the loop runs to the reported count and indexes c.sessions with n - 1, so
    // a count too high would read past the end of the vector.
    ASSERT_EQ(context->GetSessionCount(), static_cast<int32_t>(c.sessions.size()));
    for (int32_t n = 1; n <= context->GetSessionCount(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(context->GetCloseTime(n), c.sessions[n - 1].first);
      EXPECT_EQ(context->GetOpenTime(n), c.sessions[n - 1].second);
    }
  }
}

TEST_F(ZongLiTest, OneRegistrySessionPerDiscovery) {
  const auto w = Write(Describe({Market("SH", {"600000"}), Market("SZ", {"000001"})}));
  const auto other = Write(Describe({Market("SH", {"600001"}), Market("SZ", {"000002"})}));
  auto env = EnvironmentFor(w, sink_);
  // Wraps the real registry only to count the sessions opened on it. The one Load in between adds
  // none because the path is set, while the new path costs exactly one, however many markets are
  // rebuilt.
  auto registry = std::make_shared<SwappableRegistry>(env.registry);
  env.registry = registry;
  TZongLi root(env);
  EXPECT_EQ(registry->sessions(), 1);
  root.Load();
  EXPECT_EQ(registry->sessions(), 1);
  root.SetInstPath(other.inst_dir);
  EXPECT_EQ(registry->sessions(), 2);
}

// ---------------------------------------------------------------------------------------------
// Lookups

TEST_F(ZongLiTest, FindStockSplitsTheTrimmedKey) {
  auto root =
      Open(Write(Describe({Market("SH", {"600000", ""}), Market("SZ", {"000001", "000002"})})));
  auto sz1 = root->FindMarket("SZ")->FindStock("000001");
  auto sh_empty = root->FindMarket("SH")->GetStock(1);
  // Both pointers must exist before the table is built. If sz1 were null, its rows would expect
  // nullptr and would pass for a lookup that finds nothing.
  ASSERT_TRUE(sz1);
  ASSERT_TRUE(sh_empty);
  // The key is trimmed at both ends of blanks and control bytes, its first two characters are
  // raised to upper case as the market, and the rest is the code as it stands. For "SZ 000001"
  // that leaves " 000001", which no stock has. A key of fewer than two characters finds nothing,
  // while exactly two ask for the empty code.
  struct Case {
    std::string key;
    std::shared_ptr<data::IGuPiao> stock;
  } cases[] = {
      {"SZ000001", sz1},
      {"sz000001", sz1},
      {"sZ000001", sz1},
      {"  SZ000001  ", sz1},
      {"\t\r\nSZ000001\x01", sz1},
      {"SZ 000001", nullptr},  // the code is " 000001"
      {"SZ000001 X", nullptr},
      {"SZ00000", nullptr},
      {"SZ", nullptr},  // empty code: no stock has one in SZ
      {"S", nullptr},
      {"", nullptr},
      {"SH", sh_empty},  // SH has a stock with an empty code
      {"sh", sh_empty},
      {"HK00001", nullptr},  // no such market, no error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key \"" + c.key + "\"");
    EXPECT_EQ(root->FindStock(c.key), c.stock);
  }
}

TEST_F(ZongLiTest, FindMarketWalksTheRegistryOrderAndTakesTheFirstEqualName) {
  auto root = Open(Write(Describe({Market("SZ", {"000001"}), Market("sz2", {"000002"}),
                                   Market("SH", {"600000"}), Market("AA", {"000003"})})));
  ASSERT_THAT(MarketNames(*root), ElementsAre("AA", "SH", "SZ", "sz2"));
  EXPECT_EQ(root->FindMarket("SZ"), root->GetMarket(2));
  EXPECT_EQ(root->FindMarket("sz"), nullptr);  // names are compared exactly
  EXPECT_EQ(root->FindMarket("SZ "), nullptr);
  EXPECT_EQ(root->GetMarket(4), nullptr);
  EXPECT_EQ(root->GetMarket(-1), nullptr);

  // Index 3 is sz2, so two markets now bear the name SH, at 1 and 3. The stock 000002 belongs to
  // the later one, and the search does not go on to it after the first SH lacks the code.
  root->GetMarket(3)->SetName("SH");
  EXPECT_EQ(root->FindMarket("SH"), root->GetMarket(1));
  EXPECT_EQ(root->FindStock("SH600000"), root->GetMarket(1)->GetStock(0));
  EXPECT_EQ(root->FindStock("SH000002"), nullptr);  // the second "SH" is never reached
}

TEST_F(ZongLiTest, LowerCaseMarketNeverMatchesAKey) {
  auto root = Open(Write(Describe({Market("sh", {"600000"})})));
  // Shows that the market exists under its exact name. The stock lookups fail just because the
  // market part of a key is turned into SH before the exact comparison, which then does not equal
  // sh.
  ASSERT_TRUE(root->FindMarket("sh"));
  EXPECT_EQ(root->FindStock("sh600000"), nullptr);
  EXPECT_EQ(root->FindStock("SH600000"), nullptr);
}

TEST_F(ZongLiTest, OneSwitchForEveryStockOfEveryMarket) {
  auto root = Open(Write(Describe({Market("SH", {"600000"}), Market("SZ", {"000001"})})));
  auto a = root->FindStock("SH600000");
  auto b = root->FindStock("SZ000001");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(root->GetChuQuanSwitch()->GetEnabled(), 0);
  EXPECT_FALSE(b->GetChuQuanEnabled());
  a->SetChuQuanEnabled(true);
  EXPECT_TRUE(b->GetChuQuanEnabled());
  EXPECT_EQ(root->GetChuQuanSwitch()->GetEnabled(), 1);
  // Any value other than 0 counts as on, so 2 reads as true through a stock. Setting through a
  // stock stores 1 or 0.
  root->GetChuQuanSwitch()->SetEnabled(2);
  EXPECT_TRUE(a->GetChuQuanEnabled());
  b->SetChuQuanEnabled(false);
  EXPECT_EQ(root->GetChuQuanSwitch()->GetEnabled(), 0);
  EXPECT_EQ(root->GetMarket(0)->GetContext()->GetChuQuanSwitch(), root->GetChuQuanSwitch());
}

// ---------------------------------------------------------------------------------------------
// Re-pointing

TEST_F(ZongLiTest, SetInstPathWithTheSamePathChangesNothing) {
  auto root = Open(Write(Describe({Market("SZ", {"000001"})})));
  const auto market = root->GetMarket(0);
  const auto stock = root->FindStock("SZ000001");
  // The path is trimmed before it is compared with the current one. Equal pointers afterwards show
  // that no market or stock was rebuilt, so objects held by callers stay the ones in use.
  for (const char* path : {"C:\\VELTRANO", "  C:\\VELTRANO\t", "\nC:\\VELTRANO"}) {
    SCOPED_TRACE(path);
    root->SetInstPath(path);
    EXPECT_EQ(root->GetInstPath(), "C:\\VELTRANO");
    EXPECT_EQ(root->GetMarket(0), market);
    EXPECT_EQ(root->FindStock("SZ000001"), stock);
  }
}

TEST_F(ZongLiTest, SetInstPathBuildsTheMarketsOnTheNewPathWithTheRegistrySessions) {
  Installation first = Describe({Market("SH", {"600000"}), Market("SZ", {"000001"})});
  // Sessions are given here as open, then close, so the close time expected below is 1000. The
  // second installation gets three sessions to make the source visible: a count of 3 would mean
  // its own registry data had been used.
  first.markets[1].sessions = {{900, 1000}};
  Installation second = Describe({Market("SH", {"600001", "600002"}), Market("SZ", {"000009"})});
  second.markets[1].sessions = {{100, 200}, {300, 400}, {500, 600}};
  auto root = Open(Write(first));
  const auto other = Write(second);
  // Weak, so that the test does not itself keep the old market alive past SetInstPath.
  std::weak_ptr<data::IShiChang> old_market = root->GetMarket(0);

  root->SetInstPath("  " + other.inst_dir + "  ");
  EXPECT_EQ(root->GetInstPath(), other.inst_dir);
  EXPECT_TRUE(old_market.expired());
  EXPECT_THAT(MarketNames(*root), ElementsAre("SH", "SZ"));
  EXPECT_EQ(root->GetMarket(0)->GetPath(), other.inst_dir + "\\data\\SH\\");
  EXPECT_EQ(root->GetMarket(0)->GetStockCount(), 2);
  EXPECT_TRUE(root->FindStock("SZ000009"));
  EXPECT_FALSE(root->FindStock("SZ000001"));
  auto context = root->FindMarket("SZ")->GetContext();
  ASSERT_EQ(context->GetSessionCount(), 1);  // from the registry, not from the new folder
  EXPECT_EQ(context->GetCloseTime(1), 1000);
  EXPECT_TRUE(root->Load());  // the path is set: a no-op
  EXPECT_EQ(root->GetMarketCount(), 2);
}

TEST_F(ZongLiTest, SetInstPathToAFolderWithoutFilesRaisesTheOpenError) {
  auto root = Open(Write(Describe({Market("SZ", {"000001"})})));
  EXPECT_THAT([&] { root->SetInstPath("/nonexistent/vavazav"); },
              ThrowsMessage<platform::FileOpenError>(HasSubstr("min1.dat")));
  // The new path is stored and the old markets are dropped before the first new market opens its
  // files. A failure therefore leaves the root on the new path with no markets, not back on the
  // old installation.
  EXPECT_EQ(root->GetInstPath(), "/nonexistent/vavazav");
  EXPECT_EQ(root->GetMarketCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Errors while markets are created: the error leaves Load, the markets before it stay.

TEST_F(ZongLiTest, ErrorInALaterMarketKeepsTheEarlierMarkets) {
  // Each case damages BB, the middle of three markets. AA is complete by then and stays, and CC is
  // not reached because the error ends the loop. In the third case the file has room for 4 stocks
  // while the header says 6, so reading runs past the end of the data.
  struct Case {
    const char* what;
    std::function<void(MarketData&)> damage;
    std::string message;
  } cases[] = {
      {"missing day.dat", [](MarketData& m) { m.omit_files = {"day.dat"}; }, "day.dat"},
      {"missing stkInfo60.dat", [](MarketData& m) { m.omit_files = {"stkInfo60.dat"}; },
       "stkInfo60.dat"},
      {"header claims more stocks than slots",
       [](MarketData& m) {
         m.capacity = 4;
         m.stock_count = 6;
       },
       "Stream read error"},
      {"closetime of the wrong type",
       [](MarketData& m) {
         m.sessions.clear();
         m.registry_lines = {"\"closetime1\"=\"1130\""};
       },
       "closetime1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation described =
        Describe({Market("AA", {"000001"}), Market("BB", {"000002"}), Market("CC", {"000003"})});
    // The damage changes the description, so it has to come before Write turns that into files and
    // registry lines.
    c.damage(described.markets[1]);
    const auto w = Write(described);
    // The failing discovery must run in Load and not in the constructor, or there would be no root
    // whose remaining markets could be examined.
    auto root = RootWithoutRegistry(w);
    EXPECT_THAT([&] { root->Load(); }, ThrowsMessage<platform::Error>(HasSubstr(c.message)));
    EXPECT_THAT(MarketNames(*root), ElementsAre("AA"));
    EXPECT_THAT(messages(), IsEmpty());
    // The same error leaves the constructor of a root over that installation.
    EXPECT_THAT([&] { Open(w); }, ThrowsMessage<platform::Error>(HasSubstr(c.message)));
  }
}

TEST_F(ZongLiTest, InstPathOfTheWrongTypeNamesTheValue) {
  Installation described = Describe({Market("SZ", {"000001"})});
  // Keeps the normal string value out, so that the dword line below is the only InstPath in the
  // product key.
  described.write_inst_path = false;
  described.product_registry_lines = {"\"InstPath\"=dword:00000001"};
  EXPECT_THAT([&] { Open(Write(described)); },
              ThrowsMessage<platform::RegistryError>(HasSubstr("InstPath")));
}

}  // namespace
}  // namespace vavazav::test
