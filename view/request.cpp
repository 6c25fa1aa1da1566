#include "view/request.h"

#include "platform/text.h"
#include "view/dividends.h"
#include "view/presenters.h"

namespace vavazav::view {

std::string RequestText(const Request& request) {
  std::string text;
  switch (request.kind) {
    case Kind::kQuote:
      return "最新行情";
    case Kind::kTicks:
      return "分笔";
    case Kind::kExRights:
      return "除权";
    case Kind::kFinance:
      return "财务";
    case Kind::kDividends:
      return "分红送配";
    case Kind::kDay:
      if (!request.period) {
        text = (request.count == 1 ? std::string() : platform::IntText(request.count)) + "日线";
        break;
      }
      switch (*request.period) {
        case data::CalendarPeriod::kWeek:
          text = "周线";
          break;
        case data::CalendarPeriod::kMonth:
          text = "月线";
          break;
        case data::CalendarPeriod::kQuarter:
          text = "季线";
          break;
        case data::CalendarPeriod::kYear:
          text = "年线";
          break;
      }
      break;
    case Kind::kMinute:
      text = platform::IntText(request.count) + "分钟";
      break;
  }
  if (request.adjust) {
    text += request.direction == data::AdjustMode::kBackward ? " (后复权)" : " (前复权)";
  }
  return text;
}

std::string Present(const Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                    StringGrid& grid) {
  const std::string& key = request.key;
  switch (request.kind) {
    case Kind::kQuote:
      return PresentQuote(key, grid, catalog);
    case Kind::kTicks:
      return PresentTicks(key, grid, catalog);
    case Kind::kDay:
      return PresentBars(key, grid, catalog, true, request.count, request.adjust, request.direction,
                         request.period);
    case Kind::kMinute:
      return PresentBars(key, grid, catalog, false, request.count, request.adjust,
                         request.direction);
    case Kind::kFinance:
      return PresentFinance(key, grid, catalog);
    case Kind::kExRights:
      return PresentExRights(key, grid, catalog);
    case Kind::kDividends:
      return PresentDividends(key, grid, catalog);
  }
  return {};
}

}  // namespace vavazav::view
