#include "tools/export/exporter.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "data/catalog/shi_chang.h"
#include "data/catalog/stock_info.h"
#include "data/catalog/zong_li.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/keep_at_exit.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/utf8_path.h"
#include "tools/export/direct_export.h"
#include "tools/export/output_file.h"
#include "view/live_watch.h"
#include "view/presenters.h"
#include "view/request.h"

#ifdef __linux__
#include <sched.h>
#endif

#ifndef VAVAZAV_VERSION
#define VAVAZAV_VERSION "unknown"
#endif

namespace vavazav::tools {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kProgramName = "vavazav-export";

using view::Kind;

struct KindName {
  std::string_view name;
  Kind kind;
  std::string_view help;
};
constexpr std::array<KindName, 7> kKinds = {{
    {"quote", Kind::kQuote, "the latest quote (最新行情); --watch SECONDS"},
    {"ticks", Kind::kTicks, "the ticks of the day (分笔); --watch SECONDS"},
    {"day", Kind::kDay,
     "daily bars (日线); --count N days or --period week|month|quarter|year, --adjust[=backward]"},
    {"minute", Kind::kMinute, "minute bars (分钟); --count N minutes, --adjust[=backward]"},
    {"finance", Kind::kFinance, "the financial data (财务)"},
    {"exrights", Kind::kExRights, "the ex-rights records (除权)"},
    {"dividends", Kind::kDividends, "dividends, bonus and rights issues per 10 shares (分红送配)"},
}};
constexpr std::string_view kKindNames =
    "quote, ticks, day, minute, finance, exrights, dividends, stocks";
constexpr std::string_view kStocksHelp = "every market's stocks: market,slot,code,name (no KEY)";

// --all uses at most this many threads by default: beyond it the disk is the limit, and each
// thread's catalog costs memory.
constexpr unsigned kMaxAllThreads = 8;

// How often the progress line of --all is redrawn.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Texts from files and the registry can be that long (an InstPath of megabytes): a message keeps
// this many bytes of its start and of its end (the system's reason comes last) around a "…".
constexpr size_t kShownHead = 320;
constexpr size_t kShownTail = 160;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string Cut(std::string_view text) {
  if (text.size() <= kShownHead + kShownTail + kEllipsis.size()) return std::string(text);
  size_t head = kShownHead;
  while (head > 0 && IsUtf8Continuation(static_cast<unsigned char>(text[head]))) --head;
  size_t tail = text.size() - kShownTail;
  while (tail < text.size() && IsUtf8Continuation(static_cast<unsigned char>(text[tail]))) ++tail;
  std::string cut(text.substr(0, head));
  cut += kEllipsis;
  cut += text.substr(tail);
  return cut;
}

// Bytes that could move the terminal's cursor or start a control sequence are escaped: C0
// controls and DEL as \xNN, C1 controls (U+0080 to U+009F, two bytes in UTF-8) as \u00NN.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      const auto code = static_cast<unsigned char>(text[++i]);
      shown += "\\u00";
      shown += kHex[code >> 4];
      shown += kHex[code & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// A text from files, the registry or the system on one short, harmless stderr line.
std::string OneLine(std::string_view text) {
  std::string line = Cut(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return Printable(line);
}

// Tenths of a second, without the C library's locale-dependent number formatting.
std::string SecondsText(Clock::duration span) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(span).count() / 100;
  return platform::IntText(tenths / 10) + "." + platform::IntText(tenths % 10);
}

// Discovery's modal messages, one per line on the console; counting them tells whether the
// discovery in the catalog's constructor failed (it shows a message exactly when Load fails).
class ConsoleMessageSink : public platform::MessageSink {
 public:
  explicit ConsoleMessageSink(Console& console) : console_(console) {}
  void ShowMessage(const std::string& text) override {
    console_.Err(OneLine(text) + "\n");
    ++shown_;
  }
  int shown() const { return shown_; }

 private:
  Console& console_;
  int shown_ = 0;
};

// The combinations the contract rules out; the text is the usage error.
std::optional<std::string> CheckOptions(const ExportOptions& o) {
  const view::Request& r = o.request;
  if (o.all) {
    if (o.stocks || !view::IsBarKind(r.kind))
      return "--all works with the kinds day and minute only";
    if (o.out_dir.empty()) return "--all needs --out DIR";
    if (!r.key.empty()) return "--all exports every stock and takes no KEY";
  } else {
    if (!o.out_dir.empty()) return "--out is used with --all only";
    if (o.stocks) {
      if (!r.key.empty()) return "stocks lists every stock and takes no KEY";
    } else if (r.key.empty()) {
      return "KEY is required (a market and a code, for example SZ000001)";
    }
  }
  // The stock hands out no daily series for a count below 1; the caller must ask for at least
  // one day. (Minute counts below 1 select the 5-minute series, as in the viewer.)
  if (!o.stocks && r.kind == Kind::kDay && r.count < 1) {
    return "day needs a --count of at least 1";
  }
  const bool bars = !o.stocks && view::IsBarKind(r.kind);
  if (r.period) {
    if (o.stocks || r.kind != Kind::kDay) return "--period works with the kind day only";
    if (r.count != 1) return "--period groups daily bars by the calendar and takes no --count";
  }
  // A plain --adjust beside other kinds has always been ignored; a direction asks for bars.
  if (r.direction == data::AdjustMode::kBackward && !bars) {
    return "--adjust=backward works with the kinds day and minute only";
  }
  if (o.watch_seconds != 0) {
    if (o.all) return "--watch works with a single stock, not with --all";
    if (o.stocks || (r.kind != Kind::kQuote && r.kind != Kind::kTicks)) {
      return "--watch works with the kinds quote and ticks only";
    }
    if (o.watch_seconds < 1) return "--watch needs a number of seconds of at least 1";
  }
  return std::nullopt;
}

std::optional<data::CalendarPeriod> PeriodFromName(std::string_view name) {
  if (name == "week") return data::CalendarPeriod::kWeek;
  if (name == "month") return data::CalendarPeriod::kMonth;
  if (name == "quarter") return data::CalendarPeriod::kQuarter;
  if (name == "year") return data::CalendarPeriod::kYear;
  return std::nullopt;
}

std::string KindsHelp() {
  std::string text = "Kinds:\n";
  const auto line = [&text](std::string_view name, std::string_view help) {
    text += "  ";
    text += name;
    text.append(10 - name.size(), ' ');
    text += help;
    text += '\n';
  };
  for (const KindName& k : kKinds) line(k.name, k.help);
  line(kStocksName, kStocksHelp);
  return text;
}

constexpr std::string_view kExamples =
    "Examples:\n"
    "  vavazav-export day SZ000001\n"
    "  vavazav-export --count 5 minute sh600000 > sh600000-5min.csv\n"
    "  vavazav-export --adjust --format tsv day SZ000001\n"
    "  vavazav-export --adjust=backward --period week day SZ000001\n"
    "  vavazav-export --count 15 minute SZ000001\n"
    "  vavazav-export --watch 3 ticks SZ000001\n"
    "  vavazav-export --registry ~/.wine/system.reg stocks\n"
    "  vavazav-export --system-formats --bom quote SZ000001 > quote.csv\n"
    "  vavazav-export --all --out exported day\n"
    "\n"
    "Exit status: 0 success, 1 the key names no stock, 2 usage error, 3 the data could not be\n"
    "read (installation not found, a missing or damaged file).\n";

void WriteUsageError(Console& console, std::string_view message) {
  console.Err(std::string(kProgramName) + ": " + std::string(message) +
              "\nRun with --help for more information.\n");
}

// The progress line of --all, drawn in place on a terminal only.
class Progress {
 public:
  Progress(Console& console, int total)
      : console_(console), enabled_(console.ErrIsTerminal()), total_(total), start_(Clock::now()) {}

  void Update(int done) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (done < total_ && drawn_ && now - last_ < kProgressInterval) return;
    last_ = now;
    drawn_ = true;
    console_.Err("\r" + platform::IntText(done) + "/" + platform::IntText(total_) + " stocks, " +
                 SecondsText(now - start_) + " s");
  }
  // Before any other stderr line: the line under the cursor is cleared first.
  void Say(const std::string& line) {
    console_.Err((drawn_ ? "\r\x1b[K" : "") + line + "\n");
    drawn_ = false;
  }
  void Finish() {
    if (drawn_) console_.Err("\n");
    drawn_ = false;
  }
  Clock::duration Elapsed() const { return Clock::now() - start_; }

 private:
  Console& console_;
  bool enabled_;
  int total_;
  Clock::time_point start_;
  Clock::time_point last_{};
  bool drawn_ = false;
};

}  // namespace

