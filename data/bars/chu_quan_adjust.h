#pragma once

// Forward ex-rights adjustment of stored bars: bars before an ex-rights date are brought to the
// price level after the event, record by record in the reader's order.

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

// Adjusts Open, High, Low and Close of every bar that lies before a record's Date (Date > Time),
// once per such record, in record order. With no bonus and no rights the dividend is subtracted;
// otherwise price = (price + RightsPrice * RightsRatio - Dividend) / (RightsRatio + 1 +
// BonusRatio) in double precision. Each result is stored back as float32.
void AdjustBars(std::span<Bar> bars, std::span<const ExRightsRecord> records);

// TakeExRightsRecords then AdjustBars; takes nothing from the reader when there are no bars.
void ApplyChuQuan(std::span<Bar> bars, IChuQuan* reader);

}  // namespace vavazav::data::bars
