// Placeholder factories until the series of this folder exist. Delete when implemented.
#include "data/readers.h"

namespace vavazav::data {
std::shared_ptr<IDayhq> CreateDayhq(std::shared_ptr<IBaseZiLiao>, const std::string&,
                                    std::shared_ptr<Ihq0>, std::shared_ptr<IChuQuan>) { return nullptr; }
std::shared_ptr<Imin> CreateMin(std::shared_ptr<IBaseZiLiao>, const std::string&, int32_t,
                                std::shared_ptr<IFenBi>, std::shared_ptr<IChuQuan>) { return nullptr; }
std::shared_ptr<IDayhq> CreateDuoDay(int32_t, std::shared_ptr<IDayhq>) { return nullptr; }
std::shared_ptr<Imin> CreateDuoMin(int32_t, std::shared_ptr<Imin>) { return nullptr; }
}  // namespace vavazav::data
