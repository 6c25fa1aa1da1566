#include "tools/export/change_detection.h"

#include "data/catalog/zong_li.h"
#include "platform/errors.h"
#include "view/unchanged_read.h"

namespace vavazav::tools {

namespace {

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
      if (attempt == kChangeAttempts) throw;
    }
    console.Wait(kChangePause);
  }
}

std::optional<std::string> ReadUnchanged(std::shared_ptr<data::IZongLi>& catalog,
                                         const platform::Environment& env, Console& console,
                                         const std::function<bool()>& read, bool stock_block,
                                         const LoadTime* read_over) {
  view::UnchangedRead how;
  how.read = read;
  how.changed = [&] {
    return catalog->StockListChanged() ||
           (read_over != nullptr && catalog->StockListLoadedAt() != *read_over);
  };
  how.wait = [&](std::chrono::milliseconds span) { console.Wait(span); };
  how.renew = [&] { catalog = Reload(env); };
  if (stock_block) how.list_loaded = [&] { return catalog->StockListWrittenAt(); };
  return view::ReadUnchanged(how);
}

std::optional<std::string> ReadUnchangedOver(data::IZongLi& catalog, Console& console,
                                             const std::function<bool()>& read, bool stock_block,
                                             const LoadTime* read_over) {
  view::UnchangedRead how;
  how.read = read;
  how.changed = [&] {
    return catalog.StockListChanged() ||
           (read_over != nullptr && catalog.StockListLoadedAt() != *read_over);
  };
  how.wait = [&](std::chrono::milliseconds span) { console.Wait(span); };
  if (stock_block) how.list_loaded = [&] { return catalog.StockListWrittenAt(); };
  return view::ReadUnchanged(how);
}

std::vector<std::shared_ptr<data::IZongLi>> WorkerCatalogs(
    const std::shared_ptr<data::IZongLi>& catalog, const platform::Environment* env, int count) {
  std::vector<std::shared_ptr<data::IZongLi>> catalogs = {catalog};
  if (env == nullptr) return catalogs;
  for (int w = 1; w < count; ++w) {
    try {
      auto own = Reload(*env);
      if (own->GetMarketCount() != catalog->GetMarketCount()) break;
      catalogs.push_back(std::move(own));
    } catch (const std::exception&) {
      break;
    }
  }
  return catalogs;
}

void ReleaseSeries(data::IGuPiao& stock) {
  try {
    stock.ReleaseSeries();
  } catch (const std::exception&) {
  }
}

}  // namespace vavazav::tools
