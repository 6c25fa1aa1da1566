#include "view/live_watch.h"

#include <bit>
#include <utility>

namespace vavazav::view {

namespace {

// A marker per kind of state, so that "no stock" and "no reader" never equal a reader's state.
constexpr int64_t kNoStock = -1;
constexpr int64_t kNoReader = -2;
constexpr int64_t kSeen = 1;

int64_t Bits(float value) { return std::bit_cast<int32_t>(value); }

void AddQuote(data::Ihq0& quote, std::vector<int64_t>& state) {
  quote.Refresh();
  for (const float value :
       {quote.GetClose(),         quote.GetOpen(),         quote.GetHigh(),
        quote.GetLow(),           quote.GetVolume(),       quote.GetAmount(),
        quote.GetCurrentVolume(), quote.GetInsideVolume(), quote.GetOutsideVolume(),
        quote.GetPrevClose(),     quote.GetLimitUp(),      quote.GetLimitDown(),
        quote.GetBidPrice1(),     quote.GetBidPrice2(),    quote.GetBidPrice3(),
        quote.GetBidPrice4(),     quote.GetBidPrice5(),    quote.GetBidVolume1(),
        quote.GetBidVolume2(),    quote.GetBidVolume3(),   quote.GetBidVolume4(),
        quote.GetBidVolume5(),    quote.GetAskPrice1(),    quote.GetAskPrice2(),
        quote.GetAskPrice3(),     quote.GetAskPrice4(),    quote.GetAskPrice5(),
        quote.GetAskVolume1(),    quote.GetAskVolume2(),   quote.GetAskVolume3(),
        quote.GetAskVolume4(),    quote.GetAskVolume5()}) {
    state.push_back(Bits(value));
  }
  state.push_back(quote.GetTime());
  state.push_back(quote.GetTradeCount());
  state.push_back(quote.GetPrecision());
}

// The count, and of the newest tick what a new tick or a rewritten one changes; after GetCount
// these come from memory.
void AddTicks(data::IFenBi& ticks, std::vector<int64_t>& state) {
  const int32_t n = ticks.GetCount();
  state.push_back(n);
  if (n < 1) return;
  state.push_back(ticks.GetTime(n));
  state.push_back(Bits(ticks.GetPrice(n)));
  state.push_back(Bits(ticks.GetVolume(n)));
  state.push_back(Bits(ticks.GetAmount(n)));
}

void AddBar(data::Imin& series, int32_t i, std::vector<int64_t>& state) {
  state.push_back(series.GetTime(i));
  for (const float value : {series.GetOpen(i), series.GetHigh(i), series.GetLow(i),
                            series.GetClose(i), series.GetVolume(i), series.GetAmount(i)}) {
    state.push_back(Bits(value));
  }
}

// The count, the oldest bar (an adjustment moves it) and the newest one (today's bar follows
// the quote or the ticks); all from memory after GetCount.
void AddBars(data::Imin& series, std::vector<int64_t>& state) {
  const int32_t n = series.GetCount();
  state.push_back(n);
  if (n < 1) return;
  AddBar(series, 1, state);
  AddBar(series, n, state);
}

// GetCount reads the count byte (the records only when it changed); the records then come from
// memory.
void AddExRights(data::IChuQuan& records, std::vector<int64_t>& state) {
  const int32_t n = records.GetCount();
  state.push_back(n);
  for (int32_t r = 1; r <= n; ++r) {
    if (!records.SelectRecord(r)) continue;
    state.push_back(records.GetDate());
    for (const float value : {records.GetBonusRatio(), records.GetRightsRatio(),
                              records.GetRightsPrice(), records.GetDividend()}) {
      state.push_back(Bits(value));
    }
  }
}

}  // namespace

LiveWatch::LiveWatch(std::shared_ptr<data::IZongLi> catalog) : catalog_(std::move(catalog)) {}

void LiveWatch::Watch(const Request& request) {
  watching_ = false;
  request_ = request;
  seen_ = Look();
  watching_ = true;
}

void LiveWatch::Stop() { watching_ = false; }

bool LiveWatch::Changed() {
  if (!watching_) return false;
  State now = Look();
  if (now == seen_) return false;
  seen_ = std::move(now);
  if (request_.kind == Kind::kTicks) {
    // The tick reader compares the report file's stamp with the one of its creation: once the
    // stamp has moved, every later GetCount would read all ticks again. A fresh reader, made
    // before the caller presents anew, takes the current stamp, so that the checks after it
    // read only the stamp and the count again.
    if (const std::shared_ptr<data::IGuPiao> stock = catalog_->FindStock(request_.key)) {
      stock->ReleaseSeries();
    }
  }
  return true;
}

LiveWatch::State LiveWatch::Look() {
  State state;
  const std::shared_ptr<data::IGuPiao> stock =
      catalog_ ? catalog_->FindStock(request_.key) : nullptr;
  if (!stock) {
    state.push_back(kNoStock);
    return state;
  }
  state.push_back(kSeen);
  // A list loaded again (the other application moved slots) is a change whatever the reader's
  // test sees: what was presented over the list before may be of another stock's slot.
  state.push_back(catalog_->StockListLoadedAt().time_since_epoch().count());
  switch (request_.kind) {
    case Kind::kQuote:
      if (const auto quote = stock->GetHq0()) {
        AddQuote(*quote, state);
        return state;
      }
      break;
    case Kind::kTicks:
      if (const auto ticks = stock->GetFenBi()) {
        AddTicks(*ticks, state);
        return state;
      }
      break;
    case Kind::kDay:
    case Kind::kMinute: {
      // The bar presenter's series, the switch set again: it is the market's, and another
      // presentation may have changed it since.
      if (const std::shared_ptr<data::Imin> series = SeriesOf(*stock, request_)) {
        AddBars(*series, state);
        return state;
      }
      break;
    }
    case Kind::kFinance:
      if (const auto finance = stock->GetCw0()) {
        finance->RefreshIfChanged();
        // The update date is what RefreshIfChanged compares; the text comes from the block held.
        for (const char c : finance->GetUpdateDateText()) state.push_back(c);
        return state;
      }
      break;
    case Kind::kExRights:
    case Kind::kDividends:
      if (const auto records = stock->GetChuQuan()) {
        AddExRights(*records, state);
        return state;
      }
      break;
  }
  state.push_back(kNoReader);
  return state;
}

}  // namespace vavazav::view
