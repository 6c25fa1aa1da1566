#pragma once

// The progress line of --all, drawn in place on a terminal only.

#include <chrono>
#include <string>

#include "tools/export/console.h"

namespace vavazav::tools {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  Progress(Console& console, int total);

  // "done/total stocks, S s", redrawn at most every 100 ms (and always for the last).
  void Update(int done);
  // Before any other stderr line: the line under the cursor is cleared first.
  void Say(const std::string& line);
  void Finish();
  Clock::duration Elapsed() const { return Clock::now() - start_; }

 private:
  Console& console_;
  bool enabled_;
  int total_;
  Clock::time_point start_;
  Clock::time_point last_{};
  bool drawn_ = false;
};

}  // namespace vavazav::tools
