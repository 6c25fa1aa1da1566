#include "view/dividends.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/float_formatter.h"
#include "platform/float_widening.h"
#include "platform/text.h"
#include "view/presenters.h"

namespace vavazav::view {

namespace {

using platform::NumberStyle;
using platform::ShortFloatText;
using platform::WidenShortest;

constexpr int kColumns = 7;
constexpr std::array<const char*, kColumns> kHeaders = {
    "日期", "每10股送股", "每10股配股", "配股价", "每10股派息 (元)", "说明", "前复权价"};

// Extra room beside a column's widest text, in pixels, as the other grids have.
constexpr int kColumnPadding = 8;

struct Event {
  int32_t date = 0;
  int32_t file_order = 0;
  std::string date_text;
  float bonus = 0, rights = 0, rights_price = 0, dividend = 0;
};

// Ten times the decimal a float32 reads as, as the nearest double: a ratio of 0.3 per share is 3
// per 10 shares, where ten times the stored 0.300000011920929 would be 3.00000011920929. The
// shortest digits with their exponent raised by one are an exact decimal shift.
double TenTimesShortest(float value) {
  if (!std::isfinite(value) || value == 0) return 10.0 * static_cast<double>(value);
  char text[40];
  auto [end, ec] =
      std::to_chars(text, text + sizeof text - 8, value, std::chars_format::scientific);
  (void)ec;
  // "d.ddde(+|-)xx": keep the mantissa, write the exponent plus one after it.
  const std::string_view written(text, static_cast<size_t>(end - text));
  const size_t e = written.find('e');
  int exponent = 0;
  const char* exponent_begin = text + e + 1;
  if (*exponent_begin == '+') ++exponent_begin;
  std::from_chars(exponent_begin, end, exponent);
  const auto [shifted_end, ec2] = std::to_chars(text + e + 1, text + sizeof text, exponent + 1);
  (void)ec2;
  double result = 0;
  std::from_chars(text, shifted_end, result);
  return result;
}

// A per-share figure per 10 shares, in the style in force.
std::string PerTenText(float per_share) {
  if (platform::CurrentNumberStyle() == NumberStyle::kShort) {
    return ShortFloatText(TenTimesShortest(per_share));
  }
  return platform::FloatText(10.0 * static_cast<double>(per_share));
}

std::string PerTenShort(float per_share) { return ShortFloatText(TenTimesShortest(per_share)); }

}  // namespace

std::string EventDescription(float bonus, float rights, float rights_price, float dividend) {
  const Event e{0, 0, {}, bonus, rights, rights_price, dividend};
  std::string parts;
  if (e.bonus != 0) parts += "送" + PerTenShort(e.bonus) + "股";
  if (e.rights != 0) parts += "配" + PerTenShort(e.rights) + "股";
  if (e.dividend != 0) parts += "派" + PerTenShort(e.dividend) + "元";
  if (parts.empty()) return "无送配派息";
  std::string text = "10" + parts;
  if (e.rights != 0) text += " 配股价" + ShortFloatText(e.rights_price) + "元";
  return text;
}

namespace {

// What a price p before the event becomes: (p + f) / m, as the bar adjustment computes it.
std::string AdjustmentText(const Event& e) {
  // From the figures' decimals, as the other columns show them: 22.9 × 0.3 is 6.87 there, where
  // the widened float32 values give 6.8700004 even after rounding to float32.
  double f = -WidenShortest(e.dividend);
  double m = 1;
  if (e.bonus != 0 || e.rights != 0) {
    f = WidenShortest(e.rights_price) * WidenShortest(e.rights) - WidenShortest(e.dividend);
    m = WidenShortest(e.rights) + 1 + WidenShortest(e.bonus);
  }
  // As float32, the precision of the figures it comes from: 1.5, not 1.5000000000000002.
  const float shift = static_cast<float>(f);
  const float divisor = static_cast<float>(m);
  const bool shifted = shift != 0;
  const bool divided = divisor != 1;
  std::string text = shifted && divided ? "(p" : "p";
  if (shifted) {
    if (shift > 0) text += '+';
    text += ShortFloatText(shift);
    if (divided) text += ')';
  }
  if (divided) {
    text += '/';
    text += ShortFloatText(divisor);
  }
  return text;
}

}  // namespace

std::string PresentDividends(const std::string& key, StringGrid& grid,
                             const std::shared_ptr<data::IZongLi>& catalog) {
  const std::shared_ptr<data::IGuPiao> stock = catalog ? catalog->FindStock(key) : nullptr;
  if (!stock) return NoStockText(key);
  const std::shared_ptr<data::IChuQuan> records = stock->GetChuQuan();
  const int32_t count = records ? std::max(records->GetCount(), 0) : 0;

  std::vector<Event> events;
  events.reserve(static_cast<size_t>(count));
  for (int32_t r = 1; r <= count; ++r) {
    if (!records->SelectRecord(r)) continue;
    Event e;
    e.file_order = r;
    e.date = records->GetDate();
    e.date_text = records->GetDateText();
    e.bonus = records->GetBonusRatio();
    e.rights = records->GetRightsRatio();
    e.rights_price = records->GetRightsPrice();
    e.dividend = records->GetDividend();
    events.push_back(std::move(e));
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.date != b.date ? a.date > b.date : a.file_order > b.file_order;
  });

  const int n = static_cast<int>(events.size());
  grid.SetRowCount(n + 1);
  grid.SetColCount(kColumns);
  for (int c = 0; c < kColumns; ++c) grid.SetCell(c, 0, kHeaders[static_cast<size_t>(c)]);
  platform::FloatFormatter text;
  for (int row = 1; row <= n; ++row) {
    const Event& e = events[static_cast<size_t>(row - 1)];
    grid.SetCell(0, row, e.date_text);
    grid.SetCell(1, row, PerTenText(e.bonus));
    grid.SetCell(2, row, PerTenText(e.rights));
    grid.SetCell(3, row, text.Text(e.rights_price));
    grid.SetCell(4, row, PerTenText(e.dividend));
    grid.SetCell(5, row, EventDescription(e.bonus, e.rights, e.rights_price, e.dividend));
    grid.SetCell(6, row, AdjustmentText(e));
  }

  for (int c = 0; c < kColumns; ++c) {
    int width = 0;
    for (int row = 0; row <= n; ++row) width = std::max(width, grid.TextWidth(grid.Cell(c, row)));
    grid.SetColWidth(c, width + kColumnPadding);
  }
  return stock->GetName() + " " + platform::IntText(n) + "条";
}

}  // namespace vavazav::view
