#include "python/src/series_request.h"

namespace vavazav::python {

namespace {

data::CalendarPeriod CalendarOf(Period period) {
  switch (period) {
    case Period::kWeek:
      return data::CalendarPeriod::kWeek;
    case Period::kMonth:
      return data::CalendarPeriod::kMonth;
    case Period::kQuarter:
      return data::CalendarPeriod::kQuarter;
    case Period::kYear:
    case Period::kBase:
      break;
  }
  return data::CalendarPeriod::kYear;
}

data::AdjustMode ModeOf(Adjust adjust) {
  switch (adjust) {
    case Adjust::kForward:
      return data::AdjustMode::kForward;
    case Adjust::kBackward:
      return data::AdjustMode::kBackward;
    case Adjust::kNone:
      break;
  }
  return data::AdjustMode::kNone;
}

}  // namespace

std::shared_ptr<data::Imin> SelectSeries(data::IGuPiao& stock, const BarRequest& request) {
  // Set before the series loads, so that its bars follow it; the viewer sets the switch first
  // and the direction after it, and so does this.
  stock.SetChuQuanEnabled(request.adjust != Adjust::kNone);
  if (request.adjust != Adjust::kNone) stock.SetChuQuanMode(ModeOf(request.adjust));
  if (request.kind == BarKind::kDay) {
    if (request.period != Period::kBase) return stock.GetCalendarSeries(CalendarOf(request.period));
    return stock.GetDayhq(request.count);
  }
  return stock.GetMin(request.count);
}

}  // namespace vavazav::python
