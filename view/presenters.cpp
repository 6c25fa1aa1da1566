#include "view/presenters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/text.h"
#include "platform/float_formatter.h"

namespace vavazav::view {

namespace {

using Clock = std::chrono::steady_clock;
using data::Icw0;
using data::IFenBi;
using data::IGuPiao;
using data::Ihq0;
using data::Imin;
using platform::FloatFormatter;
using platform::IntText;

// Extra room beside the wider of a column's two measured texts, in pixels.
constexpr int kColumnPadding = 8;

// Every column from 0 to last gets the width of the wider of its texts in rows 1 and 0, plus the
// padding. Only those two rows are measured, whatever the grid's shape: a long text further down
// is cut by the column.
void FitColumns(StringGrid& grid, int last) {
  for (int c = 0; c <= last; ++c) {
    const int data_width = grid.TextWidth(grid.Cell(c, 1));
    const int header_width = grid.TextWidth(grid.Cell(c, 0));
    grid.SetColWidth(c, std::max(data_width, header_width) + kColumnPadding);
  }
}

// Header texts of row 0, starting at `first`.
template <size_t N>
void WriteHeaders(StringGrid& grid, int first, const std::array<const char*, N>& headers) {
  for (size_t k = 0; k < N; ++k) grid.SetCell(first + static_cast<int>(k), 0, headers[k]);
}

std::shared_ptr<IGuPiao> FindStock(const std::shared_ptr<IZongLi>& catalog,
                                   const std::string& key) {
  return catalog ? catalog->FindStock(key) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Latest quote: 2 rows x 36 columns.

constexpr int kQuoteCols = 36;

constexpr std::array<const char*, 35> kQuoteHeaders = {
    "时间",    "收盘价",  "开盘价",  "精度",    "现手数",  "卖出价1", "卖出价2",
    "卖出价3", "卖出价4", "卖出价5", "买入价1", "买入价2", "买入价3", "买入价4",
    "买入价5", "卖出量1", "卖出量2", "卖出量3", "卖出量4", "卖出量5", "买入量1",
    "买入量2", "买入量3", "买入量4", "买入量5", "总手",    "金额",    "最高价",
    "最低价",  "内盘",    "外盘",    "开盘价",  "涨停价",  "跌停价",  "昨收"};

using QuoteGetter = float (Ihq0::*)();

// Columns 2 and 3.
constexpr std::array<QuoteGetter, 2> kQuotePrices = {&Ihq0::GetClose, &Ihq0::GetOpen};

// Columns 5 to 35. The open price appears a second time in column 32.
constexpr std::array<QuoteGetter, 31> kQuoteFigures = {
    &Ihq0::GetCurrentVolume, &Ihq0::GetAskPrice1,    &Ihq0::GetAskPrice2,     &Ihq0::GetAskPrice3,
    &Ihq0::GetAskPrice4,     &Ihq0::GetAskPrice5,    &Ihq0::GetBidPrice1,     &Ihq0::GetBidPrice2,
    &Ihq0::GetBidPrice3,     &Ihq0::GetBidPrice4,    &Ihq0::GetBidPrice5,     &Ihq0::GetAskVolume1,
    &Ihq0::GetAskVolume2,    &Ihq0::GetAskVolume3,   &Ihq0::GetAskVolume4,    &Ihq0::GetAskVolume5,
    &Ihq0::GetBidVolume1,    &Ihq0::GetBidVolume2,   &Ihq0::GetBidVolume3,    &Ihq0::GetBidVolume4,
    &Ihq0::GetBidVolume5,    &Ihq0::GetVolume,       &Ihq0::GetAmount,        &Ihq0::GetHigh,
    &Ihq0::GetLow,           &Ihq0::GetInsideVolume, &Ihq0::GetOutsideVolume, &Ihq0::GetOpen,
    &Ihq0::GetLimitUp,       &Ihq0::GetLimitDown,    &Ihq0::GetPrevClose};

// ---------------------------------------------------------------------------------------------
// Ticks: n + 1 rows x 28 columns, newest first.

constexpr int kTickCols = 28;

constexpr std::array<const char*, 27> kTickHeaders = {
    "时间",    "笔数",    "最新价",  "现手",    "买入",    "卖出价1", "卖出价2",
    "卖出价3", "卖出价4", "卖出价5", "买入价1", "买入价2", "买入价3", "买入价4",
    "买入价5", "卖出量1", "卖出量2", "卖出量3", "卖出量4", "卖出量5", "买入量1",
    "买入量2", "买入量3", "买入量4", "买入量5", "总手",    "金额"};

using TickGetter = float (IFenBi::*)(int32_t);

// Columns 6 to 27.
constexpr std::array<TickGetter, 22> kTickFigures = {
    &IFenBi::GetAskPrice1,  &IFenBi::GetAskPrice2,  &IFenBi::GetAskPrice3,  &IFenBi::GetAskPrice4,
    &IFenBi::GetAskPrice5,  &IFenBi::GetBidPrice1,  &IFenBi::GetBidPrice2,  &IFenBi::GetBidPrice3,
    &IFenBi::GetBidPrice4,  &IFenBi::GetBidPrice5,  &IFenBi::GetAskVolume1, &IFenBi::GetAskVolume2,
    &IFenBi::GetAskVolume3, &IFenBi::GetAskVolume4, &IFenBi::GetAskVolume5, &IFenBi::GetBidVolume1,
    &IFenBi::GetBidVolume2, &IFenBi::GetBidVolume3, &IFenBi::GetBidVolume4, &IFenBi::GetBidVolume5,
    &IFenBi::GetVolume,     &IFenBi::GetAmount};

// ---------------------------------------------------------------------------------------------
// Bars: n + 1 rows x 8 columns, newest first.

constexpr int kBarCols = 8;

constexpr std::array<const char*, 7> kBarHeaders = {"时间", "开盘",   "最高",  "最低",
                                                    "收盘", "成交量", "成交额"};

using BarGetter = float (Imin::*)(int32_t);

// Columns 2 to 7.
constexpr std::array<BarGetter, 6> kBarFigures = {&Imin::GetOpen,   &Imin::GetHigh,
                                                  &Imin::GetLow,    &Imin::GetClose,
                                                  &Imin::GetVolume, &Imin::GetAmount};

// ---------------------------------------------------------------------------------------------
// Finance: 2 rows x 52 columns; column 0 is never written.

constexpr int kFinanceCols = 52;

struct FinanceDate {
  const char* label;
  std::string (Icw0::*get)();
};

// Columns 1 to 3: the report period before the update date, the reverse of their file order.
constexpr std::array<FinanceDate, 3> kFinanceDates = {{
    {"报告期", &Icw0::GetReportDateText},
    {"更新日期", &Icw0::GetUpdateDateText},
    {"上市日期", &Icw0::GetListingDateText},
}};

struct FinanceFigure {
  const char* label;
  float (Icw0::*get)();
};

// Columns 4 to 51, in the file order of the block's figures.
constexpr std::array<FinanceFigure, 48> kFinanceFigures = {{
    {"每股收益", &Icw0::GetEarningsPerShare},
    {"每股净资产", &Icw0::GetNetAssetsPerShare},
    {"净资产收益率", &Icw0::GetReturnOnEquity},
    {"每股经营现金", &Icw0::GetOperatingCashPerShare},
    {"每股公积金", &Icw0::GetReservePerShare},
    {"每股末分配", &Icw0::GetUndistributedPerShare},
    {"股东权益比", &Icw0::GetEquityRatio},
    {"净利闰同比", &Icw0::GetNetProfitGrowth},
    {"主营收入同比", &Icw0::GetMainRevenueGrowth},
    {"销售毛利率", &Icw0::GetGrossMargin},
    {"调整每股净资产", &Icw0::GetAdjustedNetAssetsPerShare},
    {"总资产", &Icw0::GetTotalAssets},
    {"流动资产", &Icw0::GetCurrentAssets},
    {"固定资产", &Icw0::GetFixedAssets},
    {"无形资产", &Icw0::GetIntangibleAssets},
    {"流动负债", &Icw0::GetCurrentLiabilities},
    {"长期负债", &Icw0::GetLongTermLiabilities},
    {"总负债", &Icw0::GetTotalLiabilities},
    {"股东权益", &Icw0::GetShareholdersEquity},
    {"资本公积金", &Icw0::GetCapitalReserve},
    {"经营现金流量", &Icw0::GetOperatingCashFlow},
    {"投资现金流量", &Icw0::GetInvestingCashFlow},
    {"筹资现金流量", &Icw0::GetFinancingCashFlow},
    {"现金增加额", &Icw0::GetCashIncrease},
    {"主营收入", &Icw0::GetMainRevenue},
    {"主营利润", &Icw0::GetMainProfit},
    {"营业利润", &Icw0::GetOperatingProfit},
    {"投资收益", &Icw0::GetInvestmentIncome},
    {"营业外收支", &Icw0::GetNonOperatingBalance},
    {"利润总额", &Icw0::GetTotalProfit},
    {"净利润", &Icw0::GetNetProfit},
    {"末分配利润", &Icw0::GetUndistributedProfit},
    {"总股本", &Icw0::GetTotalShares},
    {"无限售股合计", &Icw0::GetUnrestrictedShares},
    {"A 股", &Icw0::GetAShares},
    {"B股", &Icw0::GetBShares},
    {"境外上市股", &Icw0::GetOverseasListedShares},
    {"其它流通股", &Icw0::GetOtherTradableShares},
    {"限售合计股", &Icw0::GetRestrictedShares},
    {"国家持股", &Icw0::GetStateShares},
    {"国有法人股", &Icw0::GetStateLegalPersonShares},
    {"境内法人股", &Icw0::GetDomesticLegalPersonShares},
    {"境内自然人股", &Icw0::GetDomesticNaturalPersonShares},
    {"其它发起人股", &Icw0::GetOtherPromoterShares},
    {"募集法人股", &Icw0::GetRaisedLegalPersonShares},
    {"境外法人股", &Icw0::GetForeignLegalPersonShares},
    {"境外自然人股", &Icw0::GetForeignNaturalPersonShares},
    {"优先股或其它", &Icw0::GetPreferredOrOtherShares},
}};

// ---------------------------------------------------------------------------------------------
// Ex-rights records: n + 1 rows x 5 columns, in file order.

constexpr int kExRightsCols = 5;

constexpr std::array<const char*, 5> kExRightsHeaders = {"日期", "送股比例", "配股比例", "配股价格",
                                                         "分红"};

using ExRightsGetter = float (data::IChuQuan::*)();

// Columns 1 to 4.
constexpr std::array<ExRightsGetter, 4> kExRightsFigures = {
    &data::IChuQuan::GetBonusRatio, &data::IChuQuan::GetRightsRatio,
    &data::IChuQuan::GetRightsPrice, &data::IChuQuan::GetDividend};

// A count as a row count: a reader never reports fewer than 0 items, but a negative count must
// not shrink the grid below its header row.
int32_t RowsOf(int32_t count) { return std::max(count, 0); }

}  // namespace

std::string NoStockText(const std::string& key) { return "无此股票：" + key; }

std::string NoDataText(const std::string& key) { return "无此数据：" + key; }

std::string ElapsedMsText(Clock::duration span) {
  const double ms = std::chrono::duration<double, std::milli>(span).count();
  // nearbyint in the default rounding mode rounds ties to even.
  return IntText(static_cast<int64_t>(std::fabs(std::nearbyint(ms))));
}

std::string PresentQuote(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog) {
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);

