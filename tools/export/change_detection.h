#pragma once

// A stock's data read while the other application rewrites or rearranges the stock list:
// read again over a fresh list, and told as "data changed while reading" (exit 3) when the list
// keeps changing, never shown as the stock's, nor as a missing stock.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/ivek.h"
#include "platform/environment.h"
#include "tools/export/console.h"

namespace vavazav::tools {

// How often a read that found the stock list changing is made in all, and the pause before
// each new one (a writer in the middle of a rewrite is given time to end it).
inline constexpr int kChangeAttempts = 3;
inline constexpr std::chrono::milliseconds kChangePause{50};

// Loads a catalog; one whose stock list is caught in the middle of a write (DataChangedError) is
// loaded again after a pause, kChangeAttempts times in all; then the error leaves. Discovery's
// messages go to `env.messages` at the first load only.
std::shared_ptr<data::IZongLi> LoadCatalog(const platform::Environment& env, Console& console);

// Runs `read` over `catalog` until the stock list did not change while it ran (the catalog's
// StockListChanged afterwards, or a DataChangedError in it): then the catalog is loaded again
// from `env` and `read` runs again, kChangeAttempts times in all. `read` answers false when it
// found no stock for its key: that is looked at again the same way (a list caught between two
// writes of the other application may miss a stock for microseconds, with no sign of change),
// and stays the answer when every attempt finds none over an unchanged list. Returns nullopt
// when it succeeded (or found no stock), else the last change's text ("data changed while
// reading: ...").
std::optional<std::string> ReadUnchanged(std::shared_ptr<data::IZongLi>& catalog,
                                         const platform::Environment& env, Console& console,
                                         const std::function<bool()>& read);

}  // namespace vavazav::tools
