#include "analysis/indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vavazav::analysis {
namespace {

struct Bars {
  std::vector<double> high, low, close;
  Prices View() const { return {high, low, close}; }
};

Bars Closes(const std::vector<double>& closes) { return {closes, closes, closes}; }

// The values of the line called `name`, which must exist.
std::vector<double> Of(const std::vector<Line>& lines, const std::string& name) {
  for (const Line& l : lines)
    if (l.name == name) return l.values;
  ADD_FAILURE() << "no line " << name;
  return {};
}

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("bar " + std::to_string(i + 1));
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << got[i];
    } else {
      EXPECT_NEAR(got[i], want[i], 1e-12 * std::max(1.0, std::abs(want[i])));
    }
  }
}

const double N = std::nan("");

TEST(IndicatorsTest, NamesFollowTheParameters) {
  const Bars b = Closes({1, 2, 3});
  std::vector<std::string> names;
  for (Indicator i : kAllIndicators)
    for (const Line& l : Compute(i, b.View())) names.push_back(l.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"MA5", "MA10", "MA20", "MA60", "DIF", "DEA", "MACD", "K", "D",
                                      "J", "RSI6", "RSI12", "RSI24", "BOLL", "UB", "LB"}));
  Params p;
  p.ma = {7};
  p.rsi = {14};
  EXPECT_EQ(Compute(Indicator::kMa, b.View(), p)[0].name, "MA7");
  EXPECT_EQ(Compute(Indicator::kRsi, b.View(), p)[0].name, "RSI14");
  Indicator parsed{};
  EXPECT_TRUE(IndicatorFromName("boll", parsed));
  EXPECT_EQ(parsed, Indicator::kBoll);
  EXPECT_FALSE(IndicatorFromName("BOLL", parsed));
}

TEST(IndicatorsTest, FlatPrices) {
  const Bars b = Closes(std::vector<double>(30, 7.5));
  const std::vector<double> flat(30, 7.5), zero(30, 0.0), fifty(30, 50.0);
  std::vector<double> ma5 = flat, boll = flat;
  for (size_t i = 0; i < 4; ++i) ma5[i] = N;
  for (size_t i = 0; i < 19; ++i) boll[i] = N;
  ExpectValues(Of(Compute(Indicator::kMa, b.View()), "MA5"), ma5);
  const auto macd = Compute(Indicator::kMacd, b.View());
  for (const char* name : {"DIF", "DEA", "MACD"}) ExpectValues(Of(macd, name), zero);
  // The highest high equals the lowest low: RSV is 50, and K, D, J stay at their start.
  const auto kdj = Compute(Indicator::kKdj, b.View());
  for (const char* name : {"K", "D", "J"}) ExpectValues(Of(kdj, name), fifty);
  // No change at all: the divisor is 0 throughout.
  ExpectValues(Of(Compute(Indicator::kRsi, b.View()), "RSI6"), std::vector<double>(30, N));
  const auto bands = Compute(Indicator::kBoll, b.View());
  for (const char* name : {"BOLL", "UB", "LB"}) ExpectValues(Of(bands, name), boll);
}

TEST(IndicatorsTest, OneBar) {
  const Bars b{{12}, {8}, {9}};
  EXPECT_TRUE(std::isnan(Of(Compute(Indicator::kMa, b.View()), "MA5")[0]));
  const auto macd = Compute(Indicator::kMacd, b.View());
  ExpectValues(Of(macd, "DIF"), {0});
  ExpectValues(Of(macd, "MACD"), {0});
  // RSV = (9 - 8) / (12 - 8) * 100 = 25; K = (25 + 2 * 50) / 3; D = (K + 100) / 3.
  const auto kdj = Compute(Indicator::kKdj, b.View());
  const double k = 125.0 / 3, d = (k + 100) / 3;
  ExpectValues(Of(kdj, "K"), {k});
  ExpectValues(Of(kdj, "D"), {d});
  ExpectValues(Of(kdj, "J"), {3 * k - 2 * d});
  ExpectValues(Of(Compute(Indicator::kRsi, b.View()), "RSI6"), {N});
  ExpectValues(Of(Compute(Indicator::kBoll, b.View()), "UB"), {N});
}

