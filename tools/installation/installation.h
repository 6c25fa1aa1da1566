#pragma once

// Writes whole installations of the other application from an in-memory description, for tests,
// benchmarks and the demo generator. Everything has sensible defaults: an Installation with
// one MarketData holding one StockData with a code is already a valid installation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vavazav::tools::installation {

// The other application's file layouts, as the writer lays them out.
//
// stkInfo60.dat of C slots (17574 + C * 2500 bytes):
//   0      header, 17574 bytes: int32 info stamp at 8, int32 stock count at 12
//   17574  per-stock block i at 17574 + i * 2227:
//            +0 count byte of ex-rights records, +4 records (20 bytes each, room for 96),
//            +1924 finance block (204 bytes), +2128 99 unused bytes
//   R      stock record i at R + i * 273, R = 17574 + C * 2227:
//            +0 code (10 bytes), +10 CP936 name (20 bytes), +52 QuoteBlock (152 bytes)
// Block-indexed files (Report.dat, day.dat, min.dat, min1.dat):
//   0      header, 24 bytes: int32 ChangeStamp at 8, int32 EntryCount at 12
//   24     entry k at 24 + 64 * k: code (10 bytes), int16 FirstCount, int16 SecondCount,
//          int16 BlockList[25]
//   266240 block b at 266240 + b * BlockSize
inline constexpr int64_t kInfoHeaderSize = 17574;
inline constexpr int64_t kStockBlockSize = 2227;
inline constexpr int64_t kStockRecordSize = 273;  // 2227 + 273 = 2500 bytes per slot
inline constexpr int64_t kExRightsRecordsAt = 4;
inline constexpr int64_t kFinanceAt = 1924;
inline constexpr int64_t kQuoteAt = 52;
inline constexpr int64_t kCodeSize = 10;
inline constexpr int64_t kNameSize = 20;
inline constexpr int64_t kBlockFileHeaderSize = 24;
inline constexpr int64_t kIndexEntrySize = 64;  // 10 + 2 + 2 + 25 * 2
inline constexpr int32_t kBlockListSize = 25;
inline constexpr int64_t kDataStart = 266240;       // 0x41000
inline constexpr int32_t kReportBlockSize = 12272;  // 236 ticks of 52 bytes
inline constexpr int32_t kDayBlockSize = 8192;      // 256 bars of 32 bytes
inline constexpr int32_t kMinBlockSize = 8192;      // 256 five-minute bars
inline constexpr int32_t kMin1BlockSize = 16384;    // 512 one-minute bars
inline constexpr int32_t kTickSize = 52;
inline constexpr int32_t kBarSize = 32;

// 152-byte latest quote.
struct QuoteData {
  int32_t precision = 2;
  int32_t time = 0;
  float prev_close = 0, open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
  float current_volume = 0;
  std::array<float, 5> bid_price{}, bid_volume{}, ask_price{}, ask_volume{};
  int32_t trade_count = 0;
  float limit_up = 0, limit_down = 0, inside_volume = 0, outside_volume = 0;
};

// 52-byte tick record.
struct TickData {
  int32_t time = 0;
  float price = 0, volume = 0, amount = 0;  // volume and amount are cumulative
  uint16_t trade_count_low = 0;
  uint8_t trade_count_high = 0;
  uint8_t flags = 0;
  std::array<int16_t, 5> bid_volume{}, ask_volume{};
  std::array<int8_t, 5> bid_offset{}, ask_offset{};
};

// 32-byte day/min/min1 record.
struct BarData {
  int32_t time = 0;
  float open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
  std::array<uint8_t, 4> tail{};
};

// 20-byte ex-rights record.
struct ExRightsData {
  int32_t date = 0;
  float bonus_ratio = 0, rights_ratio = 0, rights_price = 0, dividend = 0;
};

// 204-byte finance block: three dates, then the 48 figures in file order.
struct FinanceData {
  int32_t update_date = 0, report_date = 0, listing_date = 0;
  std::array<float, 48> figures{};
};

// Where a stock's records go in a block-indexed file.
struct SeriesData {
  // Blocks are allocated by the writer when empty (after the highest block used so far and
  // after the end of the index); otherwise these block numbers are written into the entry and
  // the records laid into them: records that do not fit the listed blocks, and records of
  // negative block numbers, are not written. At most 25 blocks.
  std::vector<int16_t> blocks{};
  // The counts written into the entry; by default FirstCount = record count, SecondCount = 0.
  std::optional<int16_t> first_count{}, second_count{};
  bool has_entry = true;  // false: the stock gets no index entry in this file
};

struct StockData {
  std::string code{};      // written padded with NUL to 10 bytes
  std::string name_gbk{};  // raw CP936 bytes, padded with NUL to 20 bytes
  QuoteData quote{};
  std::vector<ExRightsData> ex_rights{};
  std::optional<uint8_t> ex_rights_count{};  // the count byte; default ex_rights.size()
  FinanceData finance{};
  std::vector<BarData> day{}, min1{}, min5{};
  std::vector<TickData> ticks{};
  SeriesData day_layout{}, min1_layout{}, min5_layout{}, tick_layout{};
};