  // Only handing out the quote is measured; the file is read later, by Refresh.
  const auto start = Clock::now();
  const std::shared_ptr<Ihq0> quote = stock->GetHq0();
  const auto stop = Clock::now();
  if (!quote) return NoDataText(key);

  grid.SetRowCount(2);
  grid.SetColCount(kQuoteCols);
  std::string label = stock->GetName() + " ms:" + ElapsedMsText(stop - start);

  // Column 0 of the header row keeps the text of an earlier presentation.
  WriteHeaders(grid, 1, kQuoteHeaders);

  // A read error here leaves the new shape and headers over the previous data row.
  quote->Refresh();

  Ihq0& q = *quote;
  FloatFormatter text;
  grid.SetCell(0, 1, std::string_view());
  grid.SetCell(1, 1, q.GetTimeText());
  int col = 2;
  for (const QuoteGetter get : kQuotePrices) grid.SetCell(col++, 1, text.Text((q.*get)()));
  grid.SetCell(col++, 1, IntText(q.GetPrecision()));
  for (const QuoteGetter get : kQuoteFigures) grid.SetCell(col++, 1, text.Text((q.*get)()));

  FitColumns(grid, grid.ColCount() - 1);
  return label;
}

std::string PresentTicks(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog) {
  // Finding the stock and loading its ticks are measured.
  const auto start = Clock::now();
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);
  const std::shared_ptr<IFenBi> ticks = stock->GetFenBi();
  if (!ticks) return NoDataText(key);
  const int32_t n = RowsOf(ticks->GetCount());
  const auto stop = Clock::now();

