#include "data/corporate/chu_quan.h"

#include <utility>

#include "data/readers.h"
#include "data/store/context_streams.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/text.h"

namespace vavazav::data::corporate {

ExRightsRecord DecodeExRightsRecord(std::span<const uint8_t, kExRightsRecordSize> bytes) {
  const uint8_t* p = bytes.data();
  ExRightsRecord r;
  r.Date = platform::LoadI32(p + kExRightsDateOffset);
  r.BonusRatio = platform::LoadF32(p + kExRightsBonusRatioOffset);
  r.RightsRatio = platform::LoadF32(p + kExRightsRightsRatioOffset);
  r.RightsPrice = platform::LoadF32(p + kExRightsRightsPriceOffset);
  r.Dividend = platform::LoadF32(p + kExRightsDividendOffset);
  return r;
}

TChuQuan::TChuQuan(std::shared_ptr<IBaseZiLiao> context, int64_t block_offset,
                   store::SlotIdentity slot)
    : context_(std::move(context)), block_offset_(block_offset), slot_(std::move(slot)) {}

bool TChuQuan::SelectRecord(int32_t index) {
  if (index < 1 || index > count_) return false;
  current_ = records_[static_cast<size_t>(index - 1)];
  return true;
}

int32_t TChuQuan::GetCount() {
  LoadRecords();
  return count_;
}

std::string TChuQuan::GetDateText() {
  return platform::DateTimeText(platform::EpochToDateTime(current_.Date),
                                platform::DefaultFormats());
}

void TChuQuan::LoadRecords() {
  // A closed file set reads nothing: the records and the count stay as they are.
  FileStream* stream = store::CurrentStream(context_.get(), store::DataFile::kInfo);
  if (stream == nullptr) return;
  if (stream->ReopenIfReplaced()) reload_pending_ = true;

  if (count_ != 0 && !reload_pending_) {
    uint8_t byte = 0;  // a byte that cannot be read counts as 0
    stream->Seek(block_offset_);
    stream->Read(&byte, 1);
    if (byte == count_) return;
  }

  int32_t count = count_;  // keeps its value when the byte cannot be read
  uint8_t byte = 0;
  stream->Seek(block_offset_);
  if (stream->Read(&byte, 1) == 1) count = byte;

  // The records are read aside and take over with their count only when complete, so a failed
  // read never leaves a half-filled array, and the next GetCount reads again.
  reload_pending_ = true;
  if (count > kMaxExRightsRecords) {
    // The records would run on into the finance area and the next stock's block.
    throw platform::StreamReadError(stream->name(), block_offset_ + kExRightsRecordsOffset,
                                    static_cast<size_t>(count) * kExRightsRecordSize);
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kExRightsRecordSize);
  stream->Seek(block_offset_ + kExRightsRecordsOffset);
  if (!bytes.empty()) stream->ReadExact(bytes.data(), bytes.size());
  // After the records, as SlotIdentity::Check says.
  slot_.Check(*stream);
  std::vector<ExRightsRecord> records(static_cast<size_t>(count));
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = DecodeExRightsRecord(std::span<const uint8_t, kExRightsRecordSize>(
        bytes.data() + i * kExRightsRecordSize, kExRightsRecordSize));
  }
  records_ = std::move(records);
  count_ = count;
  reload_pending_ = false;
}

}  // namespace vavazav::data::corporate

namespace vavazav::data {

std::shared_ptr<IChuQuan> CreateChuQuan(std::shared_ptr<IBaseZiLiao> context, int64_t block_offset,
                                        store::SlotIdentity slot) {
  return std::make_shared<corporate::TChuQuan>(std::move(context), block_offset, std::move(slot));
}

}  // namespace vavazav::data
