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

}  // namespace
}  // namespace vavazav::view