  grid.SetRowCount(n + 1);
  grid.SetColCount(kTickCols);
  grid.SetCell(0, 0, "数量");
  WriteHeaders(grid, 1, kTickHeaders);

  IFenBi& t = *ticks;
  FloatFormatter text;
  for (int32_t i = 1; i <= n; ++i) {
    const int row = n - i + 1;  // the newest tick in row 1
    grid.SetCell(0, row, IntText(i));
    grid.SetCell(1, row, t.GetTimeText(i));
    grid.SetCell(2, row, IntText(t.GetTradeCount(i)));
    grid.SetCell(3, row, text.Text(t.GetPrice(i)));
    grid.SetCell(4, row, text.Text(t.GetCurrentVolume(i)));
    grid.SetCell(5, row, t.IsBuy(i) ? "-1" : "0");
    int col = 6;
    for (const TickGetter get : kTickFigures) grid.SetCell(col++, row, text.Text((t.*get)(i)));
  }

  std::string label = stock->GetName() + " ms:" + ElapsedMsText(stop - start);
  FitColumns(grid, kTickCols - 1);
  return label;
}

std::string PresentBars(const std::string& key, bool daily, int32_t count,
                        const std::shared_ptr<IZongLi>& catalog, StringGrid& grid, bool adjust) {
  // Finding the stock, the switch, handing out the series and loading it are measured.
  const auto start = Clock::now();
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);

  // Set before the series loads, so that its bars follow it.
  stock->SetChuQuanEnabled(adjust);
  std::shared_ptr<Imin> series;
  if (daily) {
    series = stock->GetDayhq(count);  // an IDayhq read through its Imin
  } else {
    series = stock->GetMin(count);
  }
  if (!series) return NoDataText(key);
  const int32_t n = RowsOf(series->GetCount());
  const auto stop = Clock::now();

  grid.SetColCount(kBarCols);
  grid.SetRowCount(n + 1);
  // Column 0 of the header row keeps the text of an earlier presentation.
  WriteHeaders(grid, 1, kBarHeaders);

  Imin& s = *series;
  FloatFormatter text;
  for (int32_t i = 1; i <= n; ++i) {
    const int row = n - i + 1;  // the newest bar in row 1
    grid.SetCell(0, row, IntText(i));
    grid.SetCell(1, row, s.GetTimeText(i));
    int col = 2;
    for (const BarGetter get : kBarFigures) grid.SetCell(col++, row, text.Text((s.*get)(i)));
  }

  std::string label = stock->GetName() + " " + IntText(n) + " ms:" + ElapsedMsText(stop - start);
  FitColumns(grid, kBarCols - 1);
  return label;
}

