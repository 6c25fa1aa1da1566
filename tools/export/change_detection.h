#pragma once

// A stock's data read while the other application rewrites or rearranges the stock list:
// read again over a fresh list, and told as "data changed while reading" (exit 3) when the list
// keeps changing, never shown as the stock's, nor as a missing stock.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "platform/environment.h"
#include "tools/export/console.h"
#include "view/unchanged_read.h"

namespace vavazav::tools {

using view::kChangeAttempts;
using view::kChangePause;

// Loads a catalog; one whose stock list is caught in the middle of a write (DataChangedError) is
// loaded again after a pause, kChangeAttempts times in all; then the error leaves. Discovery's
// messages go to `env.messages` at the first load only.
std::shared_ptr<data::IZongLi> LoadCatalog(const platform::Environment& env, Console& console);

// view::ReadUnchanged over `catalog`: after a change the catalog is loaded again from `env` (a
// new one: the exporter's process keeps nothing of the old list) and `read` runs again.
// `stock_block`: the read takes a stock's per-stock block (view::ReadsStockBlock), or lists the
// stocks: it is asked again once the list is kSlotSettle old. `read_over`: where the read puts the
// load time of the list it found its stock in (StockListLoadedAt right after its FindStock): a list
// loaded again after that, by any later FindStock of the read, is a change too.
using LoadTime = std::chrono::steady_clock::time_point;
std::optional<std::string> ReadUnchanged(std::shared_ptr<data::IZongLi>& catalog,
                                         const platform::Environment& env, Console& console,
                                         const std::function<bool()>& read,
                                         bool stock_block = false,
                                         const LoadTime* read_over = nullptr);

// view::ReadUnchanged over a catalog that lives on (several keys of one run): its FindStock loads
// a changed list again by itself.
std::optional<std::string> ReadUnchangedOver(data::IZongLi& catalog, Console& console,
                                             const std::function<bool()>& read, bool stock_block,
                                             const LoadTime* read_over = nullptr);

// The catalogs of the threads that read stocks (--all, the database): `catalog` first, then up to
// `count` - 1 more of their own (the data layer is single-threaded), loaded from `env` without
// its messages; fewer when one cannot be loaded or finds other markets (the others still read
// every stock). Without `env` only `catalog`.
std::vector<std::shared_ptr<data::IZongLi>> WorkerCatalogs(
    const std::shared_ptr<data::IZongLi>& catalog, const platform::Environment* env, int count);

// The stock of `key` in a worker's own catalog, which was loaded after the one the checks listed
// the stocks over: a stock list rewritten in between may hold another stock under the key, or
// none, and then DataChangedError says so (a read again over the list as it is then).
std::shared_ptr<data::IGuPiao> FindListedStock(data::IZongLi& catalog, const std::string& key,
                                               const std::string& code);

// A stock read and written: its bars and ticks need not stay in memory while the other stocks
// are (a whole market's would take gigabytes). A failure to make the fresh readers only keeps
// the loaded ones.
void ReleaseSeries(data::IGuPiao& stock);

}  // namespace vavazav::tools
