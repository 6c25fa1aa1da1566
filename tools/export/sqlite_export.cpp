#include "tools/export/sqlite_export.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/float_widening.h"
#include "platform/text.h"
#include "platform/utf8_path.h"
#include "tools/export/data_layout.h"
#include "tools/export/progress.h"
#include "view/columns.h"
#include "view/presenters.h"
#include "view/request.h"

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

int ExportSqlite(const ExportOptions&, const std::shared_ptr<data::IZongLi>&, Console& console) {
  WriteError(console, "this build has no SQLite: --format sqlite is not available");
  return kExitFailure;
}

#else

bool SqliteAvailable() { return true; }

namespace {

using view::ColumnType;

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

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Text(int at, std::string_view text) {
    Check(sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
  }
  void Int(int at, int64_t value) { Check(sqlite3_bind_int64(statement_, at, value)); }
  void Real(int at, double value) { Check(sqlite3_bind_double(statement_, at, value)); }
  void Run() {
    if (sqlite3_step(statement_) != SQLITE_DONE) {
      const std::string message = sqlite3_errmsg(db_);
      sqlite3_reset(statement_);
      throw std::runtime_error("SQLite: " + message);
    }
    sqlite3_reset(statement_);
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// One table's value of `column` at `row`, bound at parameter `at`: float32 as the double of its
// shortest decimal (the value the data layout's text reads back as), dates as ISO text.
void BindValue(Statement& insert, int at, const view::TableColumn& column, size_t row) {
  switch (column.type) {
    case ColumnType::kInt:
    case ColumnType::kBool:
      insert.Int(at, column.ints[row]);
      return;
    case ColumnType::kFloat32:
      insert.Real(at, platform::WidenShortest(column.floats[row]));
      return;
    case ColumnType::kDouble:
      insert.Real(at, column.doubles[row]);
      return;
    case ColumnType::kDate:
    case ColumnType::kDateTime: {
      char text[32];
      insert.Text(at, std::string_view(text, WriteIsoDateTime(text, column.ints[row]) - text));
      return;
    }
    case ColumnType::kText:
      insert.Text(at, column.texts[row]);
      return;
  }
}

// The stocks the tables hold: every listed stock its key finds, in (market, code) order, so the
// rows go into the tables' key order.
struct Listed {
  std::string market, code, key;
  int32_t market_index = 0;
  int32_t slot = 0;
};

class Writer {
 public:
  Writer(Database& db, const std::shared_ptr<data::IZongLi>& catalog)
      : db_(db), catalog_(catalog) {}

  void Listing(const view::Table& listing, std::vector<Listed> stocks) {
    listing_ = &listing;
    stocks_ = std::move(stocks);
  }

  // One table in one transaction; the failed stocks are counted and reported.
  void Write(const DatabaseTable& def, Progress& progress, int& done) {
    const view::Table shape = def.source == Source::kListing ? *listing_ : ShapeOf(def);
    const KeyColumns keys = KeysOf(def);
    std::string columns;
    std::string names;
    std::string places;
    int count = 0;
    const auto add = [&](std::string_view name, const std::string& type) {
      if (count > 0) {
        columns += ", ";
        names += ", ";
        places += ", ";
      }
      columns += Quoted(name) + " " + type;
      names += Quoted(name);
      places += "?" + std::to_string(++count);
    };
    for (const auto& [name, type] : keys.leading) add(name, type);
    for (const view::TableColumn& c : shape.columns) {
      if (c.IsData()) add(c.name, SqlType(c.type));
    }
    std::string primary;
    for (const std::string& k : keys.primary) primary += (primary.empty() ? "" : ", ") + Quoted(k);
    const std::string table = Quoted(def.name);
    db_.Exec("CREATE TABLE IF NOT EXISTS " + table + " (" + columns + ", PRIMARY KEY (" + primary +
             ")) WITHOUT ROWID");
    db_.Exec("BEGIN IMMEDIATE");
    if (!def.history) db_.Exec("DELETE FROM " + table);
    Statement insert(
        db_.get(), "INSERT OR REPLACE INTO " + table + " (" + names + ") VALUES (" + places + ")");
    if (def.source == Source::kListing) {
      InsertRows(def, insert, *listing_, nullptr);
    } else {
      view::Request request;
      request.kind = def.kind;
      request.count = def.count;
      request.style.numbers = platform::NumberStyle::kShort;
      request.style.formats = platform::IsoFormats();
      for (const Listed& s : stocks_) {
        progress.Update(++done);
        InsertStock(def, request, insert, s, progress);
      }
    }
    // The per-date index after the rows: one sort instead of an update per row.
    if (def.date_column != nullptr) {
      db_.Exec("CREATE INDEX IF NOT EXISTS " + Quoted(std::string(def.name) + "_by_date") + " ON " +
               table + " (" + Quoted(def.date_column) + ")");
    }
    db_.Exec("COMMIT");
  }

  int failed() const { return failed_; }
  int64_t rows() const { return rows_; }

 private:
  void InsertStock(const DatabaseTable& def, view::Request& request, Statement& insert,
                   const Listed& s, Progress& progress) {
    const std::shared_ptr<data::IShiChang> market = catalog_->GetMarket(s.market_index);
    const std::shared_ptr<data::IGuPiao> stock = market ? market->GetStock(s.slot) : nullptr;
    if (!stock) return;
    request.key = s.key;
    try {
      table_ = {};
      view::Tabulate(*stock, request, table_);
    } catch (const std::exception& e) {
      progress.Say(std::string(kProgramName) + ": failed: " + OneLine(s.key) + " (" +
                   std::string(def.name) + "): " + OneLine(e.what()));
      ++failed_;
      ReleaseSeries(*stock);
      return;
    }
    ReleaseSeries(*stock);
    if (!table_.shaped) return;
    InsertRows(def, insert, table_, &s);
  }

  // The rows of a filled table, after the stock's market and code (and the tick's day and
  // number, the record's number) when `s` is given.
  void InsertRows(const DatabaseTable& def, Statement& insert, const view::Table& table,
                  const Listed* s) {
    const view::TableColumn* time = table.Find("time");
    const bool ticks = def.source == Source::kTicks && time != nullptr;
    const bool numbered = def.source == Source::kExRights;
    for (int32_t r = 0; r < table.rows; ++r) {
      const auto row = static_cast<size_t>(r);
      int at = 1;
      if (s != nullptr) {
        insert.Text(at++, s->market);
        insert.Text(at++, s->code);
        if (ticks) {
          char text[32];
          const int64_t day = time->ints[row] - ((time->ints[row] % 86400) + 86400) % 86400;
          insert.Text(at++, std::string_view(text, WriteIsoDateTime(text, day) - text));
        }
        if (ticks || numbered) insert.Int(at++, r + 1);
      }
      for (const view::TableColumn& c : table.columns) {
        if (c.IsData()) BindValue(insert, at++, c, row);
      }
      insert.Run();
      ++rows_;
    }
  }

  static void ReleaseSeries(data::IGuPiao& stock) {
    try {
      stock.ReleaseSeries();
    } catch (const std::exception&) {
    }
  }

  Database& db_;
  std::shared_ptr<data::IZongLi> catalog_;
  const view::Table* listing_ = nullptr;
  std::vector<Listed> stocks_;
  view::Table table_;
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

}  // namespace

int ExportSqlite(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
                 Console& console) {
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
    db.Exec("PRAGMA cache_size = -262144");
    const view::Table listing = StockListingTable(*catalog, [&](const std::string& warning) {
      WriteError(console, "warning: " + OneLine(warning));
    });
    Writer writer(db, catalog);
    std::vector<Listed> stocks = ListedStocks(*catalog, listing, console);
    const size_t stock_count = stocks.size();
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
