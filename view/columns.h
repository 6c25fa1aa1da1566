#pragma once

// The columns of the grids, one table per grid: row k of a table is column k of the grid, with
// its header and how a record's value becomes the cell's text. Adding a column is one row here;
// the presenters and the tests take the column counts from these tables.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "data/ivek.h"
#include "platform/float_formatter.h"
#include "platform/text.h"

namespace vavazav::view {

// A getter's value as the text of its cell: FloatText for floats, IntText for integers, "-1" or
// "0" for Booleans, texts as returned. A text is valid until the next call.
class CellText {
 public:
  std::string_view operator()(float value) { return floats_.Text(value); }
  std::string_view operator()(int32_t value) {
    text_ = platform::IntText(value);
    return text_;
  }
  std::string_view operator()(bool value) { return value ? "-1" : "0"; }
  std::string_view operator()(std::string value) {
    text_ = std::move(value);
    return text_;
  }

 private:
  platform::FloatFormatter floats_;
  std::string text_;
};

// One column: the header of row 0 (nullptr: row 0 of the column is not written) and the text of
// a record (nullptr: not written either). Indexed readers (ticks, bars) take the record's index.
template <typename Reader, typename... Index>
struct Column {
  const char* header;
  std::string_view (*text)(Reader& reader, CellText& cell, Index... index);
};

template <auto Get>
struct Getter;

template <typename Reader, typename Value, Value (Reader::*Get)()>
struct Getter<Get> {
  static std::string_view Text(Reader& reader, CellText& cell) { return cell((reader.*Get)()); }
};

template <typename Reader, typename Value, Value (Reader::*Get)(int32_t)>
struct Getter<Get> {
  static std::string_view Text(Reader& reader, CellText& cell, int32_t index) {
    return cell((reader.*Get)(index));
  }
};

// The cell of a getter, written as its value's type says.
template <auto Get>
inline constexpr auto kValueOf = &Getter<Get>::Text;

// The record's own 1-based index.
template <typename Reader>
std::string_view IndexText(Reader&, CellText& cell, int32_t index) {
  return cell(index);
}

inline std::string_view EmptyText(data::Ihq0&, CellText&) { return {}; }

// Latest quote: 2 rows. Column 0 keeps its header; the open price is shown twice and the trade
// count not at all.
inline constexpr auto kQuoteColumns = std::to_array<Column<data::Ihq0>>({
    {nullptr, &EmptyText},
    {"时间", kValueOf<&data::Ihq0::GetTimeText>},
    {"收盘价", kValueOf<&data::Ihq0::GetClose>},
    {"开盘价", kValueOf<&data::Ihq0::GetOpen>},
    {"精度", kValueOf<&data::Ihq0::GetPrecision>},
    {"现手数", kValueOf<&data::Ihq0::GetCurrentVolume>},
    {"卖出价1", kValueOf<&data::Ihq0::GetAskPrice1>},
    {"卖出价2", kValueOf<&data::Ihq0::GetAskPrice2>},
    {"卖出价3", kValueOf<&data::Ihq0::GetAskPrice3>},
    {"卖出价4", kValueOf<&data::Ihq0::GetAskPrice4>},
    {"卖出价5", kValueOf<&data::Ihq0::GetAskPrice5>},
    {"买入价1", kValueOf<&data::Ihq0::GetBidPrice1>},
    {"买入价2", kValueOf<&data::Ihq0::GetBidPrice2>},
    {"买入价3", kValueOf<&data::Ihq0::GetBidPrice3>},
    {"买入价4", kValueOf<&data::Ihq0::GetBidPrice4>},
    {"买入价5", kValueOf<&data::Ihq0::GetBidPrice5>},
    {"卖出量1", kValueOf<&data::Ihq0::GetAskVolume1>},
    {"卖出量2", kValueOf<&data::Ihq0::GetAskVolume2>},
    {"卖出量3", kValueOf<&data::Ihq0::GetAskVolume3>},
    {"卖出量4", kValueOf<&data::Ihq0::GetAskVolume4>},
    {"卖出量5", kValueOf<&data::Ihq0::GetAskVolume5>},
    {"买入量1", kValueOf<&data::Ihq0::GetBidVolume1>},
    {"买入量2", kValueOf<&data::Ihq0::GetBidVolume2>},
    {"买入量3", kValueOf<&data::Ihq0::GetBidVolume3>},
    {"买入量4", kValueOf<&data::Ihq0::GetBidVolume4>},
    {"买入量5", kValueOf<&data::Ihq0::GetBidVolume5>},
    {"总手", kValueOf<&data::Ihq0::GetVolume>},
    {"金额", kValueOf<&data::Ihq0::GetAmount>},
    {"最高价", kValueOf<&data::Ihq0::GetHigh>},
    {"最低价", kValueOf<&data::Ihq0::GetLow>},
    {"内盘", kValueOf<&data::Ihq0::GetInsideVolume>},
    {"外盘", kValueOf<&data::Ihq0::GetOutsideVolume>},
    {"开盘价", kValueOf<&data::Ihq0::GetOpen>},
    {"涨停价", kValueOf<&data::Ihq0::GetLimitUp>},
    {"跌停价", kValueOf<&data::Ihq0::GetLimitDown>},
    {"昨收", kValueOf<&data::Ihq0::GetPrevClose>},
});

// Ticks: one row per tick, newest first; column 0 is the tick's number.
inline constexpr auto kTickColumns = std::to_array<Column<data::IFenBi, int32_t>>({
    {"数量", &IndexText<data::IFenBi>},
    {"时间", kValueOf<&data::IFenBi::GetTimeText>},
    {"笔数", kValueOf<&data::IFenBi::GetTradeCount>},
    {"最新价", kValueOf<&data::IFenBi::GetPrice>},
    {"现手", kValueOf<&data::IFenBi::GetCurrentVolume>},
    {"买入", kValueOf<&data::IFenBi::IsBuy>},
    {"卖出价1", kValueOf<&data::IFenBi::GetAskPrice1>},
    {"卖出价2", kValueOf<&data::IFenBi::GetAskPrice2>},
    {"卖出价3", kValueOf<&data::IFenBi::GetAskPrice3>},
    {"卖出价4", kValueOf<&data::IFenBi::GetAskPrice4>},
    {"卖出价5", kValueOf<&data::IFenBi::GetAskPrice5>},
    {"买入价1", kValueOf<&data::IFenBi::GetBidPrice1>},
    {"买入价2", kValueOf<&data::IFenBi::GetBidPrice2>},
    {"买入价3", kValueOf<&data::IFenBi::GetBidPrice3>},
    {"买入价4", kValueOf<&data::IFenBi::GetBidPrice4>},
    {"买入价5", kValueOf<&data::IFenBi::GetBidPrice5>},
    {"卖出量1", kValueOf<&data::IFenBi::GetAskVolume1>},
    {"卖出量2", kValueOf<&data::IFenBi::GetAskVolume2>},
    {"卖出量3", kValueOf<&data::IFenBi::GetAskVolume3>},
    {"卖出量4", kValueOf<&data::IFenBi::GetAskVolume4>},
    {"卖出量5", kValueOf<&data::IFenBi::GetAskVolume5>},
    {"买入量1", kValueOf<&data::IFenBi::GetBidVolume1>},
    {"买入量2", kValueOf<&data::IFenBi::GetBidVolume2>},
    {"买入量3", kValueOf<&data::IFenBi::GetBidVolume3>},
    {"买入量4", kValueOf<&data::IFenBi::GetBidVolume4>},
    {"买入量5", kValueOf<&data::IFenBi::GetBidVolume5>},
    {"总手", kValueOf<&data::IFenBi::GetVolume>},  // cumulative
    {"金额", kValueOf<&data::IFenBi::GetAmount>},  // cumulative
});

// Bars, daily or minute: one row per bar, newest first; column 0 is the bar's number under the
// header an earlier presentation left.
inline constexpr auto kBarColumns = std::to_array<Column<data::Imin, int32_t>>({
    {nullptr, &IndexText<data::Imin>},
    {"时间", kValueOf<&data::Imin::GetTimeText>},
    {"开盘", kValueOf<&data::Imin::GetOpen>},
    {"最高", kValueOf<&data::Imin::GetHigh>},
    {"最低", kValueOf<&data::Imin::GetLow>},
    {"收盘", kValueOf<&data::Imin::GetClose>},
    {"成交量", kValueOf<&data::Imin::GetVolume>},
    {"成交额", kValueOf<&data::Imin::GetAmount>},
});

// Finance: 2 rows; column 0 is written in neither. The report period comes before the update
// date, the reverse of their file order; the figures from column 4 on follow the file order.
inline constexpr auto kFinanceColumns = std::to_array<Column<data::Icw0>>({
    {nullptr, nullptr},
    {"报告期", kValueOf<&data::Icw0::GetReportDateText>},
    {"更新日期", kValueOf<&data::Icw0::GetUpdateDateText>},
    {"上市日期", kValueOf<&data::Icw0::GetListingDateText>},
    {"每股收益", kValueOf<&data::Icw0::GetEarningsPerShare>},
    {"每股净资产", kValueOf<&data::Icw0::GetNetAssetsPerShare>},
    {"净资产收益率", kValueOf<&data::Icw0::GetReturnOnEquity>},
    {"每股经营现金", kValueOf<&data::Icw0::GetOperatingCashPerShare>},
    {"每股公积金", kValueOf<&data::Icw0::GetReservePerShare>},
    {"每股未分配", kValueOf<&data::Icw0::GetUndistributedPerShare>},
    {"股东权益比", kValueOf<&data::Icw0::GetEquityRatio>},
    {"净利润同比", kValueOf<&data::Icw0::GetNetProfitGrowth>},
    {"主营收入同比", kValueOf<&data::Icw0::GetMainRevenueGrowth>},
    {"销售毛利率", kValueOf<&data::Icw0::GetGrossMargin>},
    {"调整每股净资产", kValueOf<&data::Icw0::GetAdjustedNetAssetsPerShare>},
    {"总资产", kValueOf<&data::Icw0::GetTotalAssets>},
    {"流动资产", kValueOf<&data::Icw0::GetCurrentAssets>},
    {"固定资产", kValueOf<&data::Icw0::GetFixedAssets>},
    {"无形资产", kValueOf<&data::Icw0::GetIntangibleAssets>},
    {"流动负债", kValueOf<&data::Icw0::GetCurrentLiabilities>},
    {"长期负债", kValueOf<&data::Icw0::GetLongTermLiabilities>},
    {"总负债", kValueOf<&data::Icw0::GetTotalLiabilities>},
    {"股东权益", kValueOf<&data::Icw0::GetShareholdersEquity>},
    {"资本公积金", kValueOf<&data::Icw0::GetCapitalReserve>},
    {"经营现金流量", kValueOf<&data::Icw0::GetOperatingCashFlow>},
    {"投资现金流量", kValueOf<&data::Icw0::GetInvestingCashFlow>},
    {"筹资现金流量", kValueOf<&data::Icw0::GetFinancingCashFlow>},
    {"现金增加额", kValueOf<&data::Icw0::GetCashIncrease>},
    {"主营收入", kValueOf<&data::Icw0::GetMainRevenue>},
    {"主营利润", kValueOf<&data::Icw0::GetMainProfit>},
    {"营业利润", kValueOf<&data::Icw0::GetOperatingProfit>},
    {"投资收益", kValueOf<&data::Icw0::GetInvestmentIncome>},
    {"营业外收支", kValueOf<&data::Icw0::GetNonOperatingBalance>},
    {"利润总额", kValueOf<&data::Icw0::GetTotalProfit>},
    {"净利润", kValueOf<&data::Icw0::GetNetProfit>},
    {"未分配利润", kValueOf<&data::Icw0::GetUndistributedProfit>},
    {"总股本", kValueOf<&data::Icw0::GetTotalShares>},
    {"无限售股合计", kValueOf<&data::Icw0::GetUnrestrictedShares>},
    {"A股", kValueOf<&data::Icw0::GetAShares>},
    {"B股", kValueOf<&data::Icw0::GetBShares>},
    {"境外上市股", kValueOf<&data::Icw0::GetOverseasListedShares>},
    {"其它流通股", kValueOf<&data::Icw0::GetOtherTradableShares>},
    {"限售合计股", kValueOf<&data::Icw0::GetRestrictedShares>},
    {"国家持股", kValueOf<&data::Icw0::GetStateShares>},
    {"国有法人股", kValueOf<&data::Icw0::GetStateLegalPersonShares>},
    {"境内法人股", kValueOf<&data::Icw0::GetDomesticLegalPersonShares>},
    {"境内自然人股", kValueOf<&data::Icw0::GetDomesticNaturalPersonShares>},
    {"其它发起人股", kValueOf<&data::Icw0::GetOtherPromoterShares>},
    {"募集法人股", kValueOf<&data::Icw0::GetRaisedLegalPersonShares>},
    {"境外法人股", kValueOf<&data::Icw0::GetForeignLegalPersonShares>},
    {"境外自然人股", kValueOf<&data::Icw0::GetForeignNaturalPersonShares>},
    {"优先股或其它", kValueOf<&data::Icw0::GetPreferredOrOtherShares>},
});

// Ex-rights records: one row per record, in file order, of the record selected before.
inline constexpr auto kExRightsColumns = std::to_array<Column<data::IChuQuan>>({
    {"日期", kValueOf<&data::IChuQuan::GetDateText>},
    {"送股比例", kValueOf<&data::IChuQuan::GetBonusRatio>},
    {"配股比例", kValueOf<&data::IChuQuan::GetRightsRatio>},
    {"配股价格", kValueOf<&data::IChuQuan::GetRightsPrice>},
    {"分红", kValueOf<&data::IChuQuan::GetDividend>},
});

// A grid's column count.
template <typename Table>
constexpr int ColumnCount(const Table& table) {
  return static_cast<int>(table.size());
}

}  // namespace vavazav::view
