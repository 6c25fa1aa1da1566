/*
 * Builds the chart of a request by looking its stock up in the catalog and branching on the kind.
 * Ticks go through ChartFromTicks and may be widened by IntradayOverDays, while bar kinds go
 * through SeriesOf and ChartFromSeries. A missing stock, series or market context ends the call
 * early with an empty, untitled chart. The title is added last, to whichever chart came out.
 */
#include "view/chart_request.h"

#include <utility>

#include "data/catalog/stock_key.h"
#include "platform/text.h"
#include "view/chart_source.h"

namespace vavazav::view {

namespace {

// The market of a key as the catalog resolves it.
std::shared_ptr<data::IBaseZiLiao> ContextOf(data::IZongLi& catalog, const std::string& key) {
  // An unknown market gives null here, and ChartOf answers that with an empty chart.
  const std::shared_ptr<data::IShiChang> market =
      catalog.FindMarket(data::catalog::SplitStockKey(key).market);
  return market ? market->GetContext() : nullptr;
}

}  // namespace

ChartData ChartOf(const Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                  int intraday_days) {
  if (!HasChart(request.kind) || !catalog) return {};
  const std::shared_ptr<data::IGuPiao> stock = catalog->FindStock(request.key);
  if (!stock) return {};
  ChartData data;
  if (request.kind == Kind::kTicks) {
    const std::shared_ptr<data::IFenBi> ticks = stock->GetFenBi();
    const std::shared_ptr<data::IBaseZiLiao> context = ContextOf(*catalog, request.key);
    if (!ticks || !context) return {};
    data = ChartFromTicks(*ticks, stock->GetHq0().get(), *context);
    if (intraday_days > 1) {
      // The earlier days at their stored prices, as the ticks are.
      stock->SetChuQuanEnabled(false);
      const std::shared_ptr<data::Imin> minutes = stock->GetMin(1);
      const std::shared_ptr<data::Imin> daily = stock->GetDayhq(1);
      // Both series are needed: the minutes give the bars, the daily one the previous closes. With
      // either missing, the one-day chart built above stays as it is.
      if (minutes && daily)
        data = IntradayOverDays(std::move(data), *minutes, *daily, intraday_days);
    }
  } else {
    // The bar presenter's series, with the switch set the same way.
    const bool daily = request.kind == Kind::kDay;
    const std::shared_ptr<data::Imin> series = SeriesOf(*stock, request);
    if (!series) return {};
    data = ChartFromSeries(*series, stock->GetChuQuan().get(), daily);
  }
  data.title =
      stock->GetName() + " " + platform::Trim(request.key) + " " + ChartPeriodText(request);
  return data;
}

std::string ChartPeriodText(const Request& request) {
  // The same test as HasChart, so a title has period words exactly when the kind has a chart.
  if (request.kind != Kind::kTicks && !IsBarKind(request.kind)) return {};
  return RequestText(request);
}

}  // namespace vavazav::view