TEST(IndicatorsTest, AGapUpAndBack) {
  // 10, 10, a gap to 11, back to 10.5. Changes: -, 0, +1, -0.5.
  const Bars b = Closes({10, 10, 11, 10.5});
  // U: 0, 1/6, 5/36; A: 0, 1/6, (0.5 + 5/6) / 6 = 8/36.
  ExpectValues(Of(Compute(Indicator::kRsi, b.View()), "RSI6"), {N, N, 100, 62.5});
  // EMA12 and EMA26 of the closes, by the recursion written out.
  double e12 = 10, e26 = 10, dea = 0;
  std::vector<double> dif{0}, deas{0};
  for (double c : {10.0, 11.0, 10.5}) {
    e12 = (2 * c + 11 * e12) / 13;
    e26 = (2 * c + 25 * e26) / 27;
    dif.push_back(e12 - e26);
    dea = (2 * dif.back() + 8 * dea) / 10;
    deas.push_back(dea);
  }
  const auto macd = Compute(Indicator::kMacd, b.View());
  ExpectValues(Of(macd, "DIF"), dif);
  ExpectValues(Of(macd, "DEA"), deas);
  // A gap in the highs and lows: the window of KDJ spans it.
  const Bars k{{10, 12}, {8, 9}, {9, 12}};
  const auto kdj = Compute(Indicator::kKdj, k.View());
  const double k2 = (100 + 2 * 50.0) / 3, d2 = (k2 + 2 * 50.0) / 3;
  ExpectValues(Of(kdj, "K"), {50, k2});
  ExpectValues(Of(kdj, "J"), {50, 3 * k2 - 2 * d2});
}

TEST(IndicatorsTest, TheBlocksAsDefined) {
  ExpectValues(Ema(std::vector<double>{1, 2, 3}, 3), {1, 1.5, 2.25});
  // Y2 = (1 * 4 + 2 * 1) / 3.
  ExpectValues(Sma(std::vector<double>{1, 4}, 3, 1), {1, 2});
  ExpectValues(Ma(std::vector<double>{1, 2, 3, 4}, 3), {N, N, 2, 3});
  // Bad parameters give no values rather than a division by zero.
  ExpectValues(Ma(std::vector<double>{1, 2}, 0), {N, N});
  ExpectValues(Ema(std::vector<double>{1, 2}, 0), {N, N});

  // 1 .. 20: mean 10.5, sample variance 20 * 21 / 12 = 35.
  std::vector<double> ramp;
  for (int i = 1; i <= 20; ++i) ramp.push_back(i);
  const Bars b = Closes(ramp);
  const auto bands = Compute(Indicator::kBoll, b.View());
  EXPECT_TRUE(std::isnan(Of(bands, "BOLL")[18]));
  EXPECT_DOUBLE_EQ(Of(bands, "BOLL")[19], 10.5);
  EXPECT_DOUBLE_EQ(Of(bands, "UB")[19], 10.5 + 2 * std::sqrt(35.0));
  EXPECT_DOUBLE_EQ(Of(bands, "LB")[19], 10.5 - 2 * std::sqrt(35.0));
}

TEST(IndicatorsTest, BarsWithoutAPriceAreLeftOut) {
  // The third bar's close is broken: it has no value and the others are computed as if it were
  // not there.
  const Bars b = Closes({1, 2, 0, 3, std::nan("")});
  Params p;
  p.ma = {2};
  ExpectValues(Of(Compute(Indicator::kMa, b.View(), p), "MA2"), {N, 1.5, N, 2.5, N});
  const Bars same = Closes({1, 2, 3});
  const std::vector<double> dif = Of(Compute(Indicator::kMacd, same.View()), "DIF");
  ExpectValues(Of(Compute(Indicator::kMacd, b.View()), "DIF"), {dif[0], dif[1], N, dif[2], N});
  // Lines of unequal spans: the shortest decides.
  const Bars ragged{{1, 2, 3}, {1, 2}, {1, 2, 3}};
  EXPECT_EQ(Compute(Indicator::kKdj, ragged.View())[0].values.size(), 2u);
}

}  // namespace
}  // namespace vavazav::analysis
