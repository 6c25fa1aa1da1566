/*
 * Lets presenters run on data held in vectors and arrays. A test puts readers into the public
 * members of a FakeStock and gives the stock to a FakeCatalog; the presenter goes from FindStock
 * to the stock, and from its getters to the bars, ex-rights or finance reader. Fakes built with
 * the same CallLog write into one sequence, so the order of calls can be compared across objects.
 * Bars and ex-rights records are numbered from 1, and an ex-rights record must be selected before
 * its values are read.
 */
#pragma once

// Small in-memory readers for the presenters' tests: each records its calls in a shared log (in
// call order) and can raise the stream read error at a named call, so that the order of calls
// and the grid left behind by a failing read can be checked without writing files.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/ivek.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "tests/support/iso_time.h"
#include "tests/support/reader_fakes.h"
#include "view/string_grid.h"

namespace vavazav::test {

// Width of a text: 7 pixels per byte, so that widths are easy to predict.
class BytesTimesSeven : public view::TextMeasurer {
 public:
  // Counts bytes, not characters: "日期" is 6 bytes in UTF-8 and so measures 42 pixels.
  int TextWidth(std::string_view utf8) override { return static_cast<int>(utf8.size()) * 7; }
};

// One bar as a series hands it out.
struct BarValues {
  // The only source of the bar's time: GetTimeText returns it as it stands and GetTime converts it
  // to seconds, so the two cannot disagree.
  std::string time_text;
  float open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
};

// A day-based series (an IDayhq, read by the presenter through its Imin).
class FakeBars : public data::IDayhq, public Recorder {
 public:
  // The bars keep the order given: the first element is bar 1.
  FakeBars(CallLog* log, std::vector<BarValues> bars, int32_t period = 1)
      : Recorder(log), b_(std::move(bars)), period_(period) {}
  // When off, reads that take a bar index skip Call altogether, so they leave no log entry and
  // cannot be made to fail by name. SelectBar, GetCount and GetPeriod are logged either way.
  void SetLogIndexed(bool on) { log_indexed_ = on; }

  float GetClose(int32_t i) override { return Get("GetClose", i, &BarValues::close); }
  // An index outside the series gives -1 here, an empty text in GetTimeText and -1.0f from the
  // price and quantity getters, none of them raising an error.
  int32_t GetTime(int32_t i) override {
    const BarValues* b = At("GetTime", i);
    return b ? IsoSeconds(b->time_text) : -1;
  }
  std::string GetTimeText(int32_t i) override {
    const BarValues* b = At("GetTimeText", i);
    return b ? b->time_text : std::string();
  }
  int32_t GetCount() override {
    Call("GetCount");
    return static_cast<int32_t>(b_.size());
  }
  // Only logged. Each getter takes its own index, so a selection changes nothing that is read
  // later.
  void SelectBar(int32_t i) override { Call("SelectBar", i); }
  int32_t GetPeriod() override {
    Call("GetPeriod");
    return period_;
  }
  float GetHigh(int32_t i) override { return Get("GetHigh", i, &BarValues::high); }
  float GetAmount(int32_t i) override { return Get("GetAmount", i, &BarValues::amount); }
  float GetLow(int32_t i) override { return Get("GetLow", i, &BarValues::low); }
  float GetOpen(int32_t i) override { return Get("GetOpen", i, &BarValues::open); }
  float GetVolume(int32_t i) override { return Get("GetVolume", i, &BarValues::volume); }
  // At is called for its log entry alone; the answer is 0 for any index, in range or not.
  uint8_t GetTailByte1(int32_t i) override {
    At("GetTailByte1", i);
    return 0;
  }
  uint8_t GetTailByte0(int32_t i) override {
    At("GetTailByte0", i);
    return 0;
  }

