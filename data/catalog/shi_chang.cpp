#include "data/catalog/shi_chang.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

#include "data/catalog/base_zi_liao.h"
#include "data/catalog/files.h"
#include "data/catalog/gu_piao.h"
#include "data/catalog/reset_on_exit.h"
#include "data/catalog/stock_info.h"
#include "data/store/block_file.h"
#include "platform/bytes.h"
#include "platform/errors.h"

namespace vavazav::data::catalog {

namespace {

// stkInfo60.dat's stock records are read in pieces of this many: each piece under 128 KiB, so
// that the buffer stays in the heap and its pages are faulted in once, not once per piece.
constexpr int32_t kRecordsPerRead = 448;

// The stock records read in few large reads instead of two small ones per stock. A slot whose
// bytes lie past the end of what could be read gets no prefetched record; the stock then reads
// it itself and fails (or not) exactly as the per-stock reads would. The per-stock blocks are
// not read at the load: their ex-rights count byte (one in every 2,227 bytes) is read by a
// stock when its readers are made.
class InfoPrefetcher {
 public:
  InfoPrefetcher(FileStream& info, int64_t record_base, int32_t count)
      : info_(info), record_base_(record_base), count_(count), length_(info.Size()) {}

  StockPrefetch For(int32_t slot) {
    StockPrefetch result;
    if (slot < records_first_ || slot >= records_first_ + kRecordsPerRead) ReadRecords(slot);
    const int64_t at = int64_t{slot - records_first_} * kStockRecordSize;
    if (at + kCodeSize + kNameSize <= static_cast<int64_t>(records_got_)) {
      std::array<char, kCodeSize + kNameSize> record;
      std::copy_n(records_.data() + at, record.size(), record.data());
      result.record = record;
    }
    return result;
  }

 private:
  void ReadRecords(int32_t first) {
    records_first_ = first;
    records_got_ = 0;
    // The records region, bounded by the file: a count the file cannot hold sizes nothing.
    const int64_t begin = record_base_ + int64_t{first} * kStockRecordSize;
    if (record_base_ < 0 || begin >= length_) return;
    const int64_t wanted = std::min<int64_t>(
        int64_t{std::min(kRecordsPerRead, count_ - first)} * kStockRecordSize, length_ - begin);
    if (wanted <= 0) return;
    records_.resize(static_cast<size_t>(kRecordsPerRead * kStockRecordSize));
    info_.Seek(begin);
    records_got_ = info_.Read(records_.data(), static_cast<size_t>(wanted));
  }