std::optional<Kind> KindFromName(std::string_view name) {
  for (const KindName& k : kKinds) {
    if (k.name == name) return k.kind;
  }
  return std::nullopt;
}

bool IsSafeFileStem(std::string_view text) {
  if (text.empty() || text.front() == '.') return false;
  for (char c : text) {
    const bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '.' || c == '_' || c == '-';
    if (!safe) return false;
  }
  return true;
}

platform::Environment EnvironmentForOptions(const ExportOptions& options) {
  platform::Environment env;
  if (options.registry_file) {
    env.registry = platform::LoadRegistryFile(*options.registry_file);
    // A Wine prefix's system.reg (or a prefix copied to the machine): C:\ is the prefix's drive;
    // any other file's paths are the machine's own, on every platform.
    env.files =
        platform::MakeNativeFileSystem(platform::WinePrefixOfRegistryFile(*options.registry_file));
  } else {
    env.registry = platform::MakeNativeRegistry();
    env.files = platform::MakeNativeFileSystem();
  }
  return env;
}

namespace {

enum class Outcome { kWritten, kSkipped, kFailed };

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The file names --all has used, as a case-insensitive file system compares them: SZabc.csv and
// SZABC.csv would be one file there, and the second stock would replace the first.
class UsedNames {
 public:
  // The key that already took `name` (folded), or nullptr after recording `key` for it.
  const std::string* Claim(const std::string& name, const std::string& key) {
    std::string folded = name;
    for (char& c : folded) c = FoldAscii(c);
    auto [it, fresh] = keys_.emplace(std::move(folded), key);
    return fresh ? nullptr : &it->second;
  }

