#include "tools/export/sqlite_export.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/errors.h"
#include "platform/float_widening.h"
#include "platform/text.h"
#include "platform/utf8_path.h"
#include "tools/export/change_detection.h"
#include "tools/export/data_layout.h"
#include "tools/export/progress.h"
#include "tools/export/thread_pool.h"
#include "view/columns.h"
#include "view/presenters.h"
#include "view/request.h"
#include "view/unchanged_read.h"

#ifdef VAVAZAV_HAVE_SQLITE
#include <sqlite3.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#endif

namespace vavazav::tools {

namespace {

constexpr std::array<std::string_view, 8> kTables = {"stocks", "bars_day", "bars_min1", "bars_min5",
                                                     "ticks",  "quotes",   "exrights",  "finance"};

}  // namespace

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string item = platform::Trim(text.substr(start, end - start));
    if (!item.empty()) items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

std::optional<std::string> UnknownTable(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (std::find(kTables.begin(), kTables.end(), name) == kTables.end()) return name;
  }
  return std::nullopt;
}

#ifndef VAVAZAV_HAVE_SQLITE

bool SqliteAvailable() { return false; }

int ExportSqlite(const ExportOptions&, const std::shared_ptr<data::IZongLi>&, Console& console,
                 const platform::Environment*) {
  WriteError(console, "this build has no SQLite: --format sqlite is not available");
  return kExitFailure;
}

#else

bool SqliteAvailable() { return true; }

namespace {

using view::ColumnType;

// Threads that read and prepare rows, at most (beyond it the writing thread is the limit).
constexpr unsigned kMaxRowsThreads = 8;

// What a table holds and where its rows come from.
enum class Source { kListing, kBars, kTicks, kQuote, kExRights, kFinance };

struct DatabaseTable {
  std::string_view name;
  Source source;
  view::Kind kind = view::Kind::kDay;
  int32_t count = 1;
  // Bars and ticks accumulate over runs (rows of the same key replaced); the others are the
  // installation's current state, replaced whole.
  bool history = false;
  // The column of the per-date index.
  const char* date_column = nullptr;
};

const DatabaseTable kDatabaseTables[] = {
    {"stocks", Source::kListing},
    {"bars_day", Source::kBars, view::Kind::kDay, 1, true, "time"},
    {"bars_min1", Source::kBars, view::Kind::kMinute, 1, true, "time"},
    {"bars_min5", Source::kBars, view::Kind::kMinute, 5, true, "time"},
    {"ticks", Source::kTicks, view::Kind::kTicks, 1, true, "day"},
    {"quotes", Source::kQuote, view::Kind::kQuote, 1, false, "time"},
    {"exrights", Source::kExRights, view::Kind::kExRights, 1, false, "date"},
    {"finance", Source::kFinance, view::Kind::kFinance, 1, false, "report_date"},
};

std::string SqlType(ColumnType type) {
  switch (type) {
    case ColumnType::kInt:
    case ColumnType::kBool:
      return "INTEGER";
    case ColumnType::kFloat32:
    case ColumnType::kDouble:
      return "REAL";
    case ColumnType::kDate:
    case ColumnType::kDateTime:
    case ColumnType::kText:
      return "TEXT";
  }
  return "TEXT";
}

// Identifiers are ours (the tables' names and the columns' English names), never from the data;
// quoted all the same.
std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The data columns of a table as the presenters fill them, from the column definitions.
view::Table ShapeOf(const DatabaseTable& def) {
  switch (def.source) {
    case Source::kListing:
      return {};  // StockListingTable's own columns
    case Source::kBars:
      return view::EmptyTable(view::kBarColumns);
    case Source::kTicks:
      return view::EmptyTable(view::kTickColumns);
    case Source::kQuote:
      return view::EmptyTable(view::kQuoteColumns);
    case Source::kExRights:
      return view::EmptyTable(view::kExRightsColumns);
    case Source::kFinance:
      return view::EmptyTable(view::kFinanceColumns);
  }
  return {};
}

// The columns the table stores before the data columns, and those of its primary key.
struct KeyColumns {
  std::vector<std::pair<std::string, std::string> > leading;  // name, SQL type
  std::vector<std::string> primary;
};

KeyColumns KeysOf(const DatabaseTable& def) {
  KeyColumns k;
  if (def.source == Source::kListing) {
    k.primary = {"market", "code"};
    return k;
  }
  k.leading = {{"market", "TEXT"}, {"code", "TEXT"}};
  k.primary = {"market", "code"};
  if (def.source == Source::kBars) k.primary.push_back("time");
  if (def.source == Source::kTicks) {
    k.leading.push_back({"day", "TEXT"});
    k.leading.push_back({"number", "INTEGER"});
    k.primary.push_back("day");
    k.primary.push_back("number");
  }
  if (def.source == Source::kExRights) {
    k.leading.push_back({"number", "INTEGER"});
    k.primary.push_back("number");
  }
  return k;
}

class Database {
 public:
  explicit Database(sqlite3* db) : db_(db) {}
  ~Database() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* get() const { return db_; }
  // Closes it; false with the message when the last writes fail.
  bool Close(std::string& error) {
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      sqlite3_close_v2(db_);
    }
    db_ = nullptr;
    return rc == SQLITE_OK;
  }

  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw std::runtime_error("SQLite: " + text);
    }
  }

 private:
  sqlite3* db_;
};

