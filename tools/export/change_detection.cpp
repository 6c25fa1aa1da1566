/*
 * Loads the exporter's stock catalogs and runs reads over them so that a stock list rewritten
 * meanwhile is noticed. Both read functions turn a catalog, a read callback and the console into
 * the checks of view::ReadUnchanged, which drives the attempts; they differ in whether a changed
 * catalog is replaced or kept. Worker threads get catalogs of their own, and a stock looked up in
 * one is compared with the code listed before, so a moved key surfaces as DataChangedError.
 */
#include "tools/export/change_detection.h"

#include "data/catalog/zong_li.h"
#include "platform/errors.h"
#include "view/unchanged_read.h"

namespace vavazav::tools {

namespace {

// Works on a copy of the environment, so the caller's message sink stays in place.
std::shared_ptr<data::IZongLi> Reload(const platform::Environment& env) {
  platform::Environment quiet = env;
  quiet.messages = nullptr;  // shown at the first load
  return std::make_shared<data::catalog::TZongLi>(std::move(quiet));
}

}  // namespace

std::shared_ptr<data::IZongLi> LoadCatalog(const platform::Environment& env, Console& console) {
  for (int attempt = 1;; ++attempt) {
    try {
      return attempt == 1 ? std::make_shared<data::catalog::TZongLi>(env) : Reload(env);
    } catch (const platform::DataChangedError&) {
      // The last attempt rethrows the original error without a pause after it. Other exceptions
      // are not caught here and leave at the first attempt.
      if (attempt == kChangeAttempts) throw;
    }
    console.Wait(kChangePause);
  }
}

namespace {

// The loop's checks over the catalog `current` names at each call: ReadUnchanged swaps it for a
// new one between attempts, ReadUnchangedOver keeps it.
view::UnchangedRead ChecksOver(const std::function<data::IZongLi&()>& current, Console& console,
                               const std::function<bool()>& read, bool stock_block,
                               const LoadTime* read_over) {
  view::UnchangedRead how;
  how.read = read;
  // `current` is captured by value because the callers pass a temporary. read_over is kept as a
  // pointer and read at each check, since the read fills it in while it runs.
  how.changed = [current, read_over] {
    data::IZongLi& catalog = current();
    return catalog.StockListChanged() ||
           (read_over != nullptr && catalog.StockListLoadedAt() != *read_over);
  };
  how.wait = [&console](std::chrono::milliseconds span) { console.Wait(span); };
  if (stock_block) how.list_loaded = [current] { return current().StockListWrittenAt(); };
  return how;
}

}  // namespace

std::optional<std::string> ReadUnchanged(std::shared_ptr<data::IZongLi>& catalog,
                                         const platform::Environment& env, Console& console,
                                         const std::function<bool()>& read, bool stock_block,
                                         const LoadTime* read_over) {
  view::UnchangedRead how = ChecksOver([&catalog]() -> data::IZongLi& { return *catalog; }, console,
                                       read, stock_block, read_over);
  // Assigns through the caller's pointer, so `current` yields the new catalog at the next check.
  // The read callback must reach the catalog through that same pointer, or it would go on reading
  // the old list.
  how.renew = [&] { catalog = Reload(env); };
  return view::ReadUnchanged(how);
}

std::optional<std::string> ReadUnchangedOver(data::IZongLi& catalog, Console& console,
                                             const std::function<bool()>& read, bool stock_block,
                                             const LoadTime* read_over) {
  return view::ReadUnchanged(ChecksOver([&catalog]() -> data::IZongLi& { return catalog; }, console,
                                        read, stock_block, read_over));
}

std::vector<std::shared_ptr<data::IZongLi>> WorkerCatalogs(
    const std::shared_ptr<data::IZongLi>& catalog, const platform::Environment* env, int count) {
  std::vector<std::shared_ptr<data::IZongLi>> catalogs = {catalog};
  if (env == nullptr) return catalogs;
  for (int w = 1; w < count; ++w) {
    try {
      auto own = Reload(*env);
      // Stops at the first mismatch or failed load and keeps the catalogs made so far. A count of
      // 1 or less gives just `catalog`.
      if (own->GetMarketCount() != catalog->GetMarketCount()) break;
      catalogs.push_back(std::move(own));
    } catch (const std::exception&) {
      break;
    }
  }
  return catalogs;
}

std::shared_ptr<data::IGuPiao> FindListedStock(data::IZongLi& catalog, const std::string& key,
                                               const std::string& code) {
  std::shared_ptr<data::IGuPiao> stock = catalog.FindStock(key);
  // The code is compared too, because after a rewrite the key can still find a stock, but another
  // one.
  if (!stock || stock->GetCode() != code) {
    throw platform::DataChangedError("the stock list changed during the export");
  }
  return stock;
}

void ReleaseSeries(data::IGuPiao& stock) {
  try {
    stock.ReleaseSeries();
  } catch (const std::exception&) {
  }
}

}  // namespace vavazav::tools
