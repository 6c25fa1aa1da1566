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

// A record reduced to its effect on a price.
struct Step {
  int32_t date;
  bool dividend_only;
  double dividend;
  double f;  // RightsPrice * RightsRatio - Dividend
  double m;  // RightsRatio + 1 + BonusRatio
};

float AdjustPrice(float price, const Step& step) {
  if (step.dividend_only) return static_cast<float>(static_cast<double>(price) - step.dividend);
  return static_cast<float>((static_cast<double>(price) + step.f) / step.m);
}

}  // namespace

void AdjustBars(std::span<Bar> bars, std::span<const ExRightsRecord> records) {
  if (records.empty()) return;
  std::vector<Step> steps;
  steps.reserve(records.size());
  for (const ExRightsRecord& r : records) {
    const double rights_ratio = r.RightsRatio;
    const double bonus_ratio = r.BonusRatio;
    const double dividend = r.Dividend;
    steps.push_back(Step{r.Date, r.BonusRatio == 0 && r.RightsRatio == 0, dividend,
                         static_cast<double>(r.RightsPrice) * rights_ratio - dividend,
                         rights_ratio + 1 + bonus_ratio});
  }
  for (Bar& bar : bars) {
    for (const Step& step : steps) {
      if (step.date <= bar.Time) continue;
      bar.Open = AdjustPrice(bar.Open, step);
      bar.High = AdjustPrice(bar.High, step);
      bar.Low = AdjustPrice(bar.Low, step);
      bar.Close = AdjustPrice(bar.Close, step);
    }
  }
}

void ApplyChuQuan(std::span<Bar> bars, IChuQuan* reader) {
  if (bars.empty()) return;
  const std::vector<ExRightsRecord> records = TakeExRightsRecords(reader);
  AdjustBars(bars, records);
}

}  // namespace vavazav::data::bars
