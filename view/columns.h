#pragma once

// The typed table every front-end gets its values from, and the columns of each kind, one
// definition table per kind. A presenter fills a Table (view/request.h: Tabulate); the string
// grid, the window's model, the csv/tsv writer and the Python module all derive from it.
//
// Using a filled Table (a writer over typed columns needs nothing else):
//   for (const TableColumn& c : table.columns) {
//     if (!c.IsData()) continue;           // the grid's own row-number or blank columns
//     c.name;                              // "close": English snake_case, unique in the table
//     c.header;                            // "收盘": the grid's header
//     c.type;                              // which vector holds the values, see ColumnType
//     for (int32_t r = 0; r < table.rows; ++r) c.ints[r] / c.floats[r] / ... ;
//   }
// Rows are in the order the readers hand them out (oldest bar or tick first); the grid shows
// them newest first when table.newest_first_in_grid, GridRow maps between the two.
// CellText(column, row) writes a value as the grid writes it, in the request's TextStyle.
//
// Adding a column is one row in the definition table of its kind (below); the presenters, the
// writers, Python and the tests take the columns from these tables.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/ivek.h"
#include "platform/date_time_texts.h"
#include "platform/float_formatter.h"
#include "platform/text.h"

namespace vavazav::view {

// A column's type and where its values are:
//   kInt      ints     an integer
//   kFloat32  floats   a stored float32, as stored
//   kDouble   doubles  a figure we computed (the dividends' per-10 figures, indicators); NaN: no
//                      value, an empty cell
//   kDate     ints     seconds since 1970-01-01 00:00:00 of a day, no time-zone shift
//   kDateTime ints     seconds since 1970-01-01 00:00:00, no time-zone shift (market's time)
//   kText     texts    UTF-8
//   kBool     ints     1 true, 0 false
enum class ColumnType { kInt, kFloat32, kDouble, kDate, kDateTime, kText, kBool };

// The name of a type as writers and Python name it: "int", "float32", "double", "date",
// "datetime", "text", "bool".
std::string_view ColumnTypeName(ColumnType type);

// What a column holds beyond its type, for the texts that depend on it (view/column_roles.h
// marks them; TextStyle says which texts are in force).
enum class ColumnRole { kPlain, kPrice, kQuantity, kDigitsDate };

// One column of a filled table.
struct TableColumn {
  // The grid's header of the column; nullptr: the grid's header cell is not written (it keeps
  // the text of an earlier presentation; empty in a fresh grid).
  const char* header = nullptr;
  // English snake_case; nullptr: a column of the grid only (row numbers, a blank), no data.
  const char* name = nullptr;
  ColumnType type = ColumnType::kText;
  ColumnRole role = ColumnRole::kPlain;
  std::vector<int64_t> ints;
  std::vector<float> floats;
  std::vector<double> doubles;
  std::vector<std::string> texts;

  bool IsData() const { return name != nullptr; }
  // The values filled so far (a failing read can leave a column shorter than the table).
  size_t size() const;
  // Appends a getter's value; raises std::logic_error when the value does not fit the type (a
  // definition row with a wrong type is caught by the first presentation of its kind). Inline:
  // a whole-market export appends a hundred million values.
  void Append(int64_t value) {
    if (type != ColumnType::kInt && type != ColumnType::kDate && type != ColumnType::kDateTime) {
      WrongType("integer");
    }
    ints.push_back(value);
  }
  void Append(int32_t value) { Append(static_cast<int64_t>(value)); }
  void Append(bool value) {
    if (type != ColumnType::kBool) WrongType("Boolean");
    ints.push_back(value ? 1 : 0);
  }
  void Append(float value) {
    if (type != ColumnType::kFloat32) WrongType("float32");
    floats.push_back(value);
  }
  void Append(double value) {
    if (type != ColumnType::kDouble) WrongType("double");
    doubles.push_back(value);
  }
  void Append(std::string value) {
    if (type != ColumnType::kText) WrongType("text");
    texts.push_back(std::move(value));
  }
  // Room for `rows` values in the vector of the type.
  void Reserve(size_t rows);
  void Clear();

 private:
  [[noreturn]] void WrongType(const char* value) const;
};

struct Table {
  std::vector<TableColumn> columns;
  // The rows every complete column has.
  int32_t rows = 0;
  // The grid shows the last row first (bars and ticks, newest first).
  bool newest_first_in_grid = false;
  // Whether the presenter got as far as knowing the shape (a stock and its reader): a table that
  // is not shaped leaves the grid untouched.
  bool shaped = false;
  // Grid headers in force: columns [0, header_count) (the finance presenter writes each header
  // just before its value).
  int32_t header_count = 0;

