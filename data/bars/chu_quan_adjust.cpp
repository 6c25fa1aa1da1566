/*
 * Rescales the open, high, low and close of bars for ex-rights records, so that prices on both
 * sides of an ex-rights date compare. ApplyChuQuan copies the records out of the reader first,
 * then hands them with the bars to the forward or the backward pass, which change the bars in
 * place. Both passes skip unusable records and share one formula, which the backward pass inverts.
 * Volume and amount stay as they are. Running a pass twice over the same bars adjusts them twice.
 */
#include "data/bars/chu_quan_adjust.h"

#include <cmath>

#include "data/readers.h"

namespace vavazav::data::bars {

// Record numbers start at 1. A record that can't be selected is left out, so the result may be
// shorter than GetCount; a null reader gives an empty list.
std::vector<ExRightsRecord> TakeExRightsRecords(IChuQuan* reader) {
  std::vector<ExRightsRecord> records;
  if (reader == nullptr) return records;
  const int32_t count = reader->GetCount();
  // A negative count cast to size_t would ask for a huge reservation.
  if (count > 0) records.reserve(static_cast<size_t>(count));
  for (int32_t j = 1; j <= count; ++j) {
    if (!reader->SelectRecord(j)) continue;
    ExRightsRecord r;
    r.Date = reader->GetDate();
    r.BonusRatio = reader->GetBonusRatio();
    r.RightsRatio = reader->GetRightsRatio();
    r.RightsPrice = reader->GetRightsPrice();
    r.Dividend = reader->GetDividend();
    records.push_back(r);
  }
  return records;
}

namespace {

// f and m of a record, in double precision.
struct Factors {
  double f;
  double m;
};

// Forward is (price + f) / m, backward price * m - f. With RightsPrice 4, RightsRatio 0.5,
// BonusRatio 0.5 and Dividend 1, f is 1 and m is 2: 11 becomes 6, and 6 goes back to 11.
Factors FactorsOf(const ExRightsRecord& r) {
  const double rights_ratio = r.RightsRatio;
  return {static_cast<double>(r.RightsPrice) * rights_ratio - r.Dividend,
          rights_ratio + 1 + static_cast<double>(r.BonusRatio)};
}

// Here m is 1 and f is -Dividend, so the passes need no division or multiplication.
bool DividendOnly(const ExRightsRecord& r) { return r.BonusRatio == 0 && r.RightsRatio == 0; }

// Applies `adjust` to the four prices of every bar `touches` selects.
template <class Touches, class Adjust>
void AdjustWhere(std::span<Bar> bars, Touches touches, Adjust adjust) {
  for (Bar& bar : bars) {
    if (!touches(bar)) continue;
    bar.Open = adjust(bar.Open);
    bar.High = adjust(bar.High);
    bar.Low = adjust(bar.Low);
    bar.Close = adjust(bar.Close);
  }
}

}  // namespace

// Rejects a zero m, the divisor of the forward pass, as from BonusRatio -1 without rights.
bool UsableExRightsRecord(const ExRightsRecord& r) {
  if (!std::isfinite(r.BonusRatio) || !std::isfinite(r.RightsRatio) ||
      !std::isfinite(r.RightsPrice) || !std::isfinite(r.Dividend)) {
    return false;
  }
  return FactorsOf(r).m != 0;
}

int32_t CountSkippedExRights(std::span<const ExRightsRecord> records) {
  int32_t skipped = 0;
  for (const ExRightsRecord& r : records) skipped += UsableExRightsRecord(r) ? 0 : 1;
  return skipped;
}

void AdjustBars(std::span<Bar> bars, std::span<const ExRightsRecord> records) {
  // Each bar sees the records in record order, as if bar by bar; taking the records outermost
  // lets the divisions of different bars overlap instead of waiting on one another.
  for (const ExRightsRecord& r : records) {
    if (!UsableExRightsRecord(r)) continue;
    const int32_t date = r.Date;
    // Strict: a bar stamped exactly at the date already trades at the new price.
    const auto before = [date](const Bar& bar) { return date > bar.Time; };
    if (DividendOnly(r)) {
      const double dividend = r.Dividend;
      AdjustWhere(bars, before, [dividend](float price) {
        return static_cast<float>(static_cast<double>(price) - dividend);
      });
    } else {
      const Factors factors = FactorsOf(r);
      const double f = factors.f, m = factors.m;
      AdjustWhere(bars, before, [f, m](float price) {
        return static_cast<float>((static_cast<double>(price) + f) / m);
      });
    }
  }
}

// Last record first, since the steps don't commute: with m 2 and then a dividend of 1, 10 becomes
// (10 + 1) * 2 = 22, not 21.
void AdjustBarsBackward(std::span<Bar> bars, std::span<const ExRightsRecord> records) {
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const ExRightsRecord& r = *it;
    if (!UsableExRightsRecord(r)) continue;
    const int32_t date = r.Date;
    const auto on_or_after = [date](const Bar& bar) { return date <= bar.Time; };
    if (DividendOnly(r)) {
      const double dividend = r.Dividend;
      AdjustWhere(bars, on_or_after, [dividend](float price) {
        return static_cast<float>(static_cast<double>(price) + dividend);
      });
    } else {
      const Factors factors = FactorsOf(r);
      const double f = factors.f, m = factors.m;
      AdjustWhere(bars, on_or_after, [f, m](float price) {
        return static_cast<float>(static_cast<double>(price) * m - f);
      });
    }
  }
}

// Any mode other than kNone and kBackward adjusts forward.
void ApplyChuQuan(std::span<Bar> bars, IChuQuan* reader, AdjustMode mode) {
  if (bars.empty() || mode == AdjustMode::kNone) return;
  const std::vector<ExRightsRecord> records = TakeExRightsRecords(reader);
  if (mode == AdjustMode::kBackward) {
    AdjustBarsBackward(bars, records);
  } else {
    AdjustBars(bars, records);
  }
}

}  // namespace vavazav::data::bars

namespace vavazav::data {

int32_t CountSkippedExRights(IChuQuan* reader) {
  return bars::CountSkippedExRights(bars::TakeExRightsRecords(reader));
}

}  // namespace vavazav::data
