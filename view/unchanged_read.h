#pragma once

// A stock's data read while the other application rewrites or rearranges the stock list: read
// again over the list as it is then, and told as "data changed while reading" when the list
// keeps changing, never shown as the stock's, nor taken for a missing stock. The exporter, the
// Python module and the viewer read through this one loop.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/errors.h"

namespace vavazav::view {

// How often a read that found the stock list changing is made in all, and the pause before
// each new one (a writer in the middle of a rewrite is given time to end it).
inline constexpr int kChangeAttempts = 3;
inline constexpr std::chrono::milliseconds kChangePause{50};

// How old the stock list must be before a read of the per-stock blocks (ex-rights, dividends,
// finance, adjusted bars) is taken: a list loaded while the other application moved a slot (its
// record rewritten, its block and the stamp not yet) pairs the stock's code with the other
// stock's block, and nothing tells until the stamp moves, which the writer does within this.
inline constexpr std::chrono::milliseconds kSlotSettle{20};

struct UnchangedRead {
  // One read; false when it found no stock for its key. A no-stock answer is looked at again
  // the same way (a list caught between two writes may miss a stock for microseconds, with no
  // sign of change) and stays the answer when every attempt finds none over an unchanged list.
  std::function<bool()> read;
  // Asked after each read: whether the stock list changed while it ran (a catalog's
  // StockListChanged, and whatever else the caller knows of the read).
  std::function<bool()> changed;
  // Before each attempt after the first: the pause (kChangePause), then `renew` when given (the
  // exporter loads a new catalog; a catalog that lives on loads its list again at the next
  // FindStock by itself).
  std::function<void(std::chrono::milliseconds)> wait;
  std::function<void()> renew;
  // When given: from when the list the read went through counts as settled
  // (IZongLi::StockListWrittenAt: its file's last write, else its load).
  // A read that `changed` found settled while the list is younger than kSlotSettle waits until
  // it is that old and asks `changed` again.
  std::function<std::chrono::steady_clock::time_point()> list_loaded;
};

// Runs `how.read` until the list stayed as it was while it ran (`how.changed` false and no
// DataChangedError out of it), kChangeAttempts times in all. Returns nullopt when a read
// succeeded (or every one found no stock), else the last change's text ("data changed while
// reading: ..."). Other errors of the read leave at once.
std::optional<std::string> ReadUnchanged(const UnchangedRead& how);

// The same, raising DataChangedError with that text when the list kept changing.
void ReadUnchangedOrThrow(const UnchangedRead& how);

// The error whose text is ReadUnchanged's answer.
platform::DataChangedError ChangeError(const std::string& change);

}  // namespace vavazav::view
