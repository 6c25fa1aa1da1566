/*
 * Draws a running count over itself on stderr and keeps other messages apart from it. While drawn_
 * is set a line stands under the cursor, which Say erases and Finish ends with a newline.
 */
#include "tools/export/progress.h"

#include "platform/text.h"

namespace vavazav::tools {

namespace {

// How often the progress line is redrawn.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(Console& console, int total)
    : console_(console), enabled_(console.ErrIsTerminal()), total_(total), start_(Clock::now()) {}

void Progress::Update(int done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // The first call and the final count skip the wait: with total_ 5, Update(5) draws even 1 ms
  // after Update(4).
  if (done < total_ && drawn_ && now - last_ < kProgressInterval) return;
  last_ = now;
  drawn_ = true;
  std::string line = "\r";
  line.append(platform::IntText(done)).append("/").append(platform::IntText(total_));
  line.append(" stocks, ").append(SecondsText(now - start_)).append(" s");
  console_.Err(line);
}

void Progress::Say(const std::string& line) {
  console_.Err((drawn_ ? "\r\x1b[K" : "") + line + "\n");
  drawn_ = false;
}

void Progress::Finish() {
  if (drawn_) console_.Err("\n");
  drawn_ = false;
}

}  // namespace vavazav::tools
