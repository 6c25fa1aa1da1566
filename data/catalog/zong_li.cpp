/*
 * Builds the catalog of markets from the registry and answers lookups over it. Discover reads the
 * installation path and the market names, creates a TShiChang for each name, which loads its stock
 * list, and then fills in the session times. FindStock splits a key, picks the market by name and
 * leaves the code to that market. The markets share one switch_ object, and the stock list queries
 * combine the answers of the markets.
 */
#include "data/catalog/zong_li.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "data/catalog/reset_on_exit.h"
#include "data/catalog/shi_chang.h"
#include "data/catalog/stock_key.h"
#include "data/readers.h"
#include "platform/text.h"

namespace vavazav::data::catalog {

namespace {

constexpr std::string_view kProductKey = "Software\\vek\\VELTRANO";
constexpr std::string_view kMarketKey = "Market";
constexpr int32_t kMaxSessions = 10;  // only Closetime1 .. Closetime10 are probed

// The messages of a failed discovery (UTF-8).
constexpr const char* kNoInstallation = "无Korvel路径";
constexpr const char* kNoMarkets = "无市场";

}  // namespace

TZongLi::TZongLi(platform::Environment env) : env_(std::move(env)) {
  // Created before Load, which hands it to each market it makes.
  switch_ = CreateSetChuQuan();
  Load();
}

TZongLi::~TZongLi() {
  working_market_.reset();
  switch_.reset();
  ReleaseMarkets();
}

void TZongLi::ReleaseMarkets() {
  while (!markets_.empty()) markets_.pop_back();
}

bool TZongLi::Load() {
  if (!inst_path_.empty()) return true;
  return Discover();
}

bool TZongLi::Discover() {
  ResetOnExit clear_working(working_market_);
  auto registry = env_.registry ? env_.registry->OpenSession() : nullptr;
  if (!registry || !registry->OpenKey(kProductKey)) {
    ShowMessage(kNoInstallation);
    return false;
  }
  // A path already set, as by SetInstPath, wins over the registry value.
  if (inst_path_.empty()) inst_path_ = registry->ReadString("InstPath");
  if (!registry->OpenKey(kMarketKey)) {
    ShowMessage(kNoMarkets);
    return false;
  }
  // Copied out now, since the loop closes this key and opens each market's own.
  const std::vector<std::string> names = registry->GetKeyNames();
  // A discovery that runs again because InstPath was empty builds the list afresh instead of
  // appending a second set of the same markets.
  ReleaseMarkets();
  for (const std::string& name : names) {
    const std::string dir = inst_path_ + "\\data\\" + name + "\\";
    working_market_ = std::make_shared<TShiChang>(dir, switch_, name, env_.files);
    registry->CloseKey();
    // Not checked: without the key no value exists and the market gets no sessions.
    registry->OpenKey("\\" + std::string(kProductKey) + "\\" + std::string(kMarketKey) + "\\" +
                      name);
    LoadSessions(*registry, *working_market_->GetContext());
    registry->CloseKey();
    // Added only once its sessions are read, so an exception before this leaves the market out of
    // the list while those added earlier stay.
    markets_.push_back(working_market_);
  }
  return true;
}

void TZongLi::ShowMessage(const char* text) {
  if (env_.messages) env_.messages->ShowMessage(text);
}

void TZongLi::LoadSessions(platform::RegistrySession& registry, IBaseZiLiao& context) {
  int32_t count = 0;
  // Counting down finds the highest number present, even across gaps: with Closetime1, 2 and 4 the
  // count is 4, but the loop below stops at 3 and sets only sessions 1 and 2.
  for (int32_t n = kMaxSessions; n >= 1; --n) {
    if (registry.ValueExists("Closetime" + std::to_string(n))) {
      count = n;
      break;
    }
  }
  context.SetSessionCount(count);
  for (int32_t n = 1; n <= count; ++n) {
    const std::string close = "closetime" + std::to_string(n);
    if (!registry.ValueExists(close)) break;
    context.SetCloseTime(n, registry.ReadInteger(close));
    const std::string open = "opentime" + std::to_string(n);
    if (registry.ValueExists(open)) context.SetOpenTime(n, registry.ReadInteger(open));
  }
}

std::shared_ptr<IGuPiao> TZongLi::FindStock(const std::string& key) {
  const StockKey split = SplitStockKey(key);
  auto market = FindMarket(split.market);
  if (!market) return nullptr;
  return market->FindStock(split.code);
}

std::shared_ptr<IShiChang> TZongLi::FindMarket(const std::string& name) {
  for (const auto& market : markets_) {
    if (market->GetName() == name) return market;
  }
  return nullptr;
}

void TZongLi::SetInstPath(const std::string& path) {
  std::string trimmed = platform::Trim(path);
  if (trimmed == inst_path_) return;
  ReleaseMarkets();
  // Must be set before Discover, which builds the market directories from it; an empty path makes
  // Discover read InstPath again.
  inst_path_ = std::move(trimmed);
  Discover();
}

bool TZongLi::StockListChanged() {
  for (const auto& market : markets_) {
    // Stops at the first changed market; the later ones are not asked.
    if (market->StockListChanged()) return true;
  }
  return false;
}

std::chrono::steady_clock::time_point TZongLi::StockListWrittenAt() {
  // Stays at the clock's epoch when there are no markets.
  std::chrono::steady_clock::time_point newest{};
  for (const auto& market : markets_) newest = std::max(newest, market->StockListWrittenAt());
  return newest;
}

std::chrono::steady_clock::time_point TZongLi::StockListLoadedAt() {
  std::chrono::steady_clock::time_point newest{};
  for (const auto& market : markets_) newest = std::max(newest, market->StockListLoadedAt());
  return newest;
}

std::shared_ptr<IShiChang> TZongLi::GetMarket(int32_t index0) {
  if (index0 < 0 || index0 >= GetMarketCount()) return nullptr;
  return markets_[static_cast<size_t>(index0)];
}

}  // namespace vavazav::data::catalog