// The stocks the tables hold: every listed stock its key finds, in (market, code) order, so the
// rows go into the tables' key order.
struct Listed {
  std::string market, code, key;
  int32_t market_index = 0;
  int32_t slot = 0;
};

// One stock's rows (or the listing's) as SQLite takes them, made on a worker thread: every
// value converted once there (a float32 as the double of its shortest decimal, the value the
// data layout's text reads back as; dates as ISO text), so the writing thread only hands them
// over.
struct PreparedRows {
  enum class Kind { kInt, kReal, kText, kSameText };
  struct Column {
    Kind kind = Kind::kInt;
    std::vector<int64_t> ints;
    std::vector<double> reals;
    std::string text;            // kText: the values one after another; kSameText: the value
    std::vector<uint32_t> ends;  // kText: where each value ends in `text`
  };
  std::vector<Column> columns;
  int32_t rows = 0;
  std::string failure;  // a stock that could not be read: why

  Column& Next(size_t& at, Kind kind) {
    if (at == columns.size()) columns.emplace_back();
    Column& c = columns[at++];
    c.kind = kind;
    c.ints.clear();
    c.reals.clear();
    c.text.clear();
    c.ends.clear();
    return c;
  }
};

void AppendIsoText(PreparedRows::Column& c, int64_t time) {
  char text[32];
  c.text.append(text, WriteIsoDateTime(text, time));
  c.ends.push_back(static_cast<uint32_t>(c.text.size()));
}

