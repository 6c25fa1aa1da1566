#include "view/unchanged_read.h"

#include "platform/errors.h"

namespace vavazav::view {

std::optional<std::string> ReadUnchanged(const UnchangedRead& how) {
  std::string change;
  for (int attempt = 1; attempt <= kChangeAttempts; ++attempt) {
    try {
      if (attempt > 1) {
        if (how.wait) how.wait(kChangePause);
        if (how.renew) how.renew();
      }
      const bool found = how.read();
      if (!how.changed()) {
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

void ReadUnchangedOrThrow(const UnchangedRead& how) {
  if (const std::optional<std::string> change = ReadUnchanged(how)) {
    // The text already starts with the error's own words.
    throw platform::DataChangedError(
        change->substr(std::string(platform::DataChangedError::kText).size() + 2));
  }
}

}  // namespace vavazav::view
