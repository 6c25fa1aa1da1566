#include "python/src/series_request.h"

namespace vavazav::python {

std::shared_ptr<data::Imin> SelectSeries(data::IGuPiao& stock, const BarRequest& request) {
  // Calendar periods and backward adjustment come with the data layer's series for them.
  if (request.period != Period::kBase) {
    throw NotAvailable(
        "period=\"week\", \"month\", \"quarter\" and \"year\" are not available yet");
  }
  if (request.adjust == Adjust::kBackward) {
    throw NotAvailable("adjust=\"backward\" is not available yet; use \"forward\" or None");
  }
  // Set before the series loads, so that its bars follow it.
  stock.SetChuQuanEnabled(request.adjust == Adjust::kForward);
  if (request.kind == BarKind::kDay) return stock.GetDayhq(request.count);
  return stock.GetMin(request.count);
}

}  // namespace vavazav::python
