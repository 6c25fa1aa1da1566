/*
 * Decodes a file record field by field at fixed offsets, so the layout of Bar in memory need not
 * match the file.
 */
#include "data/bars/series.h"

#include "platform/bytes.h"

namespace vavazav::data::bars {

Bar DecodeBar(const uint8_t* record, bool keep_tail) {
  using platform::LoadF32;
  Bar bar;
  bar.Time = platform::LoadI32(record + kBarTimeOffset);
  bar.Open = LoadF32(record + kBarOpenOffset);
  bar.High = LoadF32(record + kBarHighOffset);
  bar.Low = LoadF32(record + kBarLowOffset);
  bar.Close = LoadF32(record + kBarCloseOffset);
  bar.Volume = LoadF32(record + kBarVolumeOffset);
  bar.Amount = LoadF32(record + kBarAmountOffset);
  // Otherwise Tail keeps the zeros it was initialized with, whatever the record holds.
  if (keep_tail) {
    for (int i = 0; i < kBarTailSize; ++i) bar.Tail[i] = record[kBarTailOffset + i];
  }
  return bar;
}

}  // namespace vavazav::data::bars
