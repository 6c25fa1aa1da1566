#include "view/unchanged_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace vavazav::view {
namespace {

// What each attempt of a read meets: the list changed after it, a DataChangedError in it, no
// stock over an unchanged list, or a clean read.
enum class Meets { kChange, kError, kNoStock, kClean };

struct Case {
  const char* name;
  std::vector<Meets> attempts;  // the last one repeats
  int reads;                    // attempts made
  bool fails;                   // "data changed while reading" in the end
};

TEST(UnchangedReadTest, ReadsAgainWhileTheListChangesAndGivesUpAfterThreeAttempts) {
  const Case cases[] = {
      {"clean at once", {Meets::kClean}, 1, false},
      {"changed once, then clean", {Meets::kChange, Meets::kClean}, 2, false},
      {"an error in the read, then clean", {Meets::kError, Meets::kClean}, 2, false},
      {"keeps changing", {Meets::kChange}, 3, true},
      {"error, change, error", {Meets::kError, Meets::kChange, Meets::kError}, 3, true},
      {"no stock over a settled list", {Meets::kNoStock}, 3, false},
      {"a change, then no stock", {Meets::kChange, Meets::kNoStock}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int reads = 0, waits = 0, renewals = 0;
    Meets now = Meets::kClean;
    UnchangedRead how;
    how.read = [&] {
      now = c.attempts[std::min<size_t>(reads, c.attempts.size() - 1)];
      ++reads;
      if (now == Meets::kError) throw platform::DataChangedError("a slot moved");
      return now != Meets::kNoStock;
    };
    how.changed = [&] { return now == Meets::kChange; };
    how.wait = [&](std::chrono::milliseconds span) {
      EXPECT_EQ(span, kChangePause);
      ++waits;
    };
    how.renew = [&] { ++renewals; };
    const std::optional<std::string> change = ReadUnchanged(how);
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(waits, c.reads - 1);
    EXPECT_EQ(renewals, c.reads - 1);
    EXPECT_EQ(change.has_value(), c.fails);
    if (change) {
      EXPECT_EQ(change->rfind("data changed while reading: ", 0), 0u) << *change;
    }
    reads = 0;
    if (c.fails) {
      try {
        ReadUnchangedOrThrow(how);
        ADD_FAILURE() << "no error";
      } catch (const platform::DataChangedError& e) {
        // The error's text once, then what changed.
        EXPECT_EQ(std::string(e.what()), *change);
      }
    } else {
      EXPECT_NO_THROW(ReadUnchangedOrThrow(how));
    }
  }
}

// A read of the per-stock blocks over a list loaded a moment ago is asked about once more when
// the list is kSlotSettle old: the other application may have been between a slot's record and
// its block when the list was loaded, and moves the stamp after both.
TEST(UnchangedReadTest, AYoungListIsAskedAgainOnceItHasSettled) {
  for (const bool stamp_moves : {false, true}) {
    SCOPED_TRACE(stamp_moves ? "the stamp moves meanwhile" : "nothing moves");
    const auto loaded = std::chrono::steady_clock::now();
    int reads = 0, asked = 0;
    std::vector<std::chrono::milliseconds> waits;
    UnchangedRead how;
    how.read = [&] { return ++reads > 0; };
    // Asked right after the first read: unchanged; once settled: the stamp has moved (or not).
    how.changed = [&] { return ++asked == 2 && stamp_moves; };
    how.wait = [&](std::chrono::milliseconds span) { waits.push_back(span); };
    how.list_loaded = [&] { return reads > 1 ? loaded - kSlotSettle : loaded; };
    EXPECT_EQ(ReadUnchanged(how), std::nullopt);
    EXPECT_EQ(reads, stamp_moves ? 2 : 1);
    ASSERT_FALSE(waits.empty());
    EXPECT_GT(waits[0], std::chrono::milliseconds(0));
    EXPECT_LE(waits[0], kSlotSettle);
    if (stamp_moves) {
      EXPECT_EQ(waits.size(), 2u);  // the settle, then the pause before the second read
      EXPECT_EQ(waits[1], kChangePause);
    }
  }
}

}  // namespace
}  // namespace vavazav::view
