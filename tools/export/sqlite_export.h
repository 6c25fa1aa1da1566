#pragma once

// --all --format sqlite --out FILE.db: one SQLite database of the whole installation, for pandas
// (read_sql), the sqlite3 shell and any SQL tool.
//
// Tables, each with the typed columns of the data layout (tools/export/data_layout.h) after
// market and code: stocks (the listing), bars_day, bars_min1, bars_min5 (the stored series with
// today's bars), ticks (with the day and the tick's number), quotes, exrights (with the record's
// number) and finance. A primary key identifies a row (bars: market, code, time; ticks: market,
// code, day, number), so running again replaces rows instead of adding them: bars and ticks of
// earlier runs stay (the database keeps the days the installation has dropped), the other
// tables are replaced whole. Indexes serve per-stock and per-date queries. Each table is written
// in one transaction, into a copy of the database in a temporary file of the same folder, which
// gets the name at the end. The rows go in by one INSERT ... SELECT per table over a virtual
// table that hands SQLite the values (never SQL text), prepared on worker threads.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/ivek.h"
#include "platform/environment.h"
#include "tools/export/console.h"
#include "tools/export/options.h"

namespace vavazav::tools {

inline constexpr std::string_view kSqliteTableNames =
    "stocks, bars_day, bars_min1, bars_min5, ticks, quotes, exrights, finance";

// Whether this build can write databases (SQLite is not packaged for every target).
bool SqliteAvailable();

// "a,b, c" as {"a", "b", "c"}.
std::vector<std::string> SplitList(std::string_view text);

// The first name that is no table of kSqliteTableNames.
std::optional<std::string> UnknownTable(const std::vector<std::string>& names);

// Writes the tables of options.tables (all when empty) into options.out_dir, the database file.
// A stock that fails is reported and the others are written (status kExitFailure).
// With `env` (the catalog's own) the rows are read and prepared by several threads, each over a
// catalog of its own loaded from `env`, while the calling thread writes them.
int ExportSqlite(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
                 Console& console, const platform::Environment* env = nullptr);

}  // namespace vavazav::tools
