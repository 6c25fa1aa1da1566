#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "data/ivek.h"

namespace vavazav::python {

enum class BarKind { kDay, kMinute };
enum class Period { kBase, kWeek, kMonth, kQuarter, kYear };
enum class Adjust { kNone, kForward, kBackward };

// What s.bars(...) asks for: the base series of the kind, or `count` of its units per bar, or a
// calendar period of daily bars; prices as stored or adjusted for ex-rights events.
struct BarRequest {
  BarKind kind = BarKind::kDay;
  Period period = Period::kBase;
  int32_t count = 1;
  Adjust adjust = Adjust::kNone;
};

// Sets the stock's ex-rights switch for the request and hands out its series (none when the
// stock has none). The caller holds the catalog's lock.
std::shared_ptr<data::Imin> SelectSeries(data::IGuPiao& stock, const BarRequest& request);

}  // namespace vavazav::python
