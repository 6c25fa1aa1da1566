// Placeholder factories until the readers of this folder exist. Delete when implemented.
#include "data/readers.h"

namespace vavazav::data {
std::shared_ptr<IChuQuan> CreateChuQuan(std::shared_ptr<IBaseZiLiao>, int64_t) { return nullptr; }
std::shared_ptr<Icw0> CreateCw0(std::shared_ptr<IBaseZiLiao>, int64_t) { return nullptr; }
}  // namespace vavazav::data
