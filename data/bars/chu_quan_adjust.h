#pragma once

// Ex-rights adjustment of bars. Forward: bars before an ex-rights date are brought to the price
// level after the event, record by record in the reader's order. Backward: bars on or after an
// ex-rights date are brought to the price level before it, record by record from the last.

#include <cstdint>
#include <span>
#include <vector>

#include "data/bars/series.h"
#include "data/ivek.h"
#include "data/store/records.h"

namespace vavazav::data::bars {

using store::ExRightsRecord;

// The records of one adjustment pass: the reader's count is asked once and every record is
// selected once, so that all bars of the pass see the same records (and a pass costs one read of
// the count instead of one per bar). A missing reader has no records.
std::vector<ExRightsRecord> TakeExRightsRecords(IChuQuan* reader);

// Whether an adjustment can use the record: every field finite and RightsRatio + 1 + BonusRatio
// not 0. Both directions skip the others, which would put infinities or NaN into every bar they
// touch (the forward step divides by that sum).
bool UsableExRightsRecord(const ExRightsRecord& record);

// The records that UsableExRightsRecord rejects.
int32_t CountSkippedExRights(std::span<const ExRightsRecord> records);

// Adjusts Open, High, Low and Close of every bar that lies before a record's Date (Date > Time),
// once per such record, in record order. With no bonus and no rights the dividend is subtracted;
// otherwise price = (price + RightsPrice * RightsRatio - Dividend) / (RightsRatio + 1 +
// BonusRatio) in double precision. Each result is stored back as float32. Unusable records are
// skipped.
void AdjustBars(std::span<Bar> bars, std::span<const ExRightsRecord> records);

// The inverse direction: every bar on or after a record's Date (Date <= Time) is adjusted once
// per such record, from the last record to the first. With no bonus and no rights the dividend
// is added; otherwise price = price * m - f with f and m as above, in double precision. Each
// result is stored back as float32. Unusable records are skipped.
void AdjustBarsBackward(std::span<Bar> bars, std::span<const ExRightsRecord> records);

// TakeExRightsRecords then the adjustment in the direction of `mode` (AdjustBars or
// AdjustBarsBackward); kNone changes nothing, and nothing is taken from the reader when there
// are no bars.
void ApplyChuQuan(std::span<Bar> bars, IChuQuan* reader, AdjustMode mode);

}  // namespace vavazav::data::bars
