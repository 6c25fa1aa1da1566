#pragma once

// The interfaces of the data layer. Each is reached through a counted reference
// (std::shared_ptr); an empty pointer is "none". Operations are declared in their fixed order.
// Text and interface results are returned by value. Indexes (sessions, ticks, bars, records) are
// 1-based.
//
// Glossary: the class names are transliterated; each interface I<name> is implemented by T<name>.
//   TZongLi       catalog root: the installation, its markets, lookup of a stock by key
//   TShiChang     market: one exchange folder and its stocks
//   TBaseZiLiao   market context: name, file set, ex-rights switch, session times
//   TFiles        file set: the market's open data files
//   TGuPiao       stock: code, name and the readers of its data
//   Thq0          latest quote
//   TFenBi        ticks: the day's trades with five bid and ask levels
//   Tdayhq        daily series (bars of a day)
//   Tmin          minute series (1- or 5-minute bars)
//   TDuoMin       multi-period series built from minute bars (n minutes per bar)
//   TDuoDay       multi-period series built from daily bars (n days per bar)
//   TChuQuan      ex-rights records: splits, bonus shares and dividends of a stock
//   TSetChuQuan   ex-rights switch: whether bars are adjusted for ex-rights
//   TCw0          financial data: the stock's balance-sheet and profit figures

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace vavazav::platform {
class FileStream;
}

