/*
 * Creates ex-rights switches behind their interface.
 */
#include "data/corporate/set_chu_quan.h"

#include "data/readers.h"

namespace vavazav::data {

// Each call returns a separate switch; copies of the pointer share state.
std::shared_ptr<ISetChuQuan> CreateSetChuQuan() {
  return std::make_shared<corporate::TSetChuQuan>();
}

}  // namespace vavazav::data
