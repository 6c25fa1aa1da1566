#pragma once

// Factories of the readers a stock creates. Each is defined in the folder of its reader, so the
// stock (data/catalog) does not depend on the readers' classes.

#include <cstdint>
#include <memory>
#include <string>

#include "data/ivek.h"
#include "data/store/slot_identity.h"

namespace vavazav::data {

std::shared_ptr<ISetChuQuan> CreateSetChuQuan();  // data/corporate
// The readers of a slot of stkInfo60.dat check with `slot` that it still holds their stock
// (DataChangedError otherwise); made without one they read whatever the slot holds.
std::shared_ptr<IChuQuan> CreateChuQuan(std::shared_ptr<IBaseZiLiao> context, int64_t block_offset,
                                        store::SlotIdentity slot = {});  // data/corporate
std::shared_ptr<Icw0> CreateCw0(std::shared_ptr<IBaseZiLiao> context, int64_t block_offset,
                                store::SlotIdentity slot = {});  // data/corporate
std::shared_ptr<Ihq0> CreateHq0(std::shared_ptr<IBaseZiLiao> context, int64_t block_position,
                                store::SlotIdentity slot = {});  // data/realtime
// `code` is the stock's trimmed code as the catalog holds it (GetCode).
std::shared_ptr<IFenBi> CreateFenBi(std::shared_ptr<IBaseZiLiao> context,
                                    const std::string& code);  // data/realtime
std::shared_ptr<IDayhq> CreateDayhq(std::shared_ptr<IBaseZiLiao> context, const std::string& code,
                                    std::shared_ptr<Ihq0> quote,
                                    std::shared_ptr<IChuQuan> ex_rights);  // data/bars
std::shared_ptr<Imin> CreateMin(std::shared_ptr<IBaseZiLiao> context, const std::string& code,
                                int32_t period, std::shared_ptr<IFenBi> ticks,
                                std::shared_ptr<IChuQuan> ex_rights);  // data/bars
// The reader's records that every adjustment skips (0 without a reader).
int32_t CountSkippedExRights(IChuQuan* reader);                                 // data/bars
std::shared_ptr<IDayhq> CreateDuoDay(int32_t n, std::shared_ptr<IDayhq> base);  // data/bars
// Daily bars grouped by calendar week, month, quarter or year.
std::shared_ptr<IDayhq> CreateCalendarDay(CalendarPeriod period,
                                          std::shared_ptr<IDayhq> base);  // data/bars
// `context` gives the trading sessions that the groups follow; none: one session a day.
std::shared_ptr<Imin> CreateDuoMin(int32_t n, std::shared_ptr<Imin> base,
                                   std::shared_ptr<IBaseZiLiao> context = nullptr);  // data/bars

}  // namespace vavazav::data
