#include "data/bars/duo.h"

#include <utility>

#include "data/readers.h"

namespace vavazav::data {

std::shared_ptr<IDayhq> CreateDuoDay(int32_t n, std::shared_ptr<IDayhq> base) {
  return std::make_shared<bars::TDuoDay>(n, std::move(base));
}

std::shared_ptr<Imin> CreateDuoMin(int32_t n, std::shared_ptr<Imin> base) {
  return std::make_shared<bars::TDuoMin>(n, std::move(base));
}

}  // namespace vavazav::data
