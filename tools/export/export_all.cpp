#include "tools/export/export_all.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/date_time_texts.h"
#include "platform/errors.h"
#include "platform/keep_at_exit.h"
#include "platform/text.h"
#include "tools/export/change_detection.h"
#include "tools/export/data_layout.h"
#include "tools/export/naming.h"
#include "tools/export/output_file.h"
#include "tools/export/progress.h"
#include "tools/export/table_format.h"
#include "tools/export/thread_pool.h"
#include "view/column_roles.h"
#include "view/indicator_columns.h"
#include "view/presenters.h"
#include "view/request.h"
#include "view/stock_listing.h"
#include "view/unchanged_read.h"

namespace vavazav::tools {

namespace {

// --all uses at most this many threads by default: beyond it the disk is the limit, and each
// thread's catalog costs memory.
constexpr unsigned kMaxAllThreads = 8;

// The main thread names the files in batches of this many stocks, so that their write-back has
// run meanwhile and the wait for the disk comes once per batch, not once per file; the workers
// stay at most kStagedAtMost files ahead of the names (each staged file is an open file).
constexpr size_t kNamingBatch = 64;
constexpr size_t kStagedAtMost = 160;
static_assert(kStagedAtMost > kNamingBatch + kMaxAllThreads);

enum class Outcome { kWritten, kSkipped, kFailed };

// One stock of --all as the checks leave it: what to write where, or why not.
struct AllEntry {
  int32_t market = 0;
  int32_t slot = 0;
  std::string code;
  std::string key;
  std::string name;                        // the file's
  bool has_stock = false;                  // an empty slot only counts for the progress
  std::shared_ptr<data::IGuPiao> checked;  // the stock the checks saw at the slot
  bool to_write = false;
  size_t job = 0;  // with to_write: its number among the files to write
  // Filled by the thread that wrote the file (or at the checks for a skipped stock), read by the
  // main thread once the job is done.
  Outcome outcome = Outcome::kSkipped;
  std::string message;
  OutputFolder::Staged file;  // written, waiting for its name
};

// Holds the workers back while too many files wait for their names.
class StagingWindow {
 public:
  // Returns once job `job` may stage its file.
  void Enter(size_t job) {
    std::unique_lock<std::mutex> hold(lock_);
    moved_.wait(hold, [&] { return open_ || job < named_ + kStagedAtMost; });
  }
  void Named(size_t jobs) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      named_ = jobs;
    }
    moved_.notify_all();
  }
  // No more waiting: the run ends.
  void Open() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      open_ = true;
    }
    moved_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable moved_;
  size_t named_ = 0;
  bool open_ = false;
};

// Checks a stock's file name and key in slot order: the warnings of skipped stocks, and the
// names taken, are decided before any file is written.
void CheckStock(AllEntry& entry, const ExportOptions& options, data::IZongLi& catalog,
                const std::string& market_name, const std::shared_ptr<data::IGuPiao>& stock,
                UsedNames& used) {
  entry.code = stock->GetCode();
  entry.key = market_name + entry.code;
  const std::string where = "slot " + platform::IntText(entry.slot) + " of " + OneLine(market_name);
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
  entry.name = ExportFileName(entry.key, options.request, options.format);
  if (const std::string* first = used.Claim(entry.name, entry.key)) {
    entry.message = "warning: skipped " + where + ": the file name " + OneLine(entry.name) +
                    " differs only in case from the one of " + OneLine(*first);
    return;
  }
  entry.to_write = true;
}

// One worker of --all: its own catalog over the same files (the data layer is single-threaded:
// streams, index caches and series belong to one catalog), its own buffer.
class AllWorker {
 public:
  AllWorker(const ExportOptions& options, std::shared_ptr<data::IZongLi> catalog,
            const OutputFolder& folder, StagingWindow& window)
      : options_(options),
        request_(StyledRequest(options)),
        catalog_(std::move(catalog)),
        folder_(folder),
        window_(window) {}