std::string PresentFinance(const std::string& key, StringGrid& grid,
                           const std::shared_ptr<IZongLi>& catalog) {
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);
  const std::shared_ptr<Icw0> finance = stock->GetCw0();
  if (!finance) return NoDataText(key);

  grid.SetRowCount(2);
  grid.SetColCount(kFinanceCols);

  // Label first, then the value: a read error leaves the label of the failing column written.
  // The getters bring the block up to date by their own rules (the dates only until loaded).
  Icw0& f = *finance;
  FloatFormatter text;
  int col = 1;
  for (const FinanceDate& d : kFinanceDates) {
    grid.SetCell(col, 0, d.label);
    grid.SetCell(col, 1, (f.*d.get)());
    ++col;
  }
  for (const FinanceFigure& fig : kFinanceFigures) {
    grid.SetCell(col, 0, fig.label);
    grid.SetCell(col, 1, text.Text((f.*fig.get)()));
    ++col;
  }

  std::string label = stock->GetName();
  FitColumns(grid, kFinanceCols - 1);
  return label;
}

std::string PresentExRights(const std::string& key, StringGrid& grid,
                            const std::shared_ptr<IZongLi>& catalog) {
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);
  // A stock whose count byte was 0 at load has no reader: shown as no records.
  const std::shared_ptr<data::IChuQuan> records = stock->GetChuQuan();
  const int32_t n = records ? RowsOf(records->GetCount()) : 0;

  grid.SetRowCount(n + 1);
  grid.SetColCount(kExRightsCols);
  WriteHeaders(grid, 0, kExRightsHeaders);

  FloatFormatter text;
  for (int32_t r = 1; r <= n; ++r) {
    data::IChuQuan& x = *records;
    x.SelectRecord(r);  // its result is not looked at
    grid.SetCell(0, r, x.GetDateText());
    int col = 1;
    for (const ExRightsGetter get : kExRightsFigures) grid.SetCell(col++, r, text.Text((x.*get)()));
  }

  std::string label = stock->GetName() + IntText(n);
  FitColumns(grid, kExRightsCols - 1);
  return label;
}

}  // namespace vavazav::view
