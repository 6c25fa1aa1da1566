// Placeholder factories until the readers of this folder exist. Delete when implemented.
#include "data/readers.h"

namespace vavazav::data {
std::shared_ptr<Ihq0> CreateHq0(std::shared_ptr<IBaseZiLiao>, int64_t) { return nullptr; }
std::shared_ptr<IFenBi> CreateFenBi(std::shared_ptr<IBaseZiLiao>, const std::string&) { return nullptr; }
}  // namespace vavazav::data
