#include "view/request.h"

#include "view/dividends.h"
#include "view/presenters.h"

namespace vavazav::view {

std::string Present(const Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                    StringGrid& grid) {
  const std::string& key = request.key;
  switch (request.kind) {
    case Kind::kQuote:
      return PresentQuote(key, grid, catalog);
    case Kind::kTicks:
      return PresentTicks(key, grid, catalog);
    case Kind::kDay:
      return PresentBars(key, grid, catalog, true, request.count, request.adjust,
                         request.direction, request.period);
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