 private:
  // The common path of the indexed getters. The call is logged before the range check, so a read
  // past the end still shows in the log. With three bars, index 3 gives b_[2], while 0 and 4 give
  // null. The pointer stays valid because b_ does not change after construction.
  const BarValues* At(const char* name, int32_t i) {
    if (log_indexed_) Call(name, i);
    if (i < 1 || i > static_cast<int32_t>(b_.size())) return nullptr;
    return &b_[static_cast<size_t>(i - 1)];
  }
  // The member pointer picks the field, so the price and quantity getters share one range check
  // and one fallback value.
  float Get(const char* name, int32_t i, float BarValues::*field) {
    const BarValues* b = At(name, i);
    return b ? b->*field : -1.0f;
  }
  std::vector<BarValues> b_;
  int32_t period_;
  bool log_indexed_ = true;
};

// The ratios and the dividend are per share: a rights_ratio of 0.2 is shown by the dividends
// presenter as 2 per 10 shares. Tests fill this struct by position, so reordering the fields would
// silently swap their figures.
struct ExRightsValues {
  std::string date_text;
  float bonus_ratio = 0, rights_ratio = 0, rights_price = 0, dividend = 0;
};

// Keeps one selected record, and the value getters read only that. SelectRecord therefore has to
// come before them, and reading several records means selecting and reading each in turn.
class FakeExRights : public data::IChuQuan, public Recorder {
 public:
  FakeExRights(CallLog* log, std::vector<ExRightsValues> records)
      : Recorder(log), r_(std::move(records)) {}
  // A number outside 1 to the count returns false and leaves the earlier selection in place, so
  // the getters would go on answering for the old record.
  bool SelectRecord(int32_t i) override {
    Call("SelectRecord", i);
    if (i < 1 || i > static_cast<int32_t>(r_.size())) return false;
    current_ = r_[static_cast<size_t>(i - 1)];
    return true;
  }
  float GetDividend() override { return F("GetDividend", current_.dividend); }
  int32_t GetCount() override {
    Call("GetCount");
    return static_cast<int32_t>(r_.size());
  }
  float GetRightsRatio() override { return F("GetRightsRatio", current_.rights_ratio); }
  float GetRightsPrice() override { return F("GetRightsPrice", current_.rights_price); }
  // Derived from the date text, so two records with the same text have equal seconds and whoever
  // sorts them must settle the tie.
  int32_t GetDate() override {
    Call("GetDate");
    return IsoSeconds(current_.date_text);
  }
  std::string GetDateText() override {
    Call("GetDateText");
    return current_.date_text;
  }
  float GetBonusRatio() override { return F("GetBonusRatio", current_.bonus_ratio); }