 private:
  std::map<std::string, std::string> keys_;
};

// One stock of --all as the checks leave it: what to write where, or why not.
struct AllEntry {
  int32_t market = 0;
  int32_t slot = 0;
  std::string code;
  std::string key;
  std::string name;  // the file's
  bool has_stock = false;  // an empty slot only counts for the progress
  bool to_write = false;
  // Filled by the thread that wrote the file (or at the checks for a skipped stock), read by the
  // main thread once `done` is set under the lock.
  Outcome outcome = Outcome::kSkipped;
  std::string message;
  bool done = false;
};

// Checks a stock's file name and key in slot order: the warnings of skipped stocks, and the
// names taken, are decided before any file is written.
void CheckStock(AllEntry& entry, const ExportOptions& options, data::IZongLi& catalog,
                const std::string& market_name, const std::shared_ptr<data::IGuPiao>& stock,
                UsedNames& used) {
  entry.code = stock->GetCode();
  entry.key = market_name + entry.code;
  const std::string where =
      "slot " + platform::IntText(entry.slot) + " of " + OneLine(market_name);
  entry.done = true;
  entry.outcome = Outcome::kSkipped;
  if (!IsSafeFileStem(entry.code) || !IsSafeFileStem(entry.key)) {
    entry.message = "warning: skipped " + where + ": code \"" + OneLine(entry.code) +
                    "\" is not safe in a file name";
    return;
  }
  // The presenters find stocks by key; a second stock with the same code (or a market the key
  // cannot name) would export another stock's data under this name.
  const std::shared_ptr<data::IGuPiao> found = catalog.FindStock(entry.key);
  if (found != stock) {
    entry.message = "warning: skipped " + where + ": the key " + OneLine(entry.key) +
                    (found ? " finds another stock (duplicate code)" : " finds no stock");
    return;
  }
  entry.name = entry.key + (options.format == OutputFormat::kCsv ? ".csv" : ".tsv");
  if (const std::string* first = used.Claim(entry.name, entry.key)) {
    entry.message = "warning: skipped " + where + ": the file name " + OneLine(entry.name) +
                    " differs only in case from the one of " + OneLine(*first);
    return;
  }
  entry.done = false;
  entry.to_write = true;
}

// The stock's file is done: its bars and ticks need not stay in memory while the other stocks
// are written (a whole market's would take gigabytes). A failure to make the fresh readers only
// keeps the loaded ones.
void ReleaseSeries(data::IGuPiao& stock) {
  try {
    stock.ReleaseSeries();
  } catch (const std::exception&) {
  }
}

// What a market's stock list followed when it was loaded: stkInfo60.dat's length (the record
// base comes from it) and its stamp. A file the other application is rewriting changes both.
struct InfoState {
  int64_t size = -1;
  int32_t stamp = 0;
  bool operator==(const InfoState&) const = default;
};

std::vector<InfoState> InfoStates(data::IZongLi& catalog) {
  std::vector<InfoState> states;
  for (int32_t m = 0; m < catalog.GetMarketCount(); ++m) {
    InfoState state;
    const std::shared_ptr<data::IShiChang> market = catalog.GetMarket(m);
    const std::shared_ptr<data::IBaseZiLiao> context = market ? market->GetContext() : nullptr;
    const std::shared_ptr<data::IFiles> files = context ? context->GetFiles() : nullptr;
    if (platform::FileStream* info = files ? files->GetInfoStream() : nullptr) {
      state.size = info->Size();
      uint8_t stamp[4] = {};
      info->Seek(data::catalog::kInfoStampOffset);
      if (info->Read(stamp, sizeof stamp) == sizeof stamp) state.stamp = platform::LoadI32(stamp);
    }
    states.push_back(state);
  }
  return states;
}

// The stamps the markets read at their load, against what the files hold now.
bool StampsMoved(data::IZongLi& catalog, const std::vector<InfoState>& now) {
  for (int32_t m = 0; m < catalog.GetMarketCount() && m < static_cast<int32_t>(now.size()); ++m) {
    auto* market = dynamic_cast<data::catalog::TShiChang*>(catalog.GetMarket(m).get());
    if (market != nullptr && now[static_cast<size_t>(m)].size >= 0 &&
        market->info_stamp() != now[static_cast<size_t>(m)].stamp) {
      return true;
    }
  }
  return false;
}

// The producer writes whole slots: any other length is a file caught in the middle of a write.
bool AnyPartLength(const std::vector<InfoState>& states) {
  for (const InfoState& s : states) {
    constexpr int64_t kSlot = data::catalog::kStockBlockSize + data::catalog::kStockRecordSize;
    if (s.size >= 0 && (s.size < data::catalog::kInfoHeaderSize ||
                        (s.size - data::catalog::kInfoHeaderSize) % kSlot != 0)) {
      return true;
    }
  }
  return false;
}

// --watch: the grid again, whole and header first, each time the stock's data changed. A read
// that fails (a file caught in the middle of a write) is reported and tested again next time.
void Watch(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
           Console& console) {
  view::LiveWatch watch(catalog);
  watch.Watch(options.request);
  for (int32_t checks = 0; options.watch_limit < 0 || checks < options.watch_limit; ++checks) {
    console.Wait(std::chrono::seconds(options.watch_seconds));
    try {
      if (!watch.Changed()) continue;
      view::StringGrid grid;
      const std::string label = view::Present(options.request, catalog, grid);
      std::string out;
      AppendGrid(out, grid, options.format);
      console.Err("label: " + OneLine(label) + "\n");
      console.Out(out);
    } catch (const std::exception& e) {
      console.Err(OneLine(e.what()) + "\n");
    }
  }
}

}  // namespace