// The rows of a filled table, after the stock's market and code (and the tick's day and number,
// the record's number) when `s` is given.
void Prepare(const DatabaseTable& def, const view::Table& table, const Listed* s,
             PreparedRows& out) {
  const auto rows = static_cast<size_t>(std::max(table.rows, 0));
  out.rows = static_cast<int32_t>(rows);
  out.failure.clear();
  size_t at = 0;
  using Kind = PreparedRows::Kind;
  if (s != nullptr) {
    out.Next(at, Kind::kSameText).text = s->market;
    out.Next(at, Kind::kSameText).text = s->code;
    const view::TableColumn* time = table.Find("time");
    const bool ticks = def.source == Source::kTicks && time != nullptr;
    if (ticks) {
      PreparedRows::Column& day = out.Next(at, Kind::kText);
      for (size_t r = 0; r < rows; ++r) {
        const int64_t t = time->ints[r];
        AppendIsoText(day, t - ((t % 86400) + 86400) % 86400);
      }
    }
    if (ticks || def.source == Source::kExRights) {
      PreparedRows::Column& number = out.Next(at, Kind::kInt);
      for (size_t r = 0; r < rows; ++r) number.ints.push_back(static_cast<int64_t>(r) + 1);
    }
  }
  for (const view::TableColumn& column : table.columns) {
    if (!column.IsData()) continue;
    switch (column.type) {
      case ColumnType::kInt:
      case ColumnType::kBool:
        out.Next(at, Kind::kInt).ints.assign(column.ints.begin(), column.ints.begin() + rows);
        break;
      case ColumnType::kFloat32: {
        PreparedRows::Column& c = out.Next(at, Kind::kReal);
        c.reals.resize(rows);
        for (size_t r = 0; r < rows; ++r) c.reals[r] = platform::WidenShortest(column.floats[r]);
        break;
      }
      case ColumnType::kDouble:
        out.Next(at, Kind::kReal)
            .reals.assign(column.doubles.begin(), column.doubles.begin() + rows);
        break;
      case ColumnType::kDate:
      case ColumnType::kDateTime: {
        PreparedRows::Column& c = out.Next(at, Kind::kText);
        for (size_t r = 0; r < rows; ++r) AppendIsoText(c, column.ints[r]);
        break;
      }
      case ColumnType::kText: {
        PreparedRows::Column& c = out.Next(at, Kind::kText);
        for (size_t r = 0; r < rows; ++r) {
          c.text += column.texts[r];
          c.ends.push_back(static_cast<uint32_t>(c.text.size()));
        }
        break;
      }
    }
  }
  out.columns.resize(at);
}

// One worker: its own catalog over the same files (the data layer is single-threaded), its own
// table.
class RowsWorker {
 public:
  explicit RowsWorker(std::shared_ptr<data::IZongLi> catalog) : catalog_(std::move(catalog)) {}

  void Fill(const DatabaseTable& def, const Listed& s, PreparedRows& out) {
    view::Request request;
    request.kind = def.kind;
    request.count = def.count;
    request.style.numbers = platform::NumberStyle::kShort;
    request.style.formats = platform::IsoFormats();
    request.key = s.key;
    // Read as the files' other readers are: again while the stock list changed meanwhile, and a
    // failed stock when it kept changing (view/unchanged_read.h).
    std::shared_ptr<data::IGuPiao> stock;
    view::UnchangedRead how;
    how.read = [&] {
      if (stock) ReleaseSeries(*stock);
      stock.reset();
      stock = FindListedStock(*catalog_, s.key, s.code);
      table_ = {};
      view::Tabulate(*stock, request, table_);
      return true;
    };
    how.changed = [&] { return catalog_->StockListChanged(); };
    how.wait = [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
    if (view::ReadsStockBlock(request)) {
      how.list_loaded = [&] { return catalog_->StockListWrittenAt(); };
    }
    try {
      const std::optional<std::string> change = view::ReadUnchanged(how);
      if (stock) ReleaseSeries(*stock);
      if (change) {
        Fail(out, *change);
      } else if (table_.shaped) {
        Prepare(def, table_, &s, out);
      } else {
        out.rows = 0;
        out.failure.clear();
      }
    } catch (const std::exception& e) {
      if (stock) ReleaseSeries(*stock);
      Fail(out, e.what());
    }
  }

 private:
  static void Fail(PreparedRows& out, const std::string& why) {
    out.rows = 0;
    out.failure = why.empty() ? "failed" : why;
  }

  std::shared_ptr<data::IZongLi> catalog_;
  view::Table table_;
};

// The rows of one table, read by SQLite as a virtual table: INSERT ... SELECT over it is one
// statement for the whole table (no statement per row, and the table's b-tree cursor stays at
// the end, where the rows in key order go). The workers prepare up to kAhead stocks ahead of
// the writing thread, which takes them in job order.
class TableFeed {
 public:
  static constexpr size_t kAhead = 32;