  FileStream& info_;
  int64_t record_base_;
  int32_t count_;
  int64_t length_;
  std::vector<char> records_;
  int32_t records_first_ = -kRecordsPerRead;  // no piece read yet
  size_t records_got_ = 0;
};

}  // namespace

TShiChang::TShiChang(const std::string& dir, std::shared_ptr<ISetChuQuan> chu_quan_switch,
                     const std::string& name, std::shared_ptr<platform::FileSystem> file_system)
    : file_system_(std::move(file_system)) {
  context_ = std::make_shared<TBaseZiLiao>();
  context_->SetName(name);
  context_->SetFiles(std::make_shared<TFiles>(dir, file_system_));
  context_->SetChuQuanSwitch(std::move(chu_quan_switch));
  LoadStocks();
}

TShiChang::~TShiChang() {
  context_.reset();
  working_stock_.reset();
  ReleaseStocks();
}

void TShiChang::ReleaseStocks() {
  code_table_.clear();
  while (!stocks_.empty()) stocks_.pop_back();
}

void TShiChang::LoadStocks() {
  auto files = context_->GetFiles();
  if (!files) return;
  FileStream* info = files->GetInfoStream();
  if (info == nullptr) return;

  info->ReopenIfReplaced();
  const int64_t size = info->Size();
  const int64_t record_base = RecordBase(size);
  uint8_t header[8];
  info->Seek(kInfoStampOffset);
  info->ReadExact(header, sizeof header);
  info_stamp_ = platform::LoadI32(header);
  loaded_at_ = std::chrono::steady_clock::now();
  info_size_ = size;
  info_generation_ = info->generation();
  const int32_t count = platform::LoadI32(header + 4);
  // The other application writes whole slots: any other length is a file in the middle of a
  // write, whose record base (it follows from the length) is not where the records are.
  if (IsPartialInfoLength(size)) {
    throw platform::DataChangedError("the stock list \"" + info->name() + "\" has " +
                                     std::to_string(size) + " bytes, not whole slots");
  }
  if (count <= 0) return;
  // No more stocks can have a block of their own in the files (16-bit block numbers): a larger
  // count is no stock list, whatever the file's apparent size (a sparse file may claim terabytes).
  if (count > kMaxStocks) {
    static_assert(kMaxStocks == 32768, "the message names the bound");
    throw platform::StreamReadError(info->name(), "the stock count " + std::to_string(count) +
                                                      " exceeds the 32,768 stocks the format "
                                                      "addresses");
  }
  // A count the file cannot hold fails at the first slot past its end; it fails here instead,
  // before a stock is made, so that the work done for a damaged file follows its size.
  const int64_t last_record_end = StockRecordOffset(record_base, count - 1) + kCodeSize + kNameSize;
  if (record_base < 0 || last_record_end > info->Size()) {
    throw platform::StreamReadError(info->name(), StockRecordOffset(record_base, count - 1),
                                    static_cast<size_t>(kCodeSize + kNameSize));
  }

  // The stocks create their readers when first asked for; the readers' index searches would have
  // failed at the first stock for an index its file cannot hold, so the load still fails then, in
  // the order the first stock's readers search the files.
  for (FileStream* indexed : {files->GetReportStream(), files->GetDayStream(),
                              files->GetMin1Stream(), files->GetMinStream()}) {
    if (indexed != nullptr) store::CheckIndexHeader(*indexed);
  }

  ResetOnExit clear_working(working_stock_);
  InfoPrefetcher prefetch(*info, record_base, count);
  auto block = std::make_shared<std::vector<TGuPiao>>();
  block->reserve(static_cast<size_t>(count));  // never moves: the stocks are pointed into
  stocks_.reserve(static_cast<size_t>(count));
  size_t places = 16;
  while (places < 2 * static_cast<size_t>(count)) places *= 2;
  code_table_.assign(places, -1);
  for (int32_t slot = 0; slot < count; ++slot) {
    const StockPrefetch bytes = prefetch.For(slot);
    block->emplace_back(context_, slot, record_base, &bytes, info_stamp_);
    working_stock_ = std::shared_ptr<IGuPiao>(block, &block->back());
    stocks_.push_back(working_stock_);
    int32_t& place = code_table_[PlaceOf(block->back().code())];
    if (place < 0) place = slot;  // a later slot with the same code is never found
  }
}

const std::string& TShiChang::CodeOf(int32_t slot) const {
  // Every stock of the list is a TGuPiao of the load's block.
  return static_cast<const TGuPiao*>(stocks_[static_cast<size_t>(slot)].get())->code();
}

size_t TShiChang::PlaceOf(std::string_view code) const {
  const size_t mask = code_table_.size() - 1;
  size_t at = std::hash<std::string_view>{}(code)&mask;
  while (code_table_[at] >= 0 && CodeOf(code_table_[at]) != code) at = (at + 1) & mask;
  return at;
}

bool TShiChang::StockListChanged() {
  auto files = context_->GetFiles();
  FileStream* info = files ? files->GetInfoStream() : nullptr;
  if (info == nullptr) return false;
  info->ReopenIfReplaced();
  if (info->generation() != info_generation_) return true;
  const int64_t size = info->Size();
  if (size != info_size_ || IsPartialInfoLength(size)) return true;
  uint8_t stamp[4];
  info->Seek(kInfoStampOffset);
  if (info->Read(stamp, sizeof stamp) != sizeof stamp) return true;
  return platform::LoadI32(stamp) != info_stamp_;
}

std::chrono::steady_clock::time_point TShiChang::StockListWrittenAt() {
  // A file not written for a while holds no rewrite in progress, however young our load of it:
  // the settle counts from its last write, which also covers a write after the load. A
  // modification time is stamped from a coarse clock (a few ms behind), hence the margin; a time
  // ahead of the clock counts as now.
  constexpr std::chrono::milliseconds kCoarseClock{10};
  auto files = context_->GetFiles();
  FileStream* info = files ? files->GetInfoStream() : nullptr;
  const std::optional<std::chrono::system_clock::time_point> written =
      info != nullptr ? info->LastWriteTime() : std::nullopt;
  if (!written) return loaded_at_;
  const auto now = std::chrono::steady_clock::now();
  const auto since = std::chrono::system_clock::now() - *written;
  if (since <= kCoarseClock) return now;
  return now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(since) +
         kCoarseClock;
}

void TShiChang::ReloadIfChanged() {
  if (!StockListChanged()) return;
  std::vector<std::shared_ptr<IGuPiao>> stocks;
  std::vector<int32_t> table;
  stocks.swap(stocks_);
  table.swap(code_table_);
  try {
    LoadStocks();
  } catch (...) {
    // Tried again at the next FindStock (the state it compares was taken before the failure).
    stocks_.swap(stocks);
    code_table_.swap(table);
    info_size_ = -1;
    throw;
  }
}

std::shared_ptr<IGuPiao> TShiChang::FindStock(const std::string& code) {
  ReloadIfChanged();
  if (code_table_.empty()) return nullptr;
  const int32_t slot = code_table_[PlaceOf(code)];
  return slot < 0 ? nullptr : stocks_[static_cast<size_t>(slot)];
}

std::string TShiChang::GetName() { return context_->GetName(); }

std::string TShiChang::GetPath() {
  auto files = context_->GetFiles();
  return files ? files->GetPath() : std::string();
}

void TShiChang::SetName(const std::string& name) { context_->SetName(name); }

void TShiChang::SetPath(const std::string& path) {
  auto files = context_->GetFiles();
  if (files && path == files->GetPath()) return;
  if (files) files->Close();
  context_->SetFiles(std::make_shared<TFiles>(path, file_system_));
  files.reset();
  ReleaseStocks();
  LoadStocks();
}

std::shared_ptr<IGuPiao> TShiChang::GetStock(int32_t slot) {
  if (slot < 0 || slot >= GetStockCount()) return nullptr;
  return stocks_[static_cast<size_t>(slot)];
}

}  // namespace vavazav::data::catalog
