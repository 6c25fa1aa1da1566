#include "tools/export/change_detection.h"

#include "data/catalog/zong_li.h"
#include "platform/errors.h"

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
                                         const std::function<bool()>& read) {
  std::string change;
  for (int attempt = 1; attempt <= kChangeAttempts; ++attempt) {
    try {
      if (attempt > 1) {
        console.Wait(kChangePause);
        catalog = Reload(env);
      }
      const bool found = read();
      if (!catalog->StockListChanged()) {
        if (found || attempt == kChangeAttempts) return std::nullopt;
        change.clear();  // no stock over an unchanged list: looked at again
        continue;
      }
      change = std::string(platform::DataChangedError::kText) +
               ": the stock list changed while the data was read";
    } catch (const platform::DataChangedError& e) {
      change = e.what();
    }
  }
  return change.empty() ? std::nullopt : std::optional<std::string>(change);
}

}  // namespace vavazav::tools