namespace {

// One worker of --all: its own catalog over the same files (the data layer is single-threaded:
// streams, index caches and series belong to one catalog), its own buffer.
class AllWorker {
 public:
  AllWorker(const ExportOptions& options, std::shared_ptr<data::IZongLi> catalog)
      : options_(options), catalog_(std::move(catalog)) {}

  // Formats the entry's stock and writes its file; sets outcome and message.
  void Export(AllEntry& entry) {
    entry.outcome = Outcome::kFailed;
    const std::string shown_key = OneLine(entry.key);
    const std::shared_ptr<data::IShiChang> market = catalog_->GetMarket(entry.market);
    const std::shared_ptr<data::IGuPiao> stock = market ? market->GetStock(entry.slot) : nullptr;
    // A worker's own catalog was loaded after the one the checks used: a stock list rewritten
    // in between may hold another stock at the slot.
    if (!stock || stock->GetCode() != entry.code ||
        market->GetName() + entry.code != entry.key) {
      entry.message = "failed: " + shown_key +
                      ": data changed while reading: the stock list changed during the export";
      return;
    }
    try {
      bytes_.clear();
      if (options_.bom) bytes_.append(kUtf8Bom);
      view::Request request = options_.request;
      request.key = entry.key;
      if (WritesDirectly(request)) {
        AppendDirectly(bytes_, *stock, request, options_.format);
      } else {
        view::StringGrid grid;
        view::Present(request, catalog_, grid);
        AppendGrid(bytes_, grid, options_.format);
      }
    } catch (const std::exception& e) {
      entry.message = "failed: " + shown_key + ": " + OneLine(e.what());
      ReleaseSeries(*stock);
      return;
    }
    ReleaseSeries(*stock);
    std::string error;
    if (!WriteFileAtomically(options_.out_dir, entry.name, bytes_, error)) {
      entry.message = "failed: " + shown_key + ": " + OneLine(error);
      return;
    }
    entry.outcome = Outcome::kWritten;
  }