  // Formats the entry's stock and writes its file, which the main thread names later; sets
  // outcome and message.
  void Export(AllEntry& entry) {
    entry.outcome = Outcome::kFailed;
    const std::string shown_key = OneLine(entry.key);
    // Read again while the stock list changed during the read (the writer may have given the
    // slot to another stock meanwhile); the stock is found by its key each time, at its slot of
    // the list as loaded again. A list that keeps changing fails the stock.
    std::shared_ptr<data::IGuPiao> stock;
    view::UnchangedRead how;
    how.read = [&] {
      if (stock) ReleaseSeries(*stock);
      stock.reset();
      stock = FindListedStock(*catalog_, entry.key, entry.code);
      bytes_.clear();
      if (options_.bom) bytes_.append(kUtf8Bom);
      request_.key = entry.key;
      view::Tabulate(*stock, request_, table_);
      view::AppendIndicatorColumns(table_, options_.indicators);
      AppendOutput(bytes_, table_, options_,
                   view::StyleForTable(request_.style, request_.kind, stock.get(), table_),
                   &dates_);
      return true;
    };
    how.changed = [&] { return catalog_->StockListChanged(); };
    how.wait = [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
    if (view::ReadsStockBlock(request_)) {
      how.list_loaded = [&] { return catalog_->StockListWrittenAt(); };
    }
    std::optional<std::string> change;
    try {
      change = view::ReadUnchanged(how);
    } catch (const std::exception& e) {
      entry.message = "failed: " + shown_key + ": " + OneLine(e.what());
      if (stock) ReleaseSeries(*stock);
      return;
    }
    if (change) {
      entry.message = "failed: " + shown_key + ": " + OneLine(*change);
      if (stock) ReleaseSeries(*stock);
      return;
    }
    ReleaseSeries(*stock);
    window_.Enter(entry.job);
    std::string error;
    entry.file = folder_.Stage(entry.name, bytes_, error);
    if (!entry.file) {
      entry.message = "failed: " + shown_key + ": " + OneLine(error);
      return;
    }
    entry.outcome = Outcome::kWritten;
  }

 private:
  const ExportOptions& options_;
  view::Request request_;
  std::shared_ptr<data::IZongLi> catalog_;
  const OutputFolder& folder_;
  StagingWindow& window_;
  std::string bytes_;  // reused: one stock's file at a time
  view::Table table_;
  platform::DateTimeTexts dates_;  // every stock's bars have the same days
};

// Every slot of every market in order, checked.
std::vector<AllEntry> CheckedEntries(const ExportOptions& options, data::IZongLi& catalog) {
  std::vector<AllEntry> entries;
  UsedNames used;
  view::ForEachSlot(catalog, [&](const view::StockSlot& s) {
    AllEntry& entry = entries.emplace_back();
    entry.market = s.market_index;
    entry.slot = s.slot;
    if (s.stock) {
      entry.has_stock = true;
      entry.checked = s.stock;
      CheckStock(entry, options, catalog, s.market, s.stock, used);
    }
  });
  return entries;
}

// Whether the checks saw one stock list: a list loaded again while they ran (finding a stock by
// its key loads a changed list again) may have shifted the slots under them.
bool ListStayed(const std::vector<AllEntry>& entries, data::IZongLi& catalog) {
  if (catalog.StockListChanged()) return false;
  for (const AllEntry& entry : entries) {
    if (!entry.has_stock) continue;
    const std::shared_ptr<data::IShiChang> market = catalog.GetMarket(entry.market);
    if (!market || market->GetStock(entry.slot) != entry.checked) return false;
  }
  return true;
}

}  // namespace