  TableFeed(size_t jobs, std::vector<std::string> columns,
            const std::function<void(size_t worker, size_t job, PreparedRows&)>& fill,
            size_t workers, std::function<void(size_t job, const PreparedRows&)> taken)
      : jobs_(jobs), columns_(std::move(columns)), taken_(std::move(taken)), slots_(kAhead) {
    pool_.emplace(jobs, workers, [this, fill](size_t worker, size_t job) {
      {
        std::unique_lock<std::mutex> hold(lock_);
        moved_.wait(hold, [&] { return open_ || job < consumed_ + kAhead; });
        if (open_) return;
      }
      PreparedRows& out = slots_[job % kAhead];
      try {
        fill(worker, job, out);
      } catch (const std::exception& e) {
        // What escapes a worker's thread ends the program: the stock fails instead.
        out.rows = 0;
        out.failure = e.what();
      }
    });
  }
  // However the statement ends, no worker keeps waiting (before the pool's join).
  ~TableFeed() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      open_ = true;
    }
    moved_.notify_all();
  }
  TableFeed(const TableFeed&) = delete;
  TableFeed& operator=(const TableFeed&) = delete;

  std::string Declaration() const {
    std::string sql = "CREATE TABLE x(";
    for (size_t c = 0; c < columns_.size(); ++c) sql += (c > 0 ? ", " : "") + Quoted(columns_[c]);
    return sql + ")";
  }

  // The first row (once: the feed is read by one statement).
  void Start() {
    if (started_) throw std::logic_error("the rows of a table are read once");
    started_ = true;
    Advance();
  }
  void Next() {
    ++rowid_;
    ++row_;
    if (row_ >= current_->rows) Advance();
  }
  bool AtEnd() const { return job_ >= jobs_; }
  int64_t RowNumber() const { return rowid_; }

  void Result(sqlite3_context* context, int at) const {
    const PreparedRows::Column& c = current_->columns[static_cast<size_t>(at)];
    const auto r = static_cast<size_t>(row_);
    switch (c.kind) {
      case PreparedRows::Kind::kInt:
        sqlite3_result_int64(context, c.ints[r]);
        return;
      case PreparedRows::Kind::kReal:
        sqlite3_result_double(context, c.reals[r]);
        return;
      case PreparedRows::Kind::kText: {
        const uint32_t begin = r == 0 ? 0 : c.ends[r - 1];
        sqlite3_result_text(context, c.text.data() + begin, static_cast<int>(c.ends[r] - begin),
                            SQLITE_STATIC);
        return;
      }
      case PreparedRows::Kind::kSameText:
        sqlite3_result_text(context, c.text.data(), static_cast<int>(c.text.size()), SQLITE_STATIC);
        return;
    }
  }

 private:
  // On to the first row of the next stock that has rows, or to the end.
  void Advance() {
    for (;;) {
      if (current_ != nullptr) {
        current_ = nullptr;
        {
          const std::lock_guard<std::mutex> hold(lock_);
          consumed_ = ++job_;
        }
        moved_.notify_all();
      }
      if (job_ >= jobs_) return;
      pool_->WaitFor(job_);
      current_ = &slots_[job_ % kAhead];
      taken_(job_, *current_);
      row_ = 0;
      if (current_->rows > 0) return;
    }
  }

  size_t jobs_;
  std::vector<std::string> columns_;
  std::function<void(size_t, const PreparedRows&)> taken_;
  std::vector<PreparedRows> slots_;  // job j in slot j % kAhead
  std::mutex lock_;
  std::condition_variable moved_;
  size_t consumed_ = 0;  // under lock_: the jobs whose rows SQLite has taken
  bool open_ = false;    // under lock_
  bool started_ = false;
  size_t job_ = 0;
  const PreparedRows* current_ = nullptr;
  int32_t row_ = 0;
  int64_t rowid_ = 0;
  std::optional<OrderedJobs> pool_;  // last: its threads end before the rest goes
};

// The virtual table over a TableFeed (eponymous: SELECT * FROM its module's name).
struct FeedTable {
  sqlite3_vtab base{};
  TableFeed* feed = nullptr;
};

int FeedError(sqlite3_vtab* table, const char* what) {
  sqlite3_free(table->zErrMsg);
  table->zErrMsg = sqlite3_mprintf("%s", what);
  return SQLITE_ERROR;
}

