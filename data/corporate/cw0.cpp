#include "data/corporate/cw0.h"

#include <utility>

#include "data/readers.h"
#include "data/store/context_streams.h"
#include "platform/bytes.h"
#include "platform/file_stream.h"
#include "platform/text.h"

namespace vavazav::data::corporate {

namespace {

FileStream* InfoStream(const std::shared_ptr<IBaseZiLiao>& context) {
  return store::CurrentStream(context.get(), store::DataFile::kInfo);
}

}  // namespace

FinanceBlock DecodeFinanceBlock(std::span<const uint8_t, kFinanceBlockSize> bytes) {
  const uint8_t* p = bytes.data();
  FinanceBlock b;
  b.UpdateDate = platform::LoadI32(p + kFinanceUpdateDateOffset);
  b.ReportDate = platform::LoadI32(p + kFinanceReportDateOffset);
  b.ListingDate = platform::LoadI32(p + kFinanceListingDateOffset);
  for (size_t k = 0; k < kFinanceFigureCount; ++k) {
    b.*kFinanceFigures[k] = platform::LoadF32(p + kFinanceFiguresOffset + 4 * k);
  }
  return b;
}

TCw0::TCw0(std::shared_ptr<IBaseZiLiao> context, int64_t block_offset, store::SlotIdentity slot)
    : context_(std::move(context)), block_offset_(block_offset), slot_(std::move(slot)) {}

// Without a stream (closed file set) nothing is read and the block held stays as it is.
void TCw0::ReadBlock() {
  FileStream* stream = InfoStream(context_);
  if (stream == nullptr) return;
  // Read aside: a short read raises and leaves the block we hold whole.
  std::array<uint8_t, kFinanceBlockSize> bytes;
  stream->Seek(block_offset_);
  stream->ReadExact(bytes.data(), bytes.size());
  slot_.Check(*stream);
  block_ = DecodeFinanceBlock(bytes);
  loaded_ = true;
}

void TCw0::RefreshIfChanged() {
  FileStream* stream = InfoStream(context_);
  if (stream == nullptr) return;
  if (stream->ReopenIfReplaced()) {
    ReadBlock();
    return;
  }
  uint8_t stamp[4];
  stream->Seek(block_offset_ + kFinanceUpdateDateOffset);
  stream->ReadExact(stamp, sizeof stamp);
  if (platform::LoadI32(stamp) == block_.UpdateDate) return;
  ReadBlock();
}

// A writer may publish a new block while a row is being presented; a second load in the same
// pass would put figures of two blocks into one row.
void TCw0::CheckOncePerPass(int column) {
  if (column <= last_column_) checked_in_pass_ = false;
  last_column_ = column;
  if (checked_in_pass_) return;
  RefreshIfChanged();
  checked_in_pass_ = true;
}

const FinanceBlock& TCw0::CheckedAt(int column) {
  CheckOncePerPass(column);
  return block_;
}

const FinanceBlock& TCw0::LoadedAt(int column) {
  if (loaded_) {
    if (column <= last_column_) checked_in_pass_ = false;
    last_column_ = column;
  } else {
    CheckOncePerPass(column);
  }
  return block_;
}

// The dates' columns: the report period comes before the update date.
std::string TCw0::GetUpdateDateText() { return platform::IntText(LoadedAt(2).UpdateDate); }
std::string TCw0::GetReportDateText() { return platform::IntText(LoadedAt(1).ReportDate); }
std::string TCw0::GetListingDateText() { return platform::IntText(LoadedAt(3).ListingDate); }

}  // namespace vavazav::data::corporate

namespace vavazav::data {

std::shared_ptr<Icw0> CreateCw0(std::shared_ptr<IBaseZiLiao> context, int64_t block_offset,
                                store::SlotIdentity slot) {
  return std::make_shared<corporate::TCw0>(std::move(context), block_offset, std::move(slot));
}

}  // namespace vavazav::data