 private:
  // The call is logged before the value is handed over, so an error raised at this name reaches
  // the caller in place of the figure.
  float F(const char* name, float v) {
    Call(name);
    return v;
  }
  std::vector<ExRightsValues> r_;
  ExRightsValues current_;
};

// The financial block: three date texts and the 48 figures numbered 1 to 48 in file order.
class FakeFinance : public data::Icw0, public Recorder {
 public:
  // The dates come in the order update, report, listing, which are the positions 0, 1 and 2 that
  // the date getters pass to T. The element figures[0] is figure 1.
  FakeFinance(CallLog* log, std::array<std::string, 3> update_report_listing,
              std::array<float, 48> figures)
      : Recorder(log), dates_(std::move(update_report_listing)), f_(figures) {}
  // The number passed to F picks the figure, not the place of the getter: the declarations run 1,
  // 10 to 19, 2, 20 to 29 and so on, as if the numbers were sorted as text. Each number from 1 to
  // 48 is used once.
  float GetEarningsPerShare() override { return F("GetEarningsPerShare", 1); }
  float GetGrossMargin() override { return F("GetGrossMargin", 10); }
  float GetAdjustedNetAssetsPerShare() override { return F("GetAdjustedNetAssetsPerShare", 11); }
  float GetTotalAssets() override { return F("GetTotalAssets", 12); }
  float GetCurrentAssets() override { return F("GetCurrentAssets", 13); }
  float GetFixedAssets() override { return F("GetFixedAssets", 14); }
  float GetIntangibleAssets() override { return F("GetIntangibleAssets", 15); }
  float GetCurrentLiabilities() override { return F("GetCurrentLiabilities", 16); }
  float GetLongTermLiabilities() override { return F("GetLongTermLiabilities", 17); }
  float GetTotalLiabilities() override { return F("GetTotalLiabilities", 18); }
  float GetShareholdersEquity() override { return F("GetShareholdersEquity", 19); }
  float GetNetAssetsPerShare() override { return F("GetNetAssetsPerShare", 2); }
  float GetCapitalReserve() override { return F("GetCapitalReserve", 20); }
  float GetOperatingCashFlow() override { return F("GetOperatingCashFlow", 21); }
  float GetInvestingCashFlow() override { return F("GetInvestingCashFlow", 22); }
  float GetFinancingCashFlow() override { return F("GetFinancingCashFlow", 23); }
  float GetCashIncrease() override { return F("GetCashIncrease", 24); }
  float GetMainRevenue() override { return F("GetMainRevenue", 25); }
  float GetMainProfit() override { return F("GetMainProfit", 26); }
  float GetOperatingProfit() override { return F("GetOperatingProfit", 27); }
  float GetInvestmentIncome() override { return F("GetInvestmentIncome", 28); }
  float GetNonOperatingBalance() override { return F("GetNonOperatingBalance", 29); }
  float GetReturnOnEquity() override { return F("GetReturnOnEquity", 3); }
  float GetTotalProfit() override { return F("GetTotalProfit", 30); }
  float GetNetProfit() override { return F("GetNetProfit", 31); }
  float GetUndistributedProfit() override { return F("GetUndistributedProfit", 32); }
  float GetTotalShares() override { return F("GetTotalShares", 33); }
  float GetUnrestrictedShares() override { return F("GetUnrestrictedShares", 34); }
  float GetAShares() override { return F("GetAShares", 35); }
  float GetBShares() override { return F("GetBShares", 36); }
  float GetOverseasListedShares() override { return F("GetOverseasListedShares", 37); }
  float GetOtherTradableShares() override { return F("GetOtherTradableShares", 38); }
  float GetRestrictedShares() override { return F("GetRestrictedShares", 39); }
  float GetOperatingCashPerShare() override { return F("GetOperatingCashPerShare", 4); }
  float GetStateShares() override { return F("GetStateShares", 40); }
  float GetStateLegalPersonShares() override { return F("GetStateLegalPersonShares", 41); }
  float GetDomesticLegalPersonShares() override { return F("GetDomesticLegalPersonShares", 42); }
  float GetDomesticNaturalPersonShares() override {
    return F("GetDomesticNaturalPersonShares", 43);
  }
  float GetOtherPromoterShares() override { return F("GetOtherPromoterShares", 44); }
  float GetRaisedLegalPersonShares() override { return F("GetRaisedLegalPersonShares", 45); }
  float GetForeignLegalPersonShares() override { return F("GetForeignLegalPersonShares", 46); }
  float GetForeignNaturalPersonShares() override { return F("GetForeignNaturalPersonShares", 47); }
  float GetPreferredOrOtherShares() override { return F("GetPreferredOrOtherShares", 48); }
  float GetReservePerShare() override { return F("GetReservePerShare", 5); }
  float GetUndistributedPerShare() override { return F("GetUndistributedPerShare", 6); }
  float GetEquityRatio() override { return F("GetEquityRatio", 7); }
  float GetNetProfitGrowth() override { return F("GetNetProfitGrowth", 8); }
  float GetMainRevenueGrowth() override { return F("GetMainRevenueGrowth", 9); }
  // Only logged, as is RefreshIfChanged: the figures were set at construction and neither call
  // alters them.
  void ReadBlock() override { Call("ReadBlock"); }
  std::string GetUpdateDateText() override { return T("GetUpdateDateText", 0); }
  std::string GetReportDateText() override { return T("GetReportDateText", 1); }
  std::string GetListingDateText() override { return T("GetListingDateText", 2); }
  void RefreshIfChanged() override { Call("RefreshIfChanged"); }

 private:
  // Turns the 1-based figure number into an array position, so 48 reads f_[47]. The number must
  // lie between 1 and 48, since the index is not checked.
  float F(const char* name, int number) {
    Call(name);
    return f_[static_cast<size_t>(number - 1)];
  }
  std::string T(const char* name, size_t k) {
    Call(name);
    return dates_[k];
  }
  std::array<std::string, 3> dates_;
  std::array<float, 48> f_;
};

// A stock handing out the readers it was given; GetDayhq and GetMin hand out `bars` for any
// count of at least 1 (none below, as a stock's daily series does).
class FakeStock : public data::IGuPiao, public Recorder {
 public:
  FakeStock(CallLog* log, std::string name) : Recorder(log), name_(std::move(name)) {}
  // The readers are null until a test sets them, and a null one is handed out as it is. That is
  // how a test describes a stock without, say, ex-rights data. They can be exchanged between two
  // presentations.
  std::shared_ptr<data::Ihq0> quote;
  std::shared_ptr<data::IFenBi> ticks;
  std::shared_ptr<data::IDayhq> bars;
  std::shared_ptr<data::IChuQuan> ex_rights;
  std::shared_ptr<data::Icw0> finance;
  bool enabled = false;