AllSummary ExportAll(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
                     const OutputFolder& folder, Console& console,
                     const platform::Environment* env) {
  std::vector<AllEntry> entries;
  for (int attempt = 1;; ++attempt) {
    try {
      entries = CheckedEntries(options, *catalog);
      if (ListStayed(entries, *catalog)) break;
    } catch (const platform::DataChangedError&) {
    }
    if (attempt == kChangeAttempts) {
      WriteError(console, std::string(platform::DataChangedError::kText) +
                              ": the stock list kept changing while its stocks were checked");
      AllSummary summary;
      summary.failed = 1;
      return summary;
    }
    console.Wait(kChangePause);
  }
  std::vector<AllEntry*> jobs;
  for (AllEntry& entry : entries) {
    if (!entry.to_write) continue;
    entry.job = jobs.size();
    jobs.push_back(&entry);
  }

  // The first worker uses the checked catalog; the others load their own, here, before any
  // thread starts (the environment's registry and file system are then used by this thread
  // only). Discovery's messages were shown for the first one.
  StagingWindow window;
  std::vector<std::unique_ptr<AllWorker>> workers;
  const int wanted = env != nullptr ? ThreadCount(options.threads, jobs.size(), kMaxAllThreads) : 1;
  for (std::shared_ptr<data::IZongLi>& own : WorkerCatalogs(catalog, env, wanted)) {
    workers.push_back(std::make_unique<AllWorker>(options, std::move(own), folder, window));
  }

  OrderedJobs pool(jobs.size(), workers.size(),
                   [&](size_t worker, size_t job) { workers[worker]->Export(*jobs[job]); });
  // However this function ends, no worker keeps waiting for names (before the pool's join).
  struct Opener {
    StagingWindow& window;
    ~Opener() { window.Open(); }
  } opener{window};

  // Messages, counts and progress in slot order, as stocks finish and their files get their
  // names: the same lines in the same order whatever the threads do.
  AllSummary summary;
  Progress progress(console, static_cast<int>(entries.size()));
  int done = 0;
  size_t named = 0;
  std::vector<AllEntry*> unnamed;  // in slot order
  std::vector<OutputFolder::Naming> batch;
  // A damaged list may skip thousands of slots: as the listing, the first ones are told, then
  // the count of the rest.
  int32_t skipped_told = 0;
  auto report = [&](AllEntry& entry) {
    if (entry.has_stock) {
      const bool told = entry.outcome != Outcome::kSkipped || ++skipped_told <= kListingWarnings;
      if (!entry.message.empty() && told) {
        progress.Say(std::string(kProgramName) + ": " + entry.message);
      }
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
  };
  auto name_and_report = [&] {
    batch.clear();
    for (AllEntry* entry : unnamed) {
      if (!entry->file) continue;
      OutputFolder::Naming& n = batch.emplace_back();
      n.file = &entry->file;
      n.name = &entry->name;
    }
    folder.NameAll(batch);
    size_t b = 0;
    for (AllEntry* entry : unnamed) {
      if (b < batch.size() && batch[b].file == &entry->file) {
        const OutputFolder::Naming& n = batch[b++];
        if (!n.named) {
          entry->outcome = Outcome::kFailed;
          entry->message = "failed: " + OneLine(entry->key) + ": " + OneLine(n.error);
        }
      }
      if (entry->to_write) window.Named(++named);
      report(*entry);
    }
    unnamed.clear();
  };
  for (AllEntry& entry : entries) {
    if (entry.to_write) pool.WaitFor(entry.job);
    unnamed.push_back(&entry);
    if (unnamed.size() >= kNamingBatch) name_and_report();
  }
  name_and_report();
  if (skipped_told > kListingWarnings) {
    progress.Say(std::string(kProgramName) + ": warning: " +
                 platform::IntText(skipped_told - kListingWarnings) + " more slots skipped");
  }
  pool.Join();
  std::string error;
  if (!folder.Finish(error)) {
    progress.Say("failed: " + OneLine(error));
    ++summary.failed;
  }
  progress.Finish();
  if (!options.quiet) {
    console.Err("written: " + platform::IntText(summary.written) +
                ", skipped: " + platform::IntText(summary.skipped) +
                ", failed: " + platform::IntText(summary.failed) + " (" +
                SecondsText(progress.Elapsed()) + " s)\n");
  }
  // The workers' catalogs go with the workers, at the end of the program when it skips that.
  for (size_t w = 1; w < workers.size(); ++w) platform::KeepAtExit(std::move(workers[w]));
  return summary;
}

}  // namespace vavazav::tools