template <typename F>
int Guarded(sqlite3_vtab* table, F&& f) {
  try {
    f();
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return FeedError(table, e.what());
  } catch (...) {
    return FeedError(table, "unknown error");
  }
}

TableFeed& FeedOf(sqlite3_vtab_cursor* cursor) {
  return *reinterpret_cast<FeedTable*>(cursor->pVtab)->feed;
}

const sqlite3_module& FeedModule() {
  static const sqlite3_module module = [] {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = nullptr;  // eponymous only
    m.xConnect = [](sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
      auto* feed = static_cast<TableFeed*>(aux);
      const int rc = sqlite3_declare_vtab(db, feed->Declaration().c_str());
      if (rc != SQLITE_OK) return rc;
      auto* table = new FeedTable;
      table->feed = feed;
      *out = &table->base;
      return SQLITE_OK;
    };
    m.xBestIndex = [](sqlite3_vtab*, sqlite3_index_info* info) {
      info->estimatedCost = 1e9;
      return SQLITE_OK;
    };
    m.xDisconnect = [](sqlite3_vtab* table) {
      sqlite3_free(table->zErrMsg);
      delete reinterpret_cast<FeedTable*>(table);
      return SQLITE_OK;
    };
    m.xOpen = [](sqlite3_vtab*, sqlite3_vtab_cursor** out) {
      *out = new sqlite3_vtab_cursor{};
      return SQLITE_OK;
    };
    m.xClose = [](sqlite3_vtab_cursor* cursor) {
      delete cursor;
      return SQLITE_OK;
    };
    m.xFilter = [](sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
      return Guarded(cursor->pVtab, [&] { FeedOf(cursor).Start(); });
    };
    m.xNext = [](sqlite3_vtab_cursor* cursor) {
      return Guarded(cursor->pVtab, [&] { FeedOf(cursor).Next(); });
    };
    m.xEof = [](sqlite3_vtab_cursor* cursor) { return FeedOf(cursor).AtEnd() ? 1 : 0; };
    m.xColumn = [](sqlite3_vtab_cursor* cursor, sqlite3_context* context, int at) {
      FeedOf(cursor).Result(context, at);
      return SQLITE_OK;
    };
    m.xRowid = [](sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
      *rowid = FeedOf(cursor).RowNumber();
      return SQLITE_OK;
    };
    return m;
  }();
  return module;
}

class Writer {
 public:
  Writer(Database& db, std::vector<std::unique_ptr<RowsWorker> > workers)
      : db_(db), workers_(std::move(workers)) {}

  void Listing(const view::Table& listing, std::vector<Listed> stocks) {
    listing_ = &listing;
    stocks_ = std::move(stocks);
  }