namespace vavazav::data {

using platform::FileStream;

class IZongLi;
class IShiChang;
class IBaseZiLiao;
class IFiles;
class IGuPiao;
class Ihq0;
class IFenBi;
class Imin;
class IDayhq;
class IChuQuan;
class Icw0;
class ISetChuQuan;

// How bar prices are adjusted for ex-rights events. Forward (前复权) brings bars before an event
// to the price level after it; backward (后复权) brings bars on or after an event to the level
// before it, today's bars included.
enum class AdjustMode : int32_t { kNone = 0, kForward = 1, kBackward = 2 };

// Calendar groupings of the daily bars: ISO week (Monday to Sunday), month, quarter, year.
enum class CalendarPeriod : int32_t { kWeek = 1, kMonth = 2, kQuarter = 3, kYear = 4 };

// The ex-rights switch: 0 = adjustment off, any other value = on.
class ISetChuQuan {
 public:
  static constexpr const char* kGuid = "{74988D18-61BF-4B6C-AE9F-3787390311B6}";
  virtual ~ISetChuQuan() = default;
  virtual int32_t GetEnabled() = 0;
  virtual void SetEnabled(int32_t value) = 0;
  // Our addition: the direction of the adjustment beside on/off. kNone
  // while GetEnabled is 0; otherwise the direction last set by SetMode (forward until then).
  // SetEnabled changes only on/off and keeps the direction, so a caller that switches on again
  // gets the direction chosen before. SetMode(kNone) stores 0, the others store 1.
  virtual AdjustMode GetMode() {
    return GetEnabled() != 0 ? AdjustMode::kForward : AdjustMode::kNone;
  }
  virtual void SetMode(AdjustMode mode) { SetEnabled(mode != AdjustMode::kNone ? 1 : 0); }
};

// The catalog root: finds the installation and resolves stock keys such as SZ000001.
class IZongLi {
 public:
  static constexpr const char* kGuid = "{B9B8324A-8B1D-45A5-B41D-0B496B15BF6A}";
  virtual ~IZongLi() = default;
  virtual std::shared_ptr<ISetChuQuan> GetChuQuanSwitch() = 0;
  virtual std::string GetInstPath() = 0;
  virtual std::shared_ptr<IGuPiao> FindStock(const std::string& key) = 0;
  virtual std::shared_ptr<IShiChang> FindMarket(const std::string& name) = 0;
  virtual bool Load() = 0;
  virtual void SetInstPath(const std::string& path) = 0;
  // Our addition, used by the exporter's listings and --all: the markets in catalog order.
  virtual int32_t GetMarketCount() = 0;
  virtual std::shared_ptr<IShiChang> GetMarket(int32_t index0) = 0;
  // Our addition: whether any market's stock list changed since it was loaded (see IShiChang).
  // The exporter asks it after a stock's data is read: slots the writer rearranged meanwhile
  // may have given it another stock's data.
  virtual bool StockListChanged() { return false; }
  // Our addition: when the newest of the markets' stock lists was loaded (the epoch when none
  // was). A list loaded while the other application moved a slot may pair a stock's code with
  // the other stock's block until the stamp moves: a reader of the per-stock blocks asks for
  // the stamp again once the list is a little older (view::ReadUnchanged's settle).
  virtual std::chrono::steady_clock::time_point StockListLoadedAt() { return {}; }
  // From when a read of the per-stock blocks counts the list's settle (view/unchanged_read.h):
  // the last write of the list's file where it can be told, else when the list was loaded.
  virtual std::chrono::steady_clock::time_point StockListWrittenAt() { return StockListLoadedAt(); }
};

// A market: one exchange directory with its stocks.
class IShiChang {
 public:
  static constexpr const char* kGuid = "{955B9262-5D17-42BF-92A6-C81D96DF7BCB}";
  virtual ~IShiChang() = default;
  virtual std::shared_ptr<IBaseZiLiao> GetContext() = 0;
  virtual int32_t GetStockCount() = 0;
  virtual std::shared_ptr<IGuPiao> FindStock(const std::string& code) = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetPath() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual void SetPath(const std::string& path) = 0;
  // Our addition, used by the exporter's listings and --all: the stock of a slot (from 0).
  virtual std::shared_ptr<IGuPiao> GetStock(int32_t slot) = 0;
  // Our addition: whether stkInfo60.dat changed since the stocks were loaded: replaced by a
  // rename, another length or info stamp, or a length that is no whole number of slots (a file
  // in the middle of a write). Looks at the file's name, length and stamp only.
  virtual bool StockListChanged() { return false; }
  // Our addition: when the stocks were last loaded (the epoch when never).
  virtual std::chrono::steady_clock::time_point StockListLoadedAt() { return {}; }
  // From when a read of the per-stock blocks counts the list's settle (view/unchanged_read.h):
  // the last write of the list's file where it can be told, else when the list was loaded.
  virtual std::chrono::steady_clock::time_point StockListWrittenAt() { return StockListLoadedAt(); }
};

// The market context: name, file set, switch, session times and session windows.
// Session numbers n are 1-based; out of range getters answer 0 and setters do nothing.
class IBaseZiLiao {
 public:
  static constexpr const char* kGuid = "{5748F926-1158-48BC-90D8-F5A09F405267}";
  virtual ~IBaseZiLiao() = default;
  virtual std::shared_ptr<IFiles> GetFiles() = 0;
  virtual std::shared_ptr<ISetChuQuan> GetChuQuanSwitch() = 0;
  virtual std::string GetName() = 0;
  virtual int32_t GetCloseTime(int32_t n) = 0;
  virtual int32_t GetSessionCount() = 0;
  virtual int32_t GetOpenTime(int32_t n) = 0;
  virtual int32_t GetCloseStamp(int32_t n) = 0;
  virtual int32_t GetWindowEnd(int32_t n) = 0;
  virtual int32_t GetOpenStamp(int32_t n) = 0;
  virtual int32_t GetWindowStart(int32_t n) = 0;
  virtual void SetFiles(std::shared_ptr<IFiles> files) = 0;
  virtual void SetChuQuanSwitch(std::shared_ptr<ISetChuQuan> value) = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual void SetCloseTime(int32_t n, int32_t value) = 0;
  virtual void SetSessionCount(int32_t n) = 0;
  virtual void SetOpenTime(int32_t n, int32_t value) = 0;
  virtual void SetCloseStamp(int32_t n, int32_t value) = 0;
  virtual void SetWindowEnd(int32_t n, int32_t value) = 0;
  virtual void SetOpenStamp(int32_t n, int32_t value) = 0;
  virtual void SetWindowStart(int32_t n, int32_t value) = 0;
};

// The file set: the open streams of a market directory. A getter hands out the stream without
// passing ownership; none (nullptr) after Close or when the file is absent.
class IFiles {
 public:
  static constexpr const char* kGuid = "{6A0D576A-FE26-4643-95A1-72368BA1D039}";
  virtual ~IFiles() = default;
  virtual void Close() = 0;
  virtual FileStream* GetDayStream() = 0;
  virtual FileStream* GetInfoStream() = 0;
  virtual FileStream* GetMinStream() = 0;
  virtual FileStream* GetMin1Stream() = 0;
  virtual std::string GetPath() = 0;
  virtual FileStream* GetReportStream() = 0;
};

// One stock slot of a market, with its readers.
class IGuPiao {
 public:
  static constexpr const char* kGuid = "{F6184BE6-8E2E-42CB-A6E8-EA4915B0B59B}";
  virtual ~IGuPiao() = default;
  virtual std::string GetCode() = 0;
  virtual bool GetChuQuanEnabled() = 0;
  virtual std::shared_ptr<IChuQuan> GetChuQuan() = 0;
  virtual std::shared_ptr<Icw0> GetCw0() = 0;
  virtual std::shared_ptr<IDayhq> GetDayhq(int32_t n) = 0;
  virtual std::shared_ptr<IFenBi> GetFenBi() = 0;
  virtual std::shared_ptr<Ihq0> GetHq0() = 0;
  virtual std::shared_ptr<Imin> GetMin(int32_t n) = 0;
  // The name as UTF-8 (decoded from the file's CP936).
  virtual std::string GetName() = 0;
  virtual void SetChuQuanEnabled(bool value) = 0;
  // Our addition, used by the exporter's --all: replaces the tick reader and the bar series
  // by fresh, unloaded ones, so that a tool visiting every stock does not keep every stock's
  // bars and ticks. Series handed out earlier stay valid but are no longer the stock's. A stock
  // that caches nothing has nothing to release.
  virtual void ReleaseSeries() {}
  // Our addition: the switch's mode through the context, as
  // Get/SetChuQuanEnabled do for on/off (ISetChuQuan::GetMode, SetMode).
  virtual AdjustMode GetChuQuanMode() {
    return GetChuQuanEnabled() ? AdjustMode::kForward : AdjustMode::kNone;
  }
  virtual void SetChuQuanMode(AdjustMode mode) { SetChuQuanEnabled(mode != AdjustMode::kNone); }
  // Our addition: daily bars grouped by calendar week, month, quarter or
  // year (GetPeriod 0), cached per period like the n-day series; none without a daily series.
  virtual std::shared_ptr<IDayhq> GetCalendarSeries(CalendarPeriod /*period*/) { return nullptr; }
  // Our addition: the number of the stock's ex-rights records that no
  // adjustment can use (a non-finite field, or bonus + rights = -1, which would divide by zero)
  // and that both modes therefore skip. Reads the records' count byte like every adjustment.
  virtual int32_t GetSkippedExRightsCount() { return 0; }
};

// The latest quote of a stock; only Refresh reads the file.
class Ihq0 {
 public:
  static constexpr const char* kGuid = "{74844C6F-80BD-4FB8-867E-B3467CDEFCEF}";
  virtual ~Ihq0() = default;
  virtual float GetClose() = 0;
  virtual int32_t GetTime() = 0;
  virtual std::string GetTimeText() = 0;
  virtual float GetLimitDown() = 0;
  virtual void Refresh() = 0;
  virtual float GetHigh() = 0;
  virtual int32_t GetPrecision() = 0;
  virtual float GetAmount() = 0;
  virtual float GetLow() = 0;
  virtual float GetAskPrice1() = 0;
  virtual float GetAskPrice2() = 0;
  virtual float GetAskPrice3() = 0;
  virtual float GetAskPrice4() = 0;
  virtual float GetAskPrice5() = 0;
  virtual float GetAskVolume1() = 0;
  virtual float GetAskVolume2() = 0;
  virtual float GetAskVolume3() = 0;
  virtual float GetAskVolume4() = 0;
  virtual float GetAskVolume5() = 0;
  virtual float GetBidPrice1() = 0;
  virtual float GetBidPrice2() = 0;
  virtual float GetBidPrice3() = 0;
  virtual float GetBidPrice4() = 0;
  virtual float GetBidPrice5() = 0;
  virtual float GetBidVolume1() = 0;
  virtual float GetBidVolume2() = 0;
  virtual float GetBidVolume3() = 0;
  virtual float GetBidVolume4() = 0;
  virtual float GetBidVolume5() = 0;
  virtual float GetInsideVolume() = 0;
  virtual float GetOpen() = 0;
  virtual float GetVolume() = 0;
  virtual float GetOutsideVolume() = 0;
  virtual float GetCurrentVolume() = 0;
  virtual int32_t GetTradeCount() = 0;
  virtual float GetPrevClose() = 0;
  virtual float GetLimitUp() = 0;
};

// The ticks of the day of a stock, oldest first.
class IFenBi {
 public:
  static constexpr const char* kGuid = "{301E7682-98C8-4B66-B0D6-A644571D7DDB}";
  virtual ~IFenBi() = default;
  virtual int32_t GetTime(int32_t index) = 0;
  virtual std::string GetTimeText(int32_t index) = 0;
  virtual int32_t GetCount() = 0;
  virtual bool IsBuy(int32_t index) = 0;
  virtual float GetAmount(int32_t index) = 0;
  virtual float GetAskPrice1(int32_t index) = 0;
  virtual float GetAskPrice2(int32_t index) = 0;
  virtual float GetAskPrice3(int32_t index) = 0;
  virtual float GetAskPrice4(int32_t index) = 0;
  virtual float GetAskPrice5(int32_t index) = 0;
  virtual float GetAskVolume1(int32_t index) = 0;
  virtual float GetAskVolume2(int32_t index) = 0;
  virtual float GetAskVolume3(int32_t index) = 0;
  virtual float GetAskVolume4(int32_t index) = 0;
  virtual float GetAskVolume5(int32_t index) = 0;
  virtual float GetBidPrice1(int32_t index) = 0;
  virtual float GetBidPrice2(int32_t index) = 0;
  virtual float GetBidPrice3(int32_t index) = 0;
  virtual float GetBidPrice4(int32_t index) = 0;
  virtual float GetBidPrice5(int32_t index) = 0;
  virtual float GetBidVolume1(int32_t index) = 0;
  virtual float GetBidVolume2(int32_t index) = 0;
  virtual float GetBidVolume3(int32_t index) = 0;
  virtual float GetBidVolume4(int32_t index) = 0;
  virtual float GetBidVolume5(int32_t index) = 0;
  virtual float GetPrice(int32_t index) = 0;
  virtual float GetCurrentVolume(int32_t index) = 0;
  virtual int32_t GetTradeCount(int32_t index) = 0;
  virtual float GetVolume(int32_t index) = 0;
};

// A bar series, oldest bar first.
class Imin {
 public:
  static constexpr const char* kGuid = "{F2AA3EDA-3301-4A98-9417-837FF5AAF098}";
  virtual ~Imin() = default;
  virtual float GetClose(int32_t index) = 0;
  virtual int32_t GetTime(int32_t index) = 0;
  virtual std::string GetTimeText(int32_t index) = 0;
  virtual int32_t GetCount() = 0;
  virtual void SelectBar(int32_t index) = 0;
  virtual int32_t GetPeriod() = 0;
  virtual float GetHigh(int32_t index) = 0;
  virtual float GetAmount(int32_t index) = 0;
  virtual float GetLow(int32_t index) = 0;
  virtual float GetOpen(int32_t index) = 0;
  virtual float GetVolume(int32_t index) = 0;
  // Our addition: the data file the stored bars are read from ("day.dat", "min.dat",
  // "min1.dat"); a series grouped from another names its base's. Empty for none.
  virtual std::string GetSourceFile() { return {}; }
  // Our addition: whether Volume and Amount are sums over a base series' bars (n-day, calendar
  // and n-minute bars). Their float32 getters round the sums; GetVolumeSum and GetAmountSum hand
  // out the double sums themselves (a yearly volume of 699,670,213 is no 699,670,208). A stored
  // series answers its float32 values.
  virtual bool HasSums() { return false; }
  virtual double GetVolumeSum(int32_t index) { return GetVolume(index); }
  virtual double GetAmountSum(int32_t index) { return GetAmount(index); }
};

// A day-based bar series: every operation of Imin plus the two tail bytes of a daily record.
class IDayhq : public Imin {
 public:
  static constexpr const char* kGuid = "{88FA9327-9D64-4718-BBD0-59884D71A9D2}";
  virtual uint8_t GetTailByte1(int32_t index) = 0;
  virtual uint8_t GetTailByte0(int32_t index) = 0;
};

// The ex-rights records of a stock.
class IChuQuan {
 public:
  static constexpr const char* kGuid = "{1D1F408D-157E-4A0C-8B67-0318D2EA4436}";
  virtual ~IChuQuan() = default;
  virtual bool SelectRecord(int32_t index) = 0;
  virtual float GetDividend() = 0;
  virtual int32_t GetCount() = 0;
  virtual float GetRightsRatio() = 0;
  virtual float GetRightsPrice() = 0;
  virtual int32_t GetDate() = 0;
  virtual std::string GetDateText() = 0;
  virtual float GetBonusRatio() = 0;
};

// The financial data block of a stock.
class Icw0 {
 public:
  static constexpr const char* kGuid = "{E4EE319F-81D5-43B2-8299-1DA4294C71FF}";
  virtual ~Icw0() = default;
  virtual float GetEarningsPerShare() = 0;
  virtual float GetGrossMargin() = 0;
  virtual float GetAdjustedNetAssetsPerShare() = 0;
  virtual float GetTotalAssets() = 0;
  virtual float GetCurrentAssets() = 0;
  virtual float GetFixedAssets() = 0;
  virtual float GetIntangibleAssets() = 0;
  virtual float GetCurrentLiabilities() = 0;
  virtual float GetLongTermLiabilities() = 0;
  virtual float GetTotalLiabilities() = 0;
  virtual float GetShareholdersEquity() = 0;
  virtual float GetNetAssetsPerShare() = 0;
  virtual float GetCapitalReserve() = 0;
  virtual float GetOperatingCashFlow() = 0;
  virtual float GetInvestingCashFlow() = 0;
  virtual float GetFinancingCashFlow() = 0;
  virtual float GetCashIncrease() = 0;
  virtual float GetMainRevenue() = 0;
  virtual float GetMainProfit() = 0;
  virtual float GetOperatingProfit() = 0;
  virtual float GetInvestmentIncome() = 0;
  virtual float GetNonOperatingBalance() = 0;
  virtual float GetReturnOnEquity() = 0;
  virtual float GetTotalProfit() = 0;
  virtual float GetNetProfit() = 0;
  virtual float GetUndistributedProfit() = 0;
  virtual float GetTotalShares() = 0;
  virtual float GetUnrestrictedShares() = 0;
  virtual float GetAShares() = 0;
  virtual float GetBShares() = 0;
  virtual float GetOverseasListedShares() = 0;
  virtual float GetOtherTradableShares() = 0;
  virtual float GetRestrictedShares() = 0;
  virtual float GetOperatingCashPerShare() = 0;
  virtual float GetStateShares() = 0;
  virtual float GetStateLegalPersonShares() = 0;
  virtual float GetDomesticLegalPersonShares() = 0;
  virtual float GetDomesticNaturalPersonShares() = 0;
  virtual float GetOtherPromoterShares() = 0;
  virtual float GetRaisedLegalPersonShares() = 0;
  virtual float GetForeignLegalPersonShares() = 0;
  virtual float GetForeignNaturalPersonShares() = 0;
  virtual float GetPreferredOrOtherShares() = 0;
  virtual float GetReservePerShare() = 0;
  virtual float GetUndistributedPerShare() = 0;
  virtual float GetEquityRatio() = 0;
  virtual float GetNetProfitGrowth() = 0;
  virtual float GetMainRevenueGrowth() = 0;
  virtual void ReadBlock() = 0;
  virtual std::string GetUpdateDateText() = 0;
  virtual std::string GetReportDateText() = 0;
  virtual std::string GetListingDateText() = 0;
  virtual void RefreshIfChanged() = 0;
};

}  // namespace vavazav::data
