#pragma once

#include <cstdint>

#include "data/ivek.h"

namespace vavazav::data::corporate {

// The one ex-rights switch of a catalog, shared by every market and stock. Off at creation.
// Beside on/off it keeps the direction of the adjustment, forward until SetMode says otherwise.
class TSetChuQuan : public ISetChuQuan {
 public:
  int32_t GetEnabled() override { return enabled_; }
  void SetEnabled(int32_t value) override { enabled_ = value; }
  AdjustMode GetMode() override {
    if (enabled_ == 0) return AdjustMode::kNone;
    return backward_ ? AdjustMode::kBackward : AdjustMode::kForward;
  }
  void SetMode(AdjustMode mode) override {
    if (mode == AdjustMode::kNone) {
      enabled_ = 0;
      return;
    }
    enabled_ = 1;
    backward_ = mode == AdjustMode::kBackward;
  }

 private:
  int32_t enabled_ = 0;
  bool backward_ = false;
};

}  // namespace vavazav::data::corporate
