#include "platform/date_time_texts.h"

#include <cstring>

namespace vavazav::platform {

namespace {

// Beyond this many days from 1970 a day's seconds could overflow; such values are not kept.
constexpr int64_t kKeptDays = int64_t{1} << 40;

char* TwoDigits(char* out, int64_t value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

}  // namespace

DateTimeTexts::DateTimeTexts(const TextFormats& formats) { Use(formats); }

void DateTimeTexts::Use(const TextFormats& formats) {
  if (entries_ && formats == formats_) return;
  formats_ = formats;
  // A date pattern of these formats writes the date fields alone, the time pattern two digits
  // each of hour, minute and second: a time's text is its day's, a blank and those digits.
  iso_patterns_ = formats.short_date == "%Y-%m-%d" && formats.long_time == "%H:%M:%S";
  if (entries_) {
    for (size_t i = 0; i < kEntries; ++i) entries_[i].size = 0;
  }
}

std::string_view DateTimeTexts::DayText(int64_t day) {
  if (!entries_) entries_ = std::make_unique<Entry[]>(kEntries);
  Entry& entry = entries_[static_cast<size_t>(day) & (kEntries - 1)];
  if (entry.size != 0 && entry.day == day) return {entry.text, entry.size};
  made_ = DateTimeText(DateTime{day * 86400}, formats_);
  if (made_.empty() || made_.size() > kEntryText) return made_;
  entry.day = day;
  entry.size = static_cast<uint8_t>(made_.size());
  std::memcpy(entry.text, made_.data(), made_.size());
  return {entry.text, entry.size};
}

std::string_view DateTimeTexts::Text(DateTime value) {
  const int64_t seconds = value.seconds;
  int64_t day = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --day;
  }
  if (day < -kKeptDays || day > kKeptDays) {
    made_ = DateTimeText(value, formats_);
    return made_;
  }
  if (rest == 0) return DayText(day);
  if (!iso_patterns_) {
    made_ = DateTimeText(value, formats_);
    return made_;
  }
  const std::string_view date = DayText(day);
  if (date.size() > kEntryText) {
    made_ = DateTimeText(value, formats_);
    return made_;
  }
  std::memcpy(joined_, date.data(), date.size());
  char* at = joined_ + date.size();
  *at++ = ' ';
  at = TwoDigits(at, rest / 3600);
  *at++ = ':';
  at = TwoDigits(at, rest / 60 % 60);
  *at++ = ':';
  at = TwoDigits(at, rest % 60);
  return {joined_, static_cast<size_t>(at - joined_)};
}

}  // namespace vavazav::platform
