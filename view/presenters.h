#pragma once

// The grid presenters: each finds the stock of a key through the catalog, fills the grid and
// returns the text for the window's label.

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

// The label when the key names no stock or there is no catalog.
std::string NoStockText(const std::string& key);

}  // namespace vavazav::view
