#include "data/bars/chu_quan_adjust.h"

namespace vavazav::data::bars {

std::vector<ExRightsRecord> TakeExRightsRecords(IChuQuan* reader) {
  std::vector<ExRightsRecord> records;
  if (reader == nullptr) return records;
  const int32_t count = reader->GetCount();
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

// Applies `adjust` to the four prices of every bar before the record's date.
template <class Adjust>
void AdjustBefore(std::span<Bar> bars, int32_t date, Adjust adjust) {
  for (Bar& bar : bars) {
    if (date <= bar.Time) continue;
    bar.Open = adjust(bar.Open);
    bar.High = adjust(bar.High);
    bar.Low = adjust(bar.Low);
    bar.Close = adjust(bar.Close);
  }
}

}  // namespace

void AdjustBars(std::span<Bar> bars, std::span<const ExRightsRecord> records) {
  // Each bar sees the records in record order, as if bar by bar; taking the records outermost
  // lets the divisions of different bars overlap instead of waiting on one another.
  for (const ExRightsRecord& r : records) {
    const double rights_ratio = r.RightsRatio;
    const double bonus_ratio = r.BonusRatio;
    const double dividend = r.Dividend;
    if (r.BonusRatio == 0 && r.RightsRatio == 0) {
      AdjustBefore(bars, r.Date, [dividend](float price) {
        return static_cast<float>(static_cast<double>(price) - dividend);
      });
    } else {
      const double f = static_cast<double>(r.RightsPrice) * rights_ratio - dividend;
      const double m = rights_ratio + 1 + bonus_ratio;
      AdjustBefore(bars, r.Date, [f, m](float price) {
        return static_cast<float>((static_cast<double>(price) + f) / m);
      });
    }
  }
}

void ApplyChuQuan(std::span<Bar> bars, IChuQuan* reader) {
  if (bars.empty()) return;
  const std::vector<ExRightsRecord> records = TakeExRightsRecords(reader);
  AdjustBars(bars, records);
}

}  // namespace vavazav::data::bars
