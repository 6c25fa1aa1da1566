#pragma once

#include <cstdint>

#include "data/ivek.h"

namespace vavazav::data::corporate {

// The one ex-rights switch of a catalog, shared by every market and stock. Off at creation.
class TSetChuQuan : public ISetChuQuan {
 public:
  int32_t GetEnabled() override { return enabled_; }
  void SetEnabled(int32_t value) override { enabled_ = value; }

 private:
  int32_t enabled_ = 0;
};

}  // namespace vavazav::data::corporate