  // The table row grid row `grid_row` shows (1 = the first row below the headers).
  int32_t TableRow(int32_t grid_row) const {
    return newest_first_in_grid ? rows - grid_row : grid_row - 1;
  }
  // The data column named `name`; nullptr when there is none.
  const TableColumn* Find(std::string_view name) const;
};

// A value as the grid writes it, in a style: FloatText for floats, IntText for integers, "-1" or
// "0" for Booleans, DateTimeText for dates and date-times (the date alone at midnight), texts as
// they are. A text is valid until the next call. `dates`, when given, keeps the date texts
// between tables (of the same formats; it outlives the CellText).
class CellText {
 public:
  // The room Write needs: every text it writes is shorter.
  static constexpr size_t kRoom = 48;

  explicit CellText(const platform::TextStyle& style, platform::DateTimeTexts* dates = nullptr);
  // Not copied: `dates_` may refer to the object's own texts.
  CellText(const CellText&) = delete;
  CellText& operator=(const CellText&) = delete;
  std::string_view operator()(const TableColumn& column, size_t row);

  // Whether Write writes the column's cells: integers, Booleans, float32, doubles in the short
  // style, and dates in the ISO formats, where no role's text is in force (the texts of
  // bounded length).
  bool Writes(const TableColumn& column) const;
  // For a column that Writes: the text of operator() at `out`, which has kRoom bytes; returns
  // its end.
  char* Write(char* out, const TableColumn& column, size_t row);

 private:
  // The text of a column's role when the style asks for it; none: the type's text.
  std::optional<std::string_view> RoleText(const TableColumn& column, size_t row);
  bool RoleInForce(const TableColumn& column) const;