// kBoth: Report.dat with the ticks and a Reportl.dat without entries, so that a reader of the
// wrong file sees no ticks.
enum class ReportFile { kReport, kReportl, kBoth, kNone };

struct MarketData {
  std::string name = "SZ";               // registry subkey and directory name
  int32_t capacity = 1152;               // slots of stkInfo60.dat
  std::optional<int32_t> stock_count{};  // header count; default stocks.size()
  int32_t info_stamp = 0;
  std::vector<StockData> stocks{};
  // Sessions as hours*100+minutes (open, close); written as closetimeN and opentimeN (the
  // probe for ClosetimeN finds them: value names are matched without regard to case).
  std::vector<std::pair<int32_t, int32_t>> sessions = {{930, 1130}, {1300, 1500}};
  // Value lines written as they stand after the sessions, e.g. "\"Closetime7\"=dword:00000001".
  std::vector<std::string> registry_lines{};
  bool write_registry_key = true;  // false: no Market\NAME key
  ReportFile report = ReportFile::kReport;
  int32_t report_stamp = 1, day_stamp = 1, min_stamp = 1, min1_stamp = 1;  // ChangeStamps
  std::vector<std::string> omit_files{};  // file names not written (e.g. "day.dat")
  // File names as written: the other application's versions differ in case.
  std::string info_name = "stkInfo60.dat", day_name = "day.dat", min_name = "min.dat",
              min1_name = "min1.dat";
};

struct Installation {
  std::vector<MarketData> markets{};
  bool product_key = true;  // false: no Software\vek\VELTRANO
  bool market_key = true;   // false: no Market subkey (no market keys at all)
  bool wow6432 = false;     // true: keys under Software\Wow6432Node (as a 32-bit program has them)
  // InstPath as written; empty: "C:\VELTRANO" (mapped through dosdevices/c: -> ../drive_c).
  // A drive path "X:\..." puts the installation under drive_x (linked from dosdevices/x:), an
  // absolute POSIX path puts it there; anything else leaves it in drive_c/VELTRANO.
  std::optional<std::string> inst_path{};
  bool write_inst_path = true;  // false: the product key has no InstPath value
  // Value lines written as they stand into the product key after InstPath.
  std::vector<std::string> product_registry_lines{};
};

struct WrittenInstallation {
  std::string prefix_dir{};     // the Wine prefix folder (holds system.reg)
  std::string registry_file{};  // prefix_dir + "/system.reg"
  std::string inst_dir{};       // POSIX path of the installation folder
  std::string market_dir(const std::string& market) const { return inst_dir + "/data/" + market; }
};

// Writes the whole installation under `prefix_dir` (created; existing files are replaced).
// A market with more stocks than slots raises std::invalid_argument, as does a series that
// needs more than 25 blocks.
WrittenInstallation WriteInstallation(const Installation& described, const std::string& prefix_dir);

// The system.reg text that WriteInstallation writes, as Wine 8 writes it.
std::string RegistryText(const Installation& described);
// The six files of one market into `market_dir` (created), for writers that produce one
// market at a time.
void WriteMarketFiles(const MarketData& market, const std::string& market_dir);

// Single pieces, for tests that build or damage files themselves.
std::array<uint8_t, 152> EncodeQuote(const QuoteData& q);
std::array<uint8_t, 52> EncodeTick(const TickData& t);
std::array<uint8_t, 32> EncodeBar(const BarData& b);
std::array<uint8_t, 20> EncodeExRights(const ExRightsData& e);
std::array<uint8_t, 204> EncodeFinance(const FinanceData& f);

// Byte offsets of a stock's pieces in stkInfo60.dat.
int64_t InfoFileSize(int32_t capacity);                // 17574 + capacity * 2500
int64_t RecordBase(int32_t capacity);                  // 17574 + capacity * 2227
int64_t RecordOffset(int32_t capacity, int32_t slot);  // RecordBase + slot * 273 (the code)
int64_t QuoteOffset(int32_t capacity, int32_t slot);
int64_t ExRightsOffset(int32_t slot);  // 17574 + slot * 2227 (the count byte)
int64_t FinanceOffset(int32_t slot);   // 19498 + slot * 2227
// Byte offsets in a block-indexed file.
int64_t EntryOffset(int32_t entry);                      // 24 + entry * 64 (the code)
int64_t BlockOffset(int32_t block_size, int32_t block);  // 266240 + block * block_size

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
  BlockFileWriter(int32_t block_size, int32_t record_size)
      : block_size_(block_size), record_size_(record_size) {}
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

}  // namespace vavazav::tools::installation