 private:
  const ExportOptions& options_;
  std::shared_ptr<data::IZongLi> catalog_;
  std::string bytes_;  // reused: one stock's file at a time
};

// The cores this process may run on (taskset and containers limit them on Linux).
unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  }
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);
}

int WorkerCount(const ExportOptions& options, size_t jobs) {
  int wanted = options.threads;
  if (wanted <= 0) wanted = static_cast<int>(std::min(UsableCores(), kMaxAllThreads));
  return static_cast<int>(std::clamp<size_t>(static_cast<size_t>(std::max(wanted, 1)), 1,
                                             std::max<size_t>(jobs, 1)));
}

}  // namespace

void Console::Wait(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

AllSummary ExportAll(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
                     Console& console, const platform::Environment* env) {
  std::vector<AllEntry> entries;
  {
    UsedNames used;
    for (int32_t m = 0; m < catalog->GetMarketCount(); ++m) {
      const std::shared_ptr<data::IShiChang> market = catalog->GetMarket(m);
      if (!market) continue;
      const std::string market_name = market->GetName();
      const int32_t stocks = market->GetStockCount();
      for (int32_t slot = 0; slot < stocks; ++slot) {
        AllEntry& entry = entries.emplace_back();
        entry.market = m;
        entry.slot = slot;
        if (std::shared_ptr<data::IGuPiao> stock = market->GetStock(slot)) {
          entry.has_stock = true;
          CheckStock(entry, options, *catalog, market_name, stock, used);
        } else {
          entry.done = true;
        }
      }
    }
  }
  std::vector<AllEntry*> jobs;
  for (AllEntry& entry : entries) {
    if (entry.to_write) jobs.push_back(&entry);
  }

  // The first worker uses the checked catalog; the others load their own, here, before any
  // thread starts (the environment's registry and file system are then used by this thread
  // only). Discovery's messages were shown for the first one.
  std::vector<std::unique_ptr<AllWorker>> workers;
  workers.push_back(std::make_unique<AllWorker>(options, catalog));
  const int wanted = env != nullptr ? WorkerCount(options, jobs.size()) : 1;
  for (int w = 1; w < wanted; ++w) {
    platform::Environment quiet = *env;
    quiet.messages = nullptr;
    try {
      auto own = std::make_shared<data::catalog::TZongLi>(std::move(quiet));
      if (own->GetMarketCount() != catalog->GetMarketCount()) break;
      workers.push_back(std::make_unique<AllWorker>(options, std::move(own)));
    } catch (const std::exception&) {
      break;  // fewer workers; the checked catalog still exports every stock
    }
  }

  std::mutex lock;
  std::condition_variable finished;
  std::atomic<size_t> next_job{0};
  std::vector<std::thread> threads;
  // However this function ends, no thread outlives what it works on: the jobs left are dropped.
  struct Joiner {
    std::atomic<size_t>& next;
    size_t end;
    std::vector<std::thread>& threads;
    ~Joiner() {
      next.store(end);
      for (std::thread& t : threads) {
        if (t.joinable()) t.join();
      }
    }
  } joiner{next_job, jobs.size(), threads};
  const bool inline_jobs = workers.size() == 1;
  if (!inline_jobs) {
    for (auto& worker : workers) {
      threads.emplace_back([&, w = worker.get()] {
        for (size_t j; (j = next_job.fetch_add(1)) < jobs.size();) {
          AllEntry& entry = *jobs[j];
          w->Export(entry);
          {
            const std::lock_guard<std::mutex> hold(lock);
            entry.done = true;
          }
          finished.notify_one();
        }
      });
    }
  }

  // Messages, counts and progress in slot order, as stocks finish: the same lines in the same
  // order whatever the threads do.
  AllSummary summary;
  Progress progress(console, static_cast<int>(entries.size()));
  int done = 0;
  for (AllEntry& entry : entries) {
    if (inline_jobs && entry.to_write) {
      workers.front()->Export(entry);
    } else if (entry.to_write) {
      std::unique_lock<std::mutex> hold(lock);
      finished.wait(hold, [&entry] { return entry.done; });
    }
    if (entry.has_stock) {
      if (!entry.message.empty()) progress.Say(entry.message);
      switch (entry.outcome) {
        case Outcome::kWritten:
          ++summary.written;
          break;
        case Outcome::kSkipped:
          ++summary.skipped;
          break;
        case Outcome::kFailed:
          ++summary.failed;
          break;
      }
    }
    progress.Update(++done);
  }
  for (std::thread& t : threads) t.join();
  progress.Finish();
  console.Err("written: " + platform::IntText(summary.written) +
              ", skipped: " + platform::IntText(summary.skipped) + ", failed: " +
              platform::IntText(summary.failed) + " (" + SecondsText(progress.Elapsed()) + " s)\n");
  // The workers' catalogs go with the workers, at the end of the program when it skips that.
  for (size_t w = 1; w < workers.size(); ++w) platform::KeepAtExit(std::move(workers[w]));
  return summary;
}

int RunExport(const ExportOptions& options, platform::Environment env, Console& console) {
  if (auto problem = CheckOptions(options)) {
    WriteUsageError(console, *problem);
    return kExitUsage;
  }
  platform::SetFormats(options.system_formats ? platform::SystemFormats() : platform::IsoFormats());
  platform::SetNumberStyle(options.numbers);
  auto sink = std::make_shared<ConsoleMessageSink>(console);
  env.messages = sink;
  try {
    if (options.all) {
      // Before the catalog is built: a folder we cannot make is not worth loading for.
      std::error_code ec;
      const fs::path out_dir = platform::PathFromUtf8(options.out_dir);
      fs::create_directories(out_dir, ec);
      if (ec || !fs::is_directory(out_dir)) {
        console.Err("cannot create folder " + OneLine(options.out_dir) + ": " +
                    (ec ? ec.message() : std::string("not a folder")) + "\n");
        return kExitFailure;
      }
    }
    // However the run ends, the catalog goes as KeepAtExit says (with the process, in programs).
    struct Owner {
      std::shared_ptr<data::IZongLi> catalog;
      ~Owner() { platform::KeepAtExit(std::move(catalog)); }
    } owner{std::make_shared<data::catalog::TZongLi>(env)};
    std::shared_ptr<data::IZongLi>& catalog = owner.catalog;
    if (sink->shown() > 0 && catalog->GetMarketCount() == 0) return kExitFailure;
    std::vector<InfoState> loaded = InfoStates(*catalog);

    std::string out;
    if (options.bom) out.append(kUtf8Bom);
    if (options.stocks) {
      AppendStocksListing(out, *catalog, options.format, [&](const std::string& warning) {
        console.Err("warning: " + OneLine(warning) + "\n");
      });
      console.Out(out);
      return kExitOk;
    }
    if (options.all) {
      return ExportAll(options, catalog, console, &env).failed > 0 ? kExitFailure : kExitOk;
    }
    // The presenters answer a label for an unknown key; a script needs the exit status. A stock
    // list loaded from a stkInfo60.dat in the middle of a rewrite can miss a stock that exists:
    // then the list is loaded once more, and a file still changing is told apart from a key that
    // names no stock.
    std::shared_ptr<data::IGuPiao> stock = catalog->FindStock(options.request.key);
    if (!stock) {
      std::vector<InfoState> now = InfoStates(*catalog);
      if (now != loaded || StampsMoved(*catalog, now) || AnyPartLength(now)) {
        catalog = std::make_shared<data::catalog::TZongLi>(env);
        loaded = InfoStates(*catalog);
        stock = catalog->FindStock(options.request.key);
        if (!stock) {
          const std::vector<InfoState> after = InfoStates(*catalog);
          if (after != loaded || StampsMoved(*catalog, after)) {
            console.Err("data changed while reading: stkInfo60.dat kept changing while " +
                        OneLine(options.request.key) + " was looked for\n");
            return kExitFailure;
          }
        }
      }
    }
    if (!stock) {
      console.Err("no stock: " + OneLine(options.request.key) + "\n");
      return kExitNoStock;
    }
    std::string label;
    if (WritesDirectly(options.request)) {
      label = AppendDirectly(out, *stock, options.request, options.format);
    } else {
      view::StringGrid grid;
      label = view::Present(options.request, catalog, grid);
      AppendGrid(out, grid, options.format);
    }
    console.Err("label: " + OneLine(label) + "\n");
    console.Out(out);
    if (options.watch_seconds > 0) Watch(options, catalog, console);
    return kExitOk;
  } catch (const std::exception& e) {
    console.Err(OneLine(e.what()) + "\n");
    return kExitFailure;
  }
}

int ExporterMain(int argc, const char* const* argv, Console& console) {
  CLI::App app("Prints what the vavazav viewer shows for a stock, as csv or tsv.",
               std::string(kProgramName));
  app.footer(KindsHelp() + "\n" + std::string(kExamples));
  app.set_version_flag("--version", std::string(kProgramName) + " " + VAVAZAV_VERSION);

  ExportOptions options;
  std::string kind_text;
  std::string count_text = "1";
  std::string format_text = "csv";
  std::string registry_file;
  app.add_option("--registry", registry_file,
                 "a registry in .reg text form (a Wine prefix's system.reg or a regedit export); "
                 "C:\\ maps through its folder when that holds dosdevices/ or drive_c/")
      ->type_name("FILE");
  app.add_option("--format", format_text, "csv (RFC 4180, CRLF) or tsv (tabs, LF)")
      ->type_name("csv|tsv");
  app.add_flag("--system-formats", options.system_formats,
               "the system's date, time and decimal formats instead of ISO");
  std::string numbers_text = "short";
  app.add_option("--numbers", numbers_text,
                 "short (default): the fewest digits that read back as the stored value, 6.98; "
                 "exact: the stored value widened, 15 digits, 6.98000001907349")
      ->type_name("short|exact");
  app.add_option("--count", count_text, "the period count of day and minute (default 1)")
      ->type_name("N");
  // A flag that may carry a direction: --adjust alone is forward, as it always was, and a value
  // comes only with "=", so "--adjust day KEY" still reads day as the kind.
  std::string adjust_text;
  app.add_flag("--adjust", adjust_text,
               "adjust bar prices for ex-rights events (除权): --adjust or --adjust=forward "
               "(前复权, earlier prices brought to today's level), --adjust=backward (后复权, "
               "later prices brought to the level before the events)")
      ->type_name("[=forward|backward]");
  std::string period_text;
  app.add_option("--period", period_text,
                 "day: bars of a calendar week (ISO, Monday to Sunday), month, quarter or year")
      ->type_name("week|month|quarter|year");
  app.add_option("--watch", options.watch_seconds,
                 "quote and ticks: print the grid, then every SECONDS print it again whenever "
                 "the stock's data changed, until interrupted")
      ->type_name("SECONDS");
  // For tests: a bounded watch.
  app.add_option("--watch-limit", options.watch_limit)->group("");
  app.add_flag("--bom", options.bom, "start the output with a UTF-8 byte order mark");
  app.add_flag("--all", options.all, "day or minute of every stock, one file each, into --out");
  app.add_option("--out", options.out_dir, "the folder for --all (created when missing)")
      ->type_name("DIR");
  app.add_option("KIND", kind_text, std::string(kKindNames))
      ->required();
  app.add_option("KEY", options.request.key, "a market and a code, for example SZ000001");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    console.Out(app.help());
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    console.Out(std::string(e.what()) + "\n");
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    WriteUsageError(console, e.what());
    return kExitUsage;
  }

  const std::optional<Kind> kind = KindFromName(kind_text);
  options.stocks = kind_text == kStocksName;
  if (!kind && !options.stocks) {
    WriteUsageError(console,
                    "unknown kind \"" + kind_text + "\" (" + std::string(kKindNames) + ")");
    return kExitUsage;
  }
  if (kind) options.request.kind = *kind;
  if (format_text == "csv") {
    options.format = OutputFormat::kCsv;
  } else if (format_text == "tsv") {
    options.format = OutputFormat::kTsv;
  } else {
    WriteUsageError(console, "--format is csv or tsv, not \"" + format_text + "\"");
    return kExitUsage;
  }
  if (const auto numbers = platform::NumberStyleFromName(numbers_text)) {
    options.numbers = *numbers;
  } else {
    WriteUsageError(console, "--numbers is short or exact, not \"" + numbers_text + "\"");
    return kExitUsage;
  }
  if (app.count("--adjust") > 0) {
    // CLI11 hands a plain flag over as "true"; the Boolean words of the earlier on/off flag
    // keep their meaning.
    constexpr std::array<std::string_view, 5> kOn = {"true", "forward", "1", "yes", "on"};
    constexpr std::array<std::string_view, 4> kOff = {"false", "0", "no", "off"};
    const auto is_one_of = [&adjust_text](const auto& words) {
      return std::find(words.begin(), words.end(), adjust_text) != words.end();
    };
    if (is_one_of(kOn)) {
      options.request.adjust = true;
      options.request.direction = data::AdjustMode::kForward;
    } else if (adjust_text == "backward") {
      options.request.adjust = true;
      options.request.direction = data::AdjustMode::kBackward;
    } else if (is_one_of(kOff)) {
      options.request.adjust = false;
    } else {
      WriteUsageError(console, "--adjust is forward or backward, not \"" + adjust_text + "\"");
      return kExitUsage;
    }
  }
  if (app.count("--watch") > 0 && options.watch_seconds < 1) {
    WriteUsageError(console, "--watch needs a number of seconds of at least 1");
    return kExitUsage;
  }
  if (app.count("--period") > 0) {
    if (const auto period = PeriodFromName(period_text)) {
      options.request.period = *period;
    } else {
      WriteUsageError(console,
                      "--period is week, month, quarter or year, not \"" + period_text + "\"");
      return kExitUsage;
    }
  }
  try {
    // The same conversion as the viewer's 多日线数 edit.
    options.request.count = platform::StrToInt(count_text);
  } catch (const platform::ConvertError& e) {
    WriteUsageError(console, std::string("--count: ") + e.what());
    return kExitUsage;
  }
  // Given means given: an empty name is a file that cannot be opened, not the platform's store.
  if (app.count("--registry") > 0) options.registry_file = registry_file;

  if (auto problem = CheckOptions(options)) {
    WriteUsageError(console, *problem);
    return kExitUsage;
  }
  platform::Environment env;
  try {
    env = EnvironmentForOptions(options);
  } catch (const std::exception& e) {
    console.Err(OneLine(e.what()) + "\n");
    return kExitFailure;
  }
  return RunExport(options, std::move(env), console);
}

}  // namespace vavazav::tools
