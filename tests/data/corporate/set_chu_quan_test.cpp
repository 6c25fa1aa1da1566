#include "data/corporate/set_chu_quan.h"

#include <gtest/gtest.h>

#include "data/readers.h"

namespace vavazav::data::corporate {
namespace {

// On/off stays as it was; the direction is kept beside it and survives switching off and on.
TEST(SetChuQuanTest, ModeBesideOnOff) {
  const auto sw = CreateSetChuQuan();
  EXPECT_EQ(sw->GetEnabled(), 0);
  EXPECT_EQ(sw->GetMode(), AdjustMode::kNone);
  sw->SetEnabled(2);
  EXPECT_EQ(sw->GetEnabled(), 2);
  EXPECT_EQ(sw->GetMode(), AdjustMode::kForward);
  sw->SetMode(AdjustMode::kBackward);
  EXPECT_EQ(sw->GetEnabled(), 1);
  EXPECT_EQ(sw->GetMode(), AdjustMode::kBackward);
  sw->SetEnabled(0);
  EXPECT_EQ(sw->GetMode(), AdjustMode::kNone);
  sw->SetEnabled(1);
  EXPECT_EQ(sw->GetMode(), AdjustMode::kBackward);
  sw->SetMode(AdjustMode::kNone);
  EXPECT_EQ(sw->GetEnabled(), 0);
  sw->SetMode(AdjustMode::kForward);
  EXPECT_EQ(sw->GetEnabled(), 1);
  EXPECT_EQ(sw->GetMode(), AdjustMode::kForward);
}

}  // namespace
}  // namespace vavazav::data::corporate