  // One table in one transaction; the failed stocks are counted and reported.
  void Write(const DatabaseTable& def, Progress& progress, int& done) {
    const view::Table shape = def.source == Source::kListing ? *listing_ : ShapeOf(def);
    const KeyColumns keys = KeysOf(def);
    std::string columns;
    std::vector<std::string> names;
    const auto add = [&](std::string_view name, const std::string& type) {
      columns += (names.empty() ? "" : ", ") + Quoted(name) + " " + type;
      names.emplace_back(name);
    };
    for (const auto& [name, type] : keys.leading) add(name, type);
    for (const view::TableColumn& c : shape.columns) {
      if (c.IsData()) add(c.name, SqlType(c.type));
    }
    std::string primary;
    for (const std::string& k : keys.primary) primary += (primary.empty() ? "" : ", ") + Quoted(k);
    std::string listed;
    for (const std::string& n : names) listed += (listed.empty() ? "" : ", ") + Quoted(n);
    const std::string table = Quoted(def.name);
    const std::string by_date = Quoted(std::string(def.name) + "_by_date");
    db_.Exec("CREATE TABLE IF NOT EXISTS " + table + " (" + columns + ", PRIMARY KEY (" + primary +
             ")) WITHOUT ROWID");
    db_.Exec("BEGIN IMMEDIATE");
    if (!def.history) db_.Exec("DELETE FROM " + table);
    // The per-date index is made again after the rows: one sort instead of an update per row.
    if (def.date_column != nullptr) db_.Exec("DROP INDEX IF EXISTS " + by_date);

    const bool listing = def.source == Source::kListing;
    const size_t jobs = listing ? 1 : stocks_.size();
    TableFeed feed(
        jobs, names,
        [&](size_t worker, size_t job, PreparedRows& out) {
          if (listing) {
            Prepare(def, *listing_, nullptr, out);
          } else {
            workers_[worker]->Fill(def, stocks_[job], out);
          }
        },
        listing ? 1 : workers_.size(),
        [&](size_t job, const PreparedRows& rows) {
          if (!listing) progress.Update(++done);
          if (!rows.failure.empty()) {
            progress.Say(std::string(kProgramName) + ": failed: " + OneLine(stocks_[job].key) +
                         " (" + std::string(def.name) + "): " + OneLine(rows.failure));
            ++failed_;
          }
          rows_ += rows.rows;
        });
    const std::string module = "vavazav_rows_" + std::string(def.name);
    if (sqlite3_create_module_v2(db_.get(), module.c_str(), &FeedModule(), &feed, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_.get()));
    }
    db_.Exec("INSERT OR REPLACE INTO " + table + " (" + listed + ") SELECT * FROM " +
             Quoted(module));
    sqlite3_drop_modules(db_.get(), nullptr);
    if (def.date_column != nullptr) {
      db_.Exec("CREATE INDEX " + by_date + " ON " + table + " (" + Quoted(def.date_column) + ")");
    }
    db_.Exec("COMMIT");
  }

  int failed() const { return failed_; }
  int64_t rows() const { return rows_; }

 private:
  Database& db_;
  std::vector<std::unique_ptr<RowsWorker> > workers_;
  const view::Table* listing_ = nullptr;
  std::vector<Listed> stocks_;
  int failed_ = 0;
  int64_t rows_ = 0;
};

// 16 random letters and digits: nobody can plant something at the temporary name in advance.
std::string RandomPart() {
  static constexpr std::string_view kAlphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  std::mt19937_64 generator(seed);
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string part(16, '0');
  for (char& c : part) c = kAlphabet[pick(generator)];
  return part;
}

// A new empty file at `path`, created exclusively and never through a link; its descriptor.
int CreateExclusive(const std::string& path) {
#ifdef _WIN32
  return ::_wopen(platform::PathFromUtf8(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
}

void CloseDescriptor(int fd) {
#ifdef _WIN32
  ::_close(fd);
#else
  ::close(fd);
#endif
}

// Whether the file at `path` is still the one behind `fd` (nothing was swapped in at the name
// between its creation and SQLite opening it).
bool SameFile(int fd, const std::string& path) {
#ifdef _WIN32
  (void)fd;
  (void)path;
  return true;  // the name cannot be replaced while the descriptor holds the file open
#else
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
#endif
}

bool SyncFile(const std::string& path, std::string& error) {
#ifdef _WIN32
  (void)path;
  (void)error;
  return true;
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok)
    error = "cannot write " + path + " to the disk: " + std::generic_category().message(errno);
  if (fd >= 0) ::close(fd);
  return ok;
#endif
}

// What is at the final name: nothing (or a link, which the new file replaces and which is
// never read through), an SQLite database to start from, or something else, which is kept.
enum class Existing { kNone, kDatabase, kOther };

Existing WhatIsAt(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(platform::PathFromUtf8(path), ec);
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_symlink(status)) {
    return Existing::kNone;
  }
  if (!std::filesystem::is_regular_file(status)) return Existing::kOther;
  if (std::filesystem::file_size(platform::PathFromUtf8(path), ec) == 0 && !ec) {
    return Existing::kDatabase;  // an empty file is an empty database to SQLite
  }
  sqlite3* db = nullptr;
  const bool opened =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) ==
      SQLITE_OK;
  bool database = false;
  if (opened) {
    database = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
  }
  sqlite3_close_v2(db);
  return database ? Existing::kDatabase : Existing::kOther;
}

