/*
 * Reads one stock's quote block from the info file and keeps the decoded copy in memory. Refresh
 * fetches the stream through the context, reads the bytes into a temporary buffer, checks the
 * slot's code where it can, and only then decodes into quote_. Construction reads nothing, so file
 * data appear only after a Refresh. GetTimeText works from the held quote and never touches the
 * file.
 */
#include "data/realtime/hq0.h"

#include <string_view>
#include <utility>
#include <vector>

#include "data/readers.h"
#include "data/store/context_streams.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/text.h"

namespace vavazav::data::realtime {

namespace {

// Reads five consecutive 4-byte floats, the last at p + 16, so 20 bytes must be readable from `p`.
std::array<float, 5> LoadLevels(const uint8_t* p) {
  std::array<float, 5> levels{};
  for (size_t k = 0; k < levels.size(); ++k) levels[k] = platform::LoadF32(p + 4 * k);
  return levels;
}

}  // namespace

// The fixed-size span puts the length check on the caller. Level prices are stored here as full
// floats, unlike a tick's byte offsets from its price.
QuoteBlock DecodeQuoteBlock(std::span<const uint8_t, kQuoteBlockSize> bytes) {
  using platform::LoadF32;
  using platform::LoadI32;
  const uint8_t* p = bytes.data();
  QuoteBlock q;
  q.Precision = LoadI32(p + kQuotePrecisionOffset);
  q.Time = LoadI32(p + kQuoteTimeOffset);
  q.PrevClose = LoadF32(p + kQuotePrevCloseOffset);
  q.Open = LoadF32(p + kQuoteOpenOffset);
  q.High = LoadF32(p + kQuoteHighOffset);
  q.Low = LoadF32(p + kQuoteLowOffset);
  q.Close = LoadF32(p + kQuoteCloseOffset);
  q.Volume = LoadF32(p + kQuoteVolumeOffset);
  q.Amount = LoadF32(p + kQuoteAmountOffset);
  q.CurrentVolume = LoadF32(p + kQuoteCurrentVolumeOffset);
  q.BidPrice = LoadLevels(p + kQuoteBidPriceOffset);
  q.BidVolume = LoadLevels(p + kQuoteBidVolumeOffset);
  q.AskPrice = LoadLevels(p + kQuoteAskPriceOffset);
  q.AskVolume = LoadLevels(p + kQuoteAskVolumeOffset);
  q.TradeCount = LoadI32(p + kQuoteTradeCountOffset);
  q.LimitUp = LoadF32(p + kQuoteLimitUpOffset);
  q.LimitDown = LoadF32(p + kQuoteLimitDownOffset);
  q.InsideVolume = LoadF32(p + kQuoteInsideVolumeOffset);
  q.OutsideVolume = LoadF32(p + kQuoteOutsideVolumeOffset);
  return q;
}

Thq0::Thq0(std::shared_ptr<IBaseZiLiao> context, int64_t block_position, store::SlotIdentity slot)
    : context_(std::move(context)), block_position_(block_position), slot_(std::move(slot)) {}

std::string Thq0::GetTimeText() {
  return platform::DateTimeText(platform::EpochToDateTime(quote_.Time), platform::DefaultFormats());
}

void Thq0::Refresh() {
  FileStream* stream = store::CurrentStream(context_.get(), store::DataFile::kInfo);
  // Without an info stream the held quote stays as it was, and no error is raised.
  if (stream == nullptr) return;
  // Done before the seek, so that position and read both apply to the file now in place.
  stream->ReopenIfReplaced();
  // The temporary keeps a half-delivered block from mixing with the quote we hold. With the
  // slot's code in front, both come from one read of the record.
  const int64_t from =
      slot_.checked() && slot_.code_offset < block_position_ ? slot_.code_offset : block_position_;
  // With the code at 1000 and the block at 1040, the buffer takes 40 bytes plus the block, and the
  // quote starts at index 40.
  std::vector<uint8_t> bytes(static_cast<size_t>(block_position_ - from) + kQuoteBlockSize);
  stream->Seek(from);
  stream->ReadExact(bytes.data(), bytes.size());
  // When `from` is the block itself, no code was read and there is nothing to compare.
  if (from != block_position_ &&
      !slot_.Holds(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    // Thrown before quote_ is assigned, so the previous quote survives.
    throw platform::DataChangedError("the stock list \"" + stream->name() +
                                     "\" holds another stock at the slot of " + slot_.code);
  }
  quote_ = DecodeQuoteBlock(std::span<const uint8_t, kQuoteBlockSize>(
      bytes.data() + (block_position_ - from), kQuoteBlockSize));
}

}  // namespace vavazav::data::realtime

namespace vavazav::data {

std::shared_ptr<Ihq0> CreateHq0(std::shared_ptr<IBaseZiLiao> context, int64_t block_position,
                                store::SlotIdentity slot) {
  return std::make_shared<realtime::Thq0>(std::move(context), block_position, std::move(slot));
}

}  // namespace vavazav::data