  std::string GetCode() override {
    Call("GetCode");
    return "000001";
  }
  bool GetChuQuanEnabled() override {
    Call("GetChuQuanEnabled");
    return enabled;
  }
  std::shared_ptr<data::IChuQuan> GetChuQuan() override {
    Call("GetChuQuan");
    return ex_rights;
  }
  std::shared_ptr<data::Icw0> GetCw0() override {
    Call("GetCw0");
    return finance;
  }
  // The count only decides between the series and null; the series is not cut to n bars, so
  // GetDayhq(1) returns the whole of `bars`.
  std::shared_ptr<data::IDayhq> GetDayhq(int32_t n) override {
    Call("GetDayhq", n);
    return n >= 1 ? bars : nullptr;
  }
  std::shared_ptr<data::IFenBi> GetFenBi() override {
    Call("GetFenBi");
    return ticks;
  }
  std::shared_ptr<data::Ihq0> GetHq0() override {
    Call("GetHq0");
    return quote;
  }
  // The argument goes into the log and has no other effect: unlike GetDayhq, this returns `bars`
  // for 0 as well.
  std::shared_ptr<data::Imin> GetMin(int32_t n) override {
    Call("GetMin", n);
    return bars;
  }
  std::string GetName() override {
    Call("GetName");
    return name_;
  }
  // The value is part of the logged name, so a test can tell switching on from switching off. It
  // is stored after the call, so an error raised there leaves `enabled` as it was; `mode` is not
  // touched.
  void SetChuQuanEnabled(bool value) override {
    Call(value ? "SetChuQuanEnabled(true)" : "SetChuQuanEnabled(false)");
    enabled = value;
  }
  // Sets both fields: kNone turns `enabled` off and any other mode turns it on.
  void SetChuQuanMode(data::AdjustMode value) override {
    Call(value == data::AdjustMode::kBackward  ? "SetChuQuanMode(backward)"
         : value == data::AdjustMode::kForward ? "SetChuQuanMode(forward)"
                                               : "SetChuQuanMode(none)");
    enabled = value != data::AdjustMode::kNone;
    mode = value;
  }
  data::AdjustMode mode = data::AdjustMode::kNone;
  // The calendar series hand out `bars` too.
  std::shared_ptr<data::IDayhq> GetCalendarSeries(data::CalendarPeriod period) override {
    // Indexed by the numeric value of the period, so value 2 logs "GetCalendarSeries:month". The
    // names must follow the order of the enum. Value 0 and values from 5 up log "?", and a
    // negative one does too, because it becomes a huge size_t.
    static constexpr const char* kNames[] = {"?", "week", "month", "quarter", "year"};
    const auto p = static_cast<size_t>(period);
    Call(std::string("GetCalendarSeries:") + (p < 5 ? kNames[p] : "?"));
    return bars;
  }
  // Not logged: the label asks for it after the name.
  int32_t GetSkippedExRightsCount() override { return skipped_ex_rights; }
  int32_t skipped_ex_rights = 0;
  // Counted, so that a live watch's re-made readers are seen.
  void ReleaseSeries() override { Call("ReleaseSeries"); }

 private:
  std::string name_;
};

// A catalog that knows one key.
class FakeCatalog : public data::IZongLi, public Recorder {
 public:
  FakeCatalog(CallLog* log, std::string key, std::shared_ptr<data::IGuPiao> stock)
      : Recorder(log), key_(std::move(key)), stock_(std::move(stock)) {}
  // Apart from FindStock, the catalog's methods log nothing and give fixed answers: no switch, no
  // markets, an empty path, and a Load that succeeds at once. Code that walks the markets finds
  // none, even though FindStock knows a stock.
  std::shared_ptr<data::ISetChuQuan> GetChuQuanSwitch() override { return nullptr; }
  std::string GetInstPath() override { return ""; }
  // The key must match exactly, including case; any other gives null. The log entry does not
  // contain the key, so a lookup that fails looks the same there as one that succeeds.
  std::shared_ptr<data::IGuPiao> FindStock(const std::string& key) override {
    Call("FindStock");
    return key == key_ ? stock_ : nullptr;
  }
  std::shared_ptr<data::IShiChang> FindMarket(const std::string&) override { return nullptr; }
  bool Load() override { return true; }
  void SetInstPath(const std::string&) override {}
  int32_t GetMarketCount() override { return 0; }
  std::shared_ptr<data::IShiChang> GetMarket(int32_t) override { return nullptr; }

 private:
  std::string key_;
  std::shared_ptr<data::IGuPiao> stock_;
};

}  // namespace vavazav::test