  const platform::TextStyle& style_;
  platform::FloatFormatter floats_;
  platform::DateTimeTexts own_dates_;
  platform::DateTimeTexts& dates_;
  bool iso_dates_;
  std::string text_;
  char buffer_[kRoom] = {};
};

// A date written as yyyymmdd digits ("20260930"); none for digits that are no valid date.
std::optional<platform::DateTime> DigitsDate(std::string_view digits);

// One column's definition: header, name, type and how a record's value is read into the column
// (nullptr: the column's cells are not written). Indexed readers (ticks, bars) take the record's
// index.
template <typename Reader, typename... Index>
struct Column {
  const char* header;
  const char* name;
  ColumnType type;
  void (*fill)(Reader& reader, TableColumn& column, Index... index);
};

template <auto Get>
struct Getter;

template <typename Reader, typename Value, Value (Reader::*Get)()>
struct Getter<Get> {
  static void Fill(Reader& reader, TableColumn& column) { column.Append((reader.*Get)()); }
};

template <typename Reader, typename Value, Value (Reader::*Get)(int32_t)>
struct Getter<Get> {
  static void Fill(Reader& reader, TableColumn& column, int32_t index) {
    column.Append((reader.*Get)(index));
  }
};

// The value of a getter.
template <auto Get>
inline constexpr auto kValueOf = &Getter<Get>::Fill;

// The record's own 1-based index.
template <typename Reader>
void IndexOf(Reader&, TableColumn& column, int32_t index) {
  column.Append(index);
}

inline void Blank(data::Ihq0&, TableColumn& column) { column.Append(std::string()); }

// A bar's volume and amount: the stored float32, or for a series of sums (data::Imin::HasSums)
// the double sum, in a column the presenter made kDouble (SumColumns).
inline void VolumeOf(data::Imin& bars, TableColumn& column, int32_t index) {
  if (column.type == ColumnType::kDouble) {
    column.Append(bars.GetVolumeSum(index));
  } else {
    column.Append(bars.GetVolume(index));
  }
}
inline void AmountOf(data::Imin& bars, TableColumn& column, int32_t index) {
  if (column.type == ColumnType::kDouble) {
    column.Append(bars.GetAmountSum(index));
  } else {
    column.Append(bars.GetAmount(index));
  }
}

// A date the reader hands out only as the text of its stored yyyymmdd integer (IntText), as that
// integer; 0 for a text that is none.
int64_t DateNumber(std::string_view text);

template <auto Get>
void DateNumberOf(data::Icw0& reader, TableColumn& column) {
  column.Append(DateNumber((reader.*Get)()));
}

// A table with the definitions' columns and no rows.
template <typename Defs>
Table EmptyTable(const Defs& defs) {
  Table table;
  for (const auto& def : defs) {
    TableColumn& column = table.columns.emplace_back();
    column.header = def.header;
    column.name = def.name;
    column.type = def.type;
  }
  table.header_count = static_cast<int32_t>(table.columns.size());
  return table;
}

// One record into the table's columns, in the definitions' order.
template <typename Defs, typename Reader, typename... Index>
void FillRow(Table& table, const Defs& defs, Reader& reader, Index... index) {
  for (size_t c = 0; c < defs.size(); ++c) {
    if (const auto fill = defs[c].fill) fill(reader, table.columns[c], index...);
  }
}

// Latest quote: 2 rows. Column 0 keeps its header; the open price is shown twice and the trade
// count not at all.
inline constexpr auto kQuoteColumns = std::to_array<Column<data::Ihq0>>({
    {nullptr, nullptr, ColumnType::kText, &Blank},
    {"时间", "time", ColumnType::kDateTime, kValueOf<&data::Ihq0::GetTime>},
    {"收盘价", "close", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetClose>},
    {"开盘价", "open", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetOpen>},
    {"精度", "precision", ColumnType::kInt, kValueOf<&data::Ihq0::GetPrecision>},
    {"现手数", "current_volume", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetCurrentVolume>},
    {"卖出价1", "ask_price_1", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskPrice1>},
    {"卖出价2", "ask_price_2", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskPrice2>},
    {"卖出价3", "ask_price_3", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskPrice3>},
    {"卖出价4", "ask_price_4", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskPrice4>},
    {"卖出价5", "ask_price_5", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskPrice5>},
    {"买入价1", "bid_price_1", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidPrice1>},
    {"买入价2", "bid_price_2", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidPrice2>},
    {"买入价3", "bid_price_3", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidPrice3>},
    {"买入价4", "bid_price_4", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidPrice4>},
    {"买入价5", "bid_price_5", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidPrice5>},
    {"卖出量1", "ask_volume_1", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskVolume1>},
    {"卖出量2", "ask_volume_2", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskVolume2>},
    {"卖出量3", "ask_volume_3", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskVolume3>},
    {"卖出量4", "ask_volume_4", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskVolume4>},
    {"卖出量5", "ask_volume_5", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAskVolume5>},
    {"买入量1", "bid_volume_1", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidVolume1>},
    {"买入量2", "bid_volume_2", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidVolume2>},
    {"买入量3", "bid_volume_3", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidVolume3>},
    {"买入量4", "bid_volume_4", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidVolume4>},
    {"买入量5", "bid_volume_5", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetBidVolume5>},
    {"总手", "volume", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetVolume>},
    {"金额", "amount", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetAmount>},
    {"最高价", "high", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetHigh>},
    {"最低价", "low", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetLow>},
    {"内盘", "inside_volume", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetInsideVolume>},
    {"外盘", "outside_volume", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetOutsideVolume>},
    {"开盘价", nullptr, ColumnType::kFloat32, kValueOf<&data::Ihq0::GetOpen>},
    {"涨停价", "limit_up", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetLimitUp>},
    {"跌停价", "limit_down", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetLimitDown>},
    {"昨收", "prev_close", ColumnType::kFloat32, kValueOf<&data::Ihq0::GetPrevClose>},
});

// Ticks: one row per tick, newest first; column 0 is the tick's number.
inline constexpr auto kTickColumns = std::to_array<Column<data::IFenBi, int32_t>>({
    {"数量", nullptr, ColumnType::kInt, &IndexOf<data::IFenBi>},
    {"时间", "time", ColumnType::kDateTime, kValueOf<&data::IFenBi::GetTime>},
    {"笔数", "trade_count", ColumnType::kInt, kValueOf<&data::IFenBi::GetTradeCount>},
    {"最新价", "price", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetPrice>},
    {"现手", "current_volume", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetCurrentVolume>},
    {"买入", "is_buy", ColumnType::kBool, kValueOf<&data::IFenBi::IsBuy>},
    {"卖出价1", "ask_price_1", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskPrice1>},
    {"卖出价2", "ask_price_2", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskPrice2>},
    {"卖出价3", "ask_price_3", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskPrice3>},
    {"卖出价4", "ask_price_4", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskPrice4>},
    {"卖出价5", "ask_price_5", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskPrice5>},
    {"买入价1", "bid_price_1", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidPrice1>},
    {"买入价2", "bid_price_2", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidPrice2>},
    {"买入价3", "bid_price_3", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidPrice3>},
    {"买入价4", "bid_price_4", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidPrice4>},
    {"买入价5", "bid_price_5", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidPrice5>},
    {"卖出量1", "ask_volume_1", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskVolume1>},
    {"卖出量2", "ask_volume_2", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskVolume2>},
    {"卖出量3", "ask_volume_3", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskVolume3>},
    {"卖出量4", "ask_volume_4", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskVolume4>},
    {"卖出量5", "ask_volume_5", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAskVolume5>},
    {"买入量1", "bid_volume_1", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidVolume1>},
    {"买入量2", "bid_volume_2", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidVolume2>},
    {"买入量3", "bid_volume_3", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidVolume3>},
    {"买入量4", "bid_volume_4", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidVolume4>},
    {"买入量5", "bid_volume_5", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetBidVolume5>},
    {"总手", "volume", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetVolume>},  // cumulative
    {"金额", "amount", ColumnType::kFloat32, kValueOf<&data::IFenBi::GetAmount>},  // cumulative
});

// Bars, daily or minute: one row per bar, newest first; column 0 is the bar's number under the
// header an earlier presentation left.
inline constexpr auto kBarColumns = std::to_array<Column<data::Imin, int32_t>>({
    {nullptr, nullptr, ColumnType::kInt, &IndexOf<data::Imin>},
    {"时间", "time", ColumnType::kDateTime, kValueOf<&data::Imin::GetTime>},
    {"开盘", "open", ColumnType::kFloat32, kValueOf<&data::Imin::GetOpen>},
    {"最高", "high", ColumnType::kFloat32, kValueOf<&data::Imin::GetHigh>},
    {"最低", "low", ColumnType::kFloat32, kValueOf<&data::Imin::GetLow>},
    {"收盘", "close", ColumnType::kFloat32, kValueOf<&data::Imin::GetClose>},
    {"成交量", "volume", ColumnType::kFloat32, &VolumeOf},
    {"成交额", "amount", ColumnType::kFloat32, &AmountOf},
});

// Finance: 2 rows; column 0 is written in neither. The report period comes before the update
// date, the reverse of their file order; the figures from column 4 on follow the file order.
inline constexpr auto kFinanceColumns = std::to_array<Column<data::Icw0>>({
    {nullptr, nullptr, ColumnType::kText, nullptr},
    // yyyymmdd integers.
    {"报告期", "report_date", ColumnType::kInt, &DateNumberOf<&data::Icw0::GetReportDateText>},
    {"更新日期", "update_date", ColumnType::kInt, &DateNumberOf<&data::Icw0::GetUpdateDateText>},
    {"上市日期", "listing_date", ColumnType::kInt, &DateNumberOf<&data::Icw0::GetListingDateText>},
    {"每股收益", "earnings_per_share", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetEarningsPerShare>},
    {"每股净资产", "net_assets_per_share", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetNetAssetsPerShare>},
    {"净资产收益率", "return_on_equity", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetReturnOnEquity>},
    {"每股经营现金", "operating_cash_per_share", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetOperatingCashPerShare>},
    {"每股公积金", "reserve_per_share", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetReservePerShare>},
    {"每股未分配", "undistributed_per_share", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetUndistributedPerShare>},
    {"股东权益比", "equity_ratio", ColumnType::kFloat32, kValueOf<&data::Icw0::GetEquityRatio>},
    {"净利润同比", "net_profit_growth", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetNetProfitGrowth>},
    {"主营收入同比", "main_revenue_growth", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetMainRevenueGrowth>},
    {"销售毛利率", "gross_margin", ColumnType::kFloat32, kValueOf<&data::Icw0::GetGrossMargin>},
    {"调整每股净资产", "adjusted_net_assets_per_share", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetAdjustedNetAssetsPerShare>},
    {"总资产", "total_assets", ColumnType::kFloat32, kValueOf<&data::Icw0::GetTotalAssets>},
    {"流动资产", "current_assets", ColumnType::kFloat32, kValueOf<&data::Icw0::GetCurrentAssets>},
    {"固定资产", "fixed_assets", ColumnType::kFloat32, kValueOf<&data::Icw0::GetFixedAssets>},
    {"无形资产", "intangible_assets", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetIntangibleAssets>},
    {"流动负债", "current_liabilities", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetCurrentLiabilities>},
    {"长期负债", "long_term_liabilities", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetLongTermLiabilities>},
    {"总负债", "total_liabilities", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetTotalLiabilities>},
    {"股东权益", "shareholders_equity", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetShareholdersEquity>},
    {"资本公积金", "capital_reserve", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetCapitalReserve>},
    {"经营现金流量", "operating_cash_flow", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetOperatingCashFlow>},
    {"投资现金流量", "investing_cash_flow", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetInvestingCashFlow>},
    {"筹资现金流量", "financing_cash_flow", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetFinancingCashFlow>},
    {"现金增加额", "cash_increase", ColumnType::kFloat32, kValueOf<&data::Icw0::GetCashIncrease>},
    {"主营收入", "main_revenue", ColumnType::kFloat32, kValueOf<&data::Icw0::GetMainRevenue>},
    {"主营利润", "main_profit", ColumnType::kFloat32, kValueOf<&data::Icw0::GetMainProfit>},
    {"营业利润", "operating_profit", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetOperatingProfit>},
    {"投资收益", "investment_income", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetInvestmentIncome>},
    {"营业外收支", "non_operating_balance", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetNonOperatingBalance>},
    {"利润总额", "total_profit", ColumnType::kFloat32, kValueOf<&data::Icw0::GetTotalProfit>},
    {"净利润", "net_profit", ColumnType::kFloat32, kValueOf<&data::Icw0::GetNetProfit>},
    {"未分配利润", "undistributed_profit", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetUndistributedProfit>},
    {"总股本", "total_shares", ColumnType::kFloat32, kValueOf<&data::Icw0::GetTotalShares>},
    {"无限售股合计", "unrestricted_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetUnrestrictedShares>},
    {"A股", "a_shares", ColumnType::kFloat32, kValueOf<&data::Icw0::GetAShares>},
    {"B股", "b_shares", ColumnType::kFloat32, kValueOf<&data::Icw0::GetBShares>},
    {"境外上市股", "overseas_listed_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetOverseasListedShares>},
    {"其它流通股", "other_tradable_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetOtherTradableShares>},
    {"限售合计股", "restricted_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetRestrictedShares>},
    {"国家持股", "state_shares", ColumnType::kFloat32, kValueOf<&data::Icw0::GetStateShares>},
    {"国有法人股", "state_legal_person_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetStateLegalPersonShares>},
    {"境内法人股", "domestic_legal_person_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetDomesticLegalPersonShares>},
    {"境内自然人股", "domestic_natural_person_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetDomesticNaturalPersonShares>},
    {"其它发起人股", "other_promoter_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetOtherPromoterShares>},
    {"募集法人股", "raised_legal_person_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetRaisedLegalPersonShares>},
    {"境外法人股", "foreign_legal_person_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetForeignLegalPersonShares>},
    {"境外自然人股", "foreign_natural_person_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetForeignNaturalPersonShares>},
    {"优先股或其它", "preferred_or_other_shares", ColumnType::kFloat32,
     kValueOf<&data::Icw0::GetPreferredOrOtherShares>},
});

// Ex-rights records: one row per record, in file order, of the record selected before.
inline constexpr auto kExRightsColumns = std::to_array<Column<data::IChuQuan>>({
    {"日期", "date", ColumnType::kDate, kValueOf<&data::IChuQuan::GetDate>},
    {"送股比例", "bonus_ratio", ColumnType::kFloat32, kValueOf<&data::IChuQuan::GetBonusRatio>},
    {"配股比例", "rights_ratio", ColumnType::kFloat32, kValueOf<&data::IChuQuan::GetRightsRatio>},
    {"配股价格", "rights_price", ColumnType::kFloat32, kValueOf<&data::IChuQuan::GetRightsPrice>},
    {"分红", "dividend", ColumnType::kFloat32, kValueOf<&data::IChuQuan::GetDividend>},
});

// A column computed by its presenter rather than read by a getter.
struct ColumnHead {
  const char* header;
  const char* name;
  ColumnType type;
};

// 分红送配 (view/dividends.h): one row per ex-rights record, newest first, every value worked
// out by the presenter. The per-10 figures are ten times the stored per-share ratio: the decimal
// the stored float32 reads as, shifted (0.3 is 3), in the short style; widened exactly and
// multiplied, in the exact style.
inline constexpr auto kDividendColumns = std::to_array<ColumnHead>({
    {"日期", "date", ColumnType::kDate},
    {"每10股送股", "bonus_per_10", ColumnType::kDouble},
    {"每10股配股", "rights_per_10", ColumnType::kDouble},
    {"配股价", "rights_price", ColumnType::kFloat32},
    {"每10股派息 (元)", "dividend_per_10", ColumnType::kDouble},
    {"说明", "description", ColumnType::kText},
    {"前复权价", "adjusted_price", ColumnType::kText},
});

// A grid's column count.
template <typename Table>
constexpr int ColumnCount(const Table& table) {
  return static_cast<int>(table.size());
}

}  // namespace vavazav::view
