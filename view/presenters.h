#pragma once

// The grid presenters: each finds the stock of a key through the catalog, fills the grid and
// returns the text for the window's label.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "data/ivek.h"
#include "view/string_grid.h"

namespace vavazav::view {

using data::IZongLi;

std::string PresentFinance(const std::string& key, StringGrid& grid,
                           const std::shared_ptr<IZongLi>& catalog);
std::string PresentTicks(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog);
std::string PresentExRights(const std::string& key, StringGrid& grid,
                            const std::shared_ptr<IZongLi>& catalog);
std::string PresentQuote(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog);
std::string PresentBars(const std::string& key, bool daily, int32_t count,
                        const std::shared_ptr<IZongLi>& catalog, StringGrid& grid, bool adjust);

// The label when the key names no stock or there is no catalog; the grid is left as it was.
std::string NoStockText(const std::string& key);
// The label when the stock hands out no reader or series for the request (GetDayhq with a count
// below 1); the grid is left as it was.
std::string NoDataText(const std::string& key);

// The milliseconds of a measured span as the labels show them: rounded to nearest (ties to
// even), absolute value, plain decimal.
std::string ElapsedMsText(std::chrono::steady_clock::duration span);

}  // namespace vavazav::view