// Copies the database at `from` into `to` (SQLite's backup, page by page).
void CopyDatabase(const std::string& from, sqlite3* to) {
  sqlite3* source = nullptr;
  if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(source);
    sqlite3_close_v2(source);
    throw std::runtime_error("cannot open " + from + ": " + message);
  }
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", source, "main");
  const int rc = backup != nullptr ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
  if (backup != nullptr) sqlite3_backup_finish(backup);
  const std::string message = sqlite3_errmsg(to);
  sqlite3_close_v2(source);
  if (rc != SQLITE_DONE) throw std::runtime_error("cannot copy " + from + ": " + message);
}

std::vector<Listed> ListedStocks(data::IZongLi& catalog, const view::Table& listing,
                                 Console& console) {
  std::vector<Listed> stocks;
  const view::TableColumn& markets = listing.columns[1];
  const view::TableColumn& slots = listing.columns[2];
  const view::TableColumn& codes = listing.columns[3];
  for (int32_t r = 0; r < listing.rows; ++r) {
    const auto row = static_cast<size_t>(r);
    Listed s;
    s.market = markets.texts[row];
    s.code = codes.texts[row];
    s.key = s.market + s.code;
    s.slot = static_cast<int32_t>(slots.ints[row]);
    for (int32_t m = 0; m < catalog.GetMarketCount(); ++m) {
      const auto market = catalog.GetMarket(m);
      if (market && market->GetName() == s.market) s.market_index = m;
    }
    const auto market = catalog.GetMarket(s.market_index);
    const auto stock = market ? market->GetStock(s.slot) : nullptr;
    // A second stock with the same code (or a market no key can name) would put another stock's
    // rows under this key.
    if (!stock || catalog.FindStock(s.key) != stock) {
      WriteError(console, "warning: skipped slot " + platform::IntText(s.slot) + " of " +
                              OneLine(s.market) + ": the key " + OneLine(s.key) +
                              " finds another stock (duplicate code)");
      continue;
    }
    stocks.push_back(std::move(s));
  }
  std::stable_sort(stocks.begin(), stocks.end(), [](const Listed& a, const Listed& b) {
    return std::tie(a.market, a.code) < std::tie(b.market, b.code);
  });
  return stocks;
}

// The workers that read and prepare the rows, over the checked catalog and catalogs of their
// own. The writing thread is busy with SQLite throughout, so one core is left to it.
std::vector<std::unique_ptr<RowsWorker> > Workers(const ExportOptions& options,
                                                  const std::shared_ptr<data::IZongLi>& catalog,
                                                  const platform::Environment* env, size_t stocks) {
  const int wanted = ThreadCount(
      options.threads > 0 ? options.threads : static_cast<int>(std::max(UsableCores(), 2u) - 1),
      stocks, kMaxRowsThreads);
  std::vector<std::unique_ptr<RowsWorker> > workers;
  for (std::shared_ptr<data::IZongLi>& own : WorkerCatalogs(catalog, env, wanted)) {
    workers.push_back(std::make_unique<RowsWorker>(std::move(own)));
  }
  return workers;
}

}  // namespace

