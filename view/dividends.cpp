#include "view/dividends.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/float_widening.h"
#include "platform/text.h"
#include "view/presenters.h"
#include "view/request.h"

namespace vavazav::view {

namespace {

using platform::NumberStyle;
using platform::ShortFloatText;
using platform::WidenShortest;

struct Event {
  int32_t date = 0;
  int32_t file_order = 0;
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

// A per-share figure per 10 shares, as the style's numbers say.
double PerTen(float per_share, NumberStyle numbers) {
  if (numbers == NumberStyle::kShort) return TenTimesShortest(per_share);
  return 10.0 * static_cast<double>(per_share);
}

}  // namespace

std::string EventDescription(float bonus, float rights, float rights_price, float dividend,
                             char separator) {
  const Event e{0, 0, bonus, rights, rights_price, dividend};
  const auto per_ten = [separator](float per_share) {
    return ShortFloatText(TenTimesShortest(per_share), separator);
  };
  std::string parts;
  if (e.bonus != 0) parts += "送" + per_ten(e.bonus) + "股";
  if (e.rights != 0) parts += "配" + per_ten(e.rights) + "股";
  if (e.dividend != 0) parts += "派" + per_ten(e.dividend) + "元";
  if (parts.empty()) return "无送配派息";
  std::string text = "10" + parts;
  if (e.rights != 0) text += " 配股价" + ShortFloatText(e.rights_price, separator) + "元";
  return text;
}

namespace {

// What a price p before the event becomes: (p + f) / m, as the bar adjustment computes it.
std::string AdjustmentText(const Event& e, char separator) {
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
    text += ShortFloatText(shift, separator);
    if (divided) text += ')';
  }
  if (divided) {
    text += '/';
    text += ShortFloatText(divisor, separator);
  }
  return text;
}

}  // namespace

std::string TabulateDividends(data::IGuPiao& stock, const platform::TextStyle& style,
                              Table& table) {
  const std::shared_ptr<data::IChuQuan> records = stock.GetChuQuan();
  const int32_t count = records ? std::max(records->GetCount(), 0) : 0;

  std::vector<Event> events;
  events.reserve(static_cast<size_t>(count));
  for (int32_t r = 1; r <= count; ++r) {
    if (!records->SelectRecord(r)) continue;
    Event e;
    e.file_order = r;
    e.date = records->GetDate();
    e.bonus = records->GetBonusRatio();
    e.rights = records->GetRightsRatio();
    e.rights_price = records->GetRightsPrice();
    e.dividend = records->GetDividend();
    events.push_back(e);
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.date != b.date ? a.date > b.date : a.file_order > b.file_order;
  });

  table = EmptyTable(kDividendColumns);
  table.rows = static_cast<int32_t>(events.size());
  table.shaped = true;
  const char separator = style.formats.decimal_separator;
  std::vector<TableColumn>& c = table.columns;
  for (const Event& e : events) {
    c[0].Append(e.date);
    c[1].Append(PerTen(e.bonus, style.numbers));
    c[2].Append(PerTen(e.rights, style.numbers));
    c[3].Append(e.rights_price);
    c[4].Append(PerTen(e.dividend, style.numbers));
    c[5].Append(EventDescription(e.bonus, e.rights, e.rights_price, e.dividend, separator));
    c[6].Append(AdjustmentText(e, separator));
  }
  return stock.GetName() + " " + platform::IntText(table.rows) + "条";
}

std::string PresentDividends(const std::string& key, StringGrid& grid,
                             const std::shared_ptr<data::IZongLi>& catalog,
                             const platform::TextStyle& style) {
  Request request;
  request.kind = Kind::kDividends;
  request.key = key;
  request.style = style;
  return Present(request, catalog, grid);
}

}  // namespace vavazav::view
