/*
 * Compares the code bytes in a stock's slot, then the file's stamp if one was given, with the
 * expected values, and throws DataChangedError on a mismatch.
 */
#include "data/store/slot_identity.h"

#include <array>

#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace vavazav::data::store {

namespace {
constexpr size_t kCodeFieldSize = 10;
constexpr int64_t kInfoStampOffset = 8;
}  // namespace

bool SlotIdentity::Holds(std::string_view field) const {
  // The stored code is trimmed, so the field's padding must go before comparing; substr also drops
  // bytes past the tenth.
  return !checked() || platform::Trim(field.substr(0, kCodeFieldSize)) == code;
}

void SlotIdentity::Check(FileStream& stream) const {
  if (!checked()) return;
  std::array<char, kCodeFieldSize> field;
  // Moves the stream's position, so a caller must seek again before its next read.
  stream.Seek(code_offset);
  stream.ReadExact(field.data(), field.size());
  if (!Holds(std::string_view(field.data(), field.size()))) {
    throw platform::DataChangedError("the stock list \"" + stream.name() +
                                     "\" holds another stock at the slot of " + code);
  }
  if (!list_stamp) return;
  uint8_t stamp[4];
  stream.Seek(kInfoStampOffset);
  stream.ReadExact(stamp, sizeof stamp);
  if (platform::LoadI32(stamp) != *list_stamp) {
    throw platform::DataChangedError("the stock list \"" + stream.name() + "\" changed");
  }
}

}  // namespace vavazav::data::store