int ExportSqlite(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
                 Console& console, const platform::Environment* env) {
  const std::string& path = options.out_dir;
  const std::vector<std::string> wanted =
      options.tables.empty() ? std::vector<std::string>(kTables.begin(), kTables.end())
                             : options.tables;
  const Existing existing = WhatIsAt(path);
  if (existing == Existing::kOther) {
    WriteError(console, OneLine(path) + " exists and is no SQLite database: it is left as it is");
    return kExitFailure;
  }
  const std::filesystem::path final_path = platform::PathFromUtf8(path);
  const std::string folder = platform::Utf8FromPath(final_path.parent_path());
  const std::string base = platform::Utf8FromPath(final_path.filename());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    temp = (folder.empty() ? "" : folder + "/") + "." + base + "." + RandomPart() + ".tmp";
    fd = CreateExclusive(temp);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    WriteError(console, "cannot create a temporary file beside " + OneLine(path) + ": " +
                            std::generic_category().message(errno));
    return kExitFailure;
  }
  const auto remove_temp = [&temp] {
    std::error_code ignored;
    std::filesystem::remove(platform::PathFromUtf8(temp), ignored);
  };

  sqlite3* handle = nullptr;
  const int opened =
      sqlite3_open_v2(temp.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  Database db(handle);
  const bool same = opened == SQLITE_OK && SameFile(fd, temp);
  CloseDescriptor(fd);
  if (!same) {
    WriteError(console, "cannot open " + OneLine(temp) + ": " +
                            (opened == SQLITE_OK ? std::string("the file was replaced")
                                                 : std::string(sqlite3_errmsg(handle))));
    remove_temp();
    return kExitFailure;
  }

  const auto start = std::chrono::steady_clock::now();
  try {
    // Large pages: fewer levels and page writes for tables of millions of rows (a copied
    // database keeps its own).
    db.Exec("PRAGMA page_size = 65536");
    if (existing == Existing::kDatabase) CopyDatabase(path, db.get());
    // The file is a temporary one: a crash leaves it behind unnamed, so neither a journal nor a
    // sync to the disk per transaction is needed until the end.
    db.Exec("PRAGMA journal_mode = OFF");
    db.Exec("PRAGMA synchronous = OFF");
    db.Exec("PRAGMA locking_mode = EXCLUSIVE");
    // The rows go in key order, so few pages are hot; a small cache also keeps the sorts of the
    // per-date indexes in smaller runs, which measured faster than larger ones.
    db.Exec("PRAGMA cache_size = -16384");
    const view::Table listing = StockListingTable(*catalog, [&](const std::string& warning) {
      WriteError(console, "warning: " + OneLine(warning));
    });
    std::vector<Listed> stocks = ListedStocks(*catalog, listing, console);
    const size_t stock_count = stocks.size();
    Writer writer(db, Workers(options, catalog, env, stock_count));
    writer.Listing(listing, std::move(stocks));
    std::vector<const DatabaseTable*> chosen;
    int per_stock = 0;
    for (const DatabaseTable& def : kDatabaseTables) {
      if (std::find(wanted.begin(), wanted.end(), def.name) == wanted.end()) continue;
      chosen.push_back(&def);
      if (def.source != Source::kListing) ++per_stock;
    }
    Progress progress(console, static_cast<int>(stock_count) * per_stock);
    int done = 0;
    for (const DatabaseTable* def : chosen) writer.Write(*def, progress, done);
    progress.Finish();
    std::string error;
    if (!db.Close(error)) throw std::runtime_error("SQLite: " + error);
    // The whole file on the disk before it gets the name (--no-sync: as soon as it is written).
    if (options.sync && !SyncFile(temp, error)) throw std::runtime_error(error);
    std::error_code ec;
    std::filesystem::rename(platform::PathFromUtf8(temp), final_path, ec);
    if (ec) {
      remove_temp();
      WriteError(console,
                 "cannot rename " + OneLine(temp) + " to " + OneLine(path) + ": " + ec.message());
      return kExitFailure;
    }
    if (!options.quiet) {
      console.Err("written: " + platform::IntText(static_cast<int64_t>(chosen.size())) +
                  " tables, " + platform::IntText(static_cast<int64_t>(stock_count)) + " stocks, " +
                  platform::IntText(writer.rows()) + " rows into " + OneLine(path) +
                  ", failed: " + platform::IntText(writer.failed()) + " (" +
                  SecondsText(std::chrono::steady_clock::now() - start) + " s)\n");
    }
    return writer.failed() > 0 ? kExitFailure : kExitOk;
  } catch (const std::exception& e) {
    std::string ignored;
    db.Close(ignored);
    remove_temp();
    WriteError(console, OneLine(e.what()));
    return kExitFailure;
  }
}

#endif

}  // namespace vavazav::tools
