#pragma once

// Writes whole installations of the other application from an in-memory description, for tests,
// benchmarks and the demo generator. Everything has sensible defaults: an InstallationSpec with
// one MarketSpec holding one StockSpec with a code is already a valid installation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vavazav::testing {

// 152-byte latest quote.
struct QuoteSpec {
  int32_t precision = 2;
  int32_t time = 0;
  float prev_close = 0, open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
  float current_volume = 0;
  std::array<float, 5> bid_price{}, bid_volume{}, ask_price{}, ask_volume{};
  int32_t trade_count = 0;
  float limit_up = 0, limit_down = 0, inside_volume = 0, outside_volume = 0;
};

// 52-byte tick record.
struct TickSpec {
  int32_t time = 0;
  float price = 0, volume = 0, amount = 0;  // volume and amount are cumulative
  uint16_t trade_count_low = 0;
  uint8_t trade_count_high = 0;
  uint8_t flags = 0;
  std::array<int16_t, 5> bid_volume{}, ask_volume{};
  std::array<int8_t, 5> bid_offset{}, ask_offset{};
};

// 32-byte day/min/min1 record.
struct BarSpec {
  int32_t time = 0;
  float open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
  std::array<uint8_t, 4> tail{};
};

// 20-byte ex-rights record.
struct ExRightsSpec {
  int32_t date = 0;
  float bonus_ratio = 0, rights_ratio = 0, rights_price = 0, dividend = 0;
};

// 204-byte finance block: three dates, then the 48 figures in file order.
struct FinanceSpec {
  int32_t update_date = 0, report_date = 0, listing_date = 0;
  std::array<float, 48> figures{};
};

// Where a stock's records go in a block-indexed file.
struct SeriesSpec {
  // Blocks are allocated by the writer when empty; otherwise these block numbers are used.
  std::vector<int16_t> blocks;
  // The counts written into the entry; by default FirstCount = record count, SecondCount = 0.
  std::optional<int16_t> first_count, second_count;
  bool has_entry = true;  // false: the stock gets no index entry in this file
};

struct StockSpec {
  std::string code;      // written padded with NUL to 10 bytes
  std::string name_gbk;  // raw CP936 bytes, padded with NUL to 20 bytes
  QuoteSpec quote;
  std::vector<ExRightsSpec> ex_rights;
  std::optional<uint8_t> ex_rights_count;  // the count byte; default ex_rights.size()
  FinanceSpec finance;
  std::vector<BarSpec> day, min1, min5;
  std::vector<TickSpec> ticks;
  SeriesSpec day_layout, min1_layout, min5_layout, tick_layout;
};

enum class ReportFile { kReport, kReportl, kBoth, kNone };

struct MarketSpec {
  std::string name = "SZ";  // registry subkey and directory name
  int32_t capacity = 1152;  // slots of stkInfo60.dat
  std::optional<int32_t> stock_count;  // header count; default stocks.size()
  int32_t info_stamp = 0;
  std::vector<StockSpec> stocks;
  // Sessions as hours*100+minutes (open, close); written as opentimeN/closetimeN/ClosetimeN.
  std::vector<std::pair<int32_t, int32_t>> sessions = {{930, 1130}, {1300, 1500}};
  bool write_registry_key = true;  // false: no Market\NAME key
  ReportFile report = ReportFile::kReport;
  int32_t report_stamp = 1, day_stamp = 1, min_stamp = 1, min1_stamp = 1;  // ChangeStamps
  std::vector<std::string> omit_files;  // file names not written (e.g. "day.dat")
  // File names as written: the other application's versions differ in case.
  std::string info_name = "stkInfo60.dat", day_name = "day.dat", min_name = "min.dat",
              min1_name = "min1.dat";
};

struct InstallationSpec {
  std::vector<MarketSpec> markets;
  bool product_key = true;  // false: no Software\vek\VELTRANO
  bool market_key = true;   // false: no Market subkey (no market keys at all)
  bool wow6432 = false;     // true: keys under Software\Wow6432Node (as a 32-bit program has them)
  // InstPath as written; empty: "C:\VELTRANO" (mapped through dosdevices/c: -> ../drive_c).
  std::optional<std::string> inst_path;
};

struct WrittenInstallation {
  std::string prefix_dir;     // the Wine prefix folder (holds system.reg)
  std::string registry_file;  // prefix_dir + "/system.reg"
  std::string inst_dir;       // POSIX path of the installation folder
  std::string market_dir(const std::string& market) const { return inst_dir + "/data/" + market; }
};

// Writes the whole installation under `prefix_dir` (created; existing files are replaced).
WrittenInstallation WriteInstallation(const InstallationSpec& spec, const std::string& prefix_dir);

// Single pieces, for tests that build or damage files themselves.
std::array<uint8_t, 152> EncodeQuote(const QuoteSpec& q);
std::array<uint8_t, 52> EncodeTick(const TickSpec& t);
std::array<uint8_t, 32> EncodeBar(const BarSpec& b);
std::array<uint8_t, 20> EncodeExRights(const ExRightsSpec& e);
std::array<uint8_t, 204> EncodeFinance(const FinanceSpec& f);

// Byte offsets of a stock's pieces in stkInfo60.dat.
int64_t InfoFileSize(int32_t capacity);         // 17574 + capacity * 2500
int64_t RecordBase(int32_t capacity);           // 17574 + capacity * 2227
int64_t QuoteOffset(int32_t capacity, int32_t slot);
int64_t ExRightsOffset(int32_t slot);           // 17574 + slot * 2227 (the count byte)
int64_t FinanceOffset(int32_t slot);            // 19498 + slot * 2227

// In-place edits that the other application would make while we read.
void PatchFile(const std::string& path, int64_t offset, const void* bytes, size_t count);
void TruncateFile(const std::string& path, int64_t size);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);

// A fresh, empty temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A block-indexed file written entry by entry, for tests of the container itself.
class BlockFileWriter {
 public:
  BlockFileWriter(int32_t block_size, int32_t record_size) : block_size_(block_size), record_size_(record_size) {}
  void SetChangeStamp(int32_t stamp) { stamp_ = stamp; }
  void SetEntryCount(int32_t count) { entry_count_ = count; }  // default: the entries added
  // Adds an entry with the raw 10-byte code field and the records laid into the given blocks
  // (allocated after the highest block used so far when empty).
  void AddEntry(const std::string& code_field, const std::vector<std::string>& records,
                std::vector<int16_t> blocks = {}, std::optional<int16_t> first_count = {},
                std::optional<int16_t> second_count = {});
  std::string Bytes() const;
  void Write(const std::string& path) const;

 private:
  struct Entry {
    std::string code;
    std::vector<std::string> records;
    std::vector<int16_t> blocks;
    std::optional<int16_t> first, second;
  };
  int32_t block_size_, record_size_;
  int32_t stamp_ = 1;
  std::optional<int32_t> entry_count_;
  std::vector<Entry> entries_;
};

}  // namespace vavazav::testing
