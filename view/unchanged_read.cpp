/*
 * Repeats a read until the stock list is seen unchanged around it, or the attempts run out. Each
 * attempt pauses and renews if it is not the first, reads, then asks for changes; a detected
 * change and a DataChangedError both lead to the next attempt.
 */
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
      bool changed = how.changed();
      if (!changed && found && how.list_loaded) {
        const auto age = std::chrono::steady_clock::now() - how.list_loaded();
        if (age < kSlotSettle) {
          if (how.wait) {
            // Rounded up so the wait cannot end short of the settling age: at an age of 5.4 ms,
            // 14.6 ms remain and 15 are waited.
            how.wait(std::chrono::ceil<std::chrono::milliseconds>(kSlotSettle - age));
          }
          changed = how.changed();
        }
      }
      if (!changed) {
        // A missing stock is accepted only on the last attempt, a found one at once.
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
  if (const std::optional<std::string> change = ReadUnchanged(how)) throw ChangeError(*change);
}

platform::DataChangedError ChangeError(const std::string& change) {
  // The text starts with the error's own words, which the error puts in front again.
  const std::string lead = std::string(platform::DataChangedError::kText) + ": ";
  // Only a lead at position 0 is cut, so the prefix does not appear twice; other texts pass whole.
  return platform::DataChangedError(change.rfind(lead, 0) == 0 ? change.substr(lead.size())
                                                               : change);
}

}  // namespace vavazav::view
