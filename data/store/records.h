#pragma once

// Value types that several readers and the catalog share; defined once, below all of them.

#include <cstdint>

namespace vavazav::data::store {

// Time stamps (seconds since 1970) of one session of the trading day the minute bars work on,
// with the windows that assign a time between sessions to one of them.
struct SessionWindow {
  int32_t CloseStamp = 0;
  int32_t WindowEnd = 0;  // midpoint of the break after the session
  int32_t OpenStamp = 0;
  int32_t WindowStart = 0;  // midpoint of the break before the session
};

// One ex-rights record: the date (epoch seconds) and its four figures as stored.
struct ExRightsRecord {
  int32_t Date = 0;
  float BonusRatio = 0;
  float RightsRatio = 0;
  float RightsPrice = 0;
  float Dividend = 0;
};

}  // namespace vavazav::data::store
