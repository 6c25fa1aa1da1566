#pragma once

// The presenters: each finds the stock of a key through the catalog and fills a typed table
// (view/columns.h) with the columns of its kind, returning the text for the window's label.
// Callers choose one through view/request.h (Tabulate, Present).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "data/ivek.h"
#include "platform/text.h"
#include "view/columns.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::view {

using data::IZongLi;

// Each presenter into a grid, as Present does it.
std::string PresentFinance(const std::string& key, StringGrid& grid,
                           const std::shared_ptr<IZongLi>& catalog,
                           const platform::TextStyle& style = {});
std::string PresentTicks(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog,
                         const platform::TextStyle& style = {});
std::string PresentExRights(const std::string& key, StringGrid& grid,
                            const std::shared_ptr<IZongLi>& catalog,
                            const platform::TextStyle& style = {});
std::string PresentQuote(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog,
                         const platform::TextStyle& style = {});
// daily: the daily series, else the minute series; count: the period count handed to the stock;
// adjust: the ex-rights switch, set through the stock before the series loads.
// `direction` and `period` are our additions: the direction of the adjustment when `adjust` is
// set, and for daily bars a calendar period that replaces `count`.
std::string PresentBars(const std::string& key, StringGrid& grid,
                        const std::shared_ptr<IZongLi>& catalog, bool daily, int32_t count,
                        bool adjust, data::AdjustMode direction = data::AdjustMode::kForward,
                        std::optional<data::CalendarPeriod> period = std::nullopt,
                        const platform::TextStyle& style = {});

// The bar label for `rows` bars loaded in `span`.
std::string BarsLabel(data::IGuPiao& stock, int32_t rows, std::chrono::steady_clock::duration span,
                      bool adjust);

// The label when the key names no stock or there is no catalog; the grid is left as it was.
std::string NoStockText(const std::string& key);
// The label when the stock hands out no reader or series for the request (GetDayhq with a count
// below 1); the grid is left as it was.
std::string NoDataText(const std::string& key);

// The milliseconds of a measured span as the labels show them: rounded to nearest (ties to
// even), absolute value, plain decimal.
std::string ElapsedMsText(std::chrono::steady_clock::duration span);

}  // namespace vavazav::view
