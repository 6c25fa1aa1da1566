#pragma once

// Where a stock's code lies in stkInfo60.dat, so that the readers of the stock's slot (quote,
// ex-rights, finance) can tell that the slot still holds the stock: the other application may
// rearrange the slots or replace the file by a rename while a catalog lives on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_stream.h"

namespace vavazav::data::store {

using platform::FileStream;

struct SlotIdentity {
  int64_t code_offset = -1;  // the slot's code field; negative: a reader made without a stock
  std::string code;          // the stock's trimmed code bytes
  // The info stamp of the list the stock came from, when the reader checks it too: a slot given
  // to another stock and back while a block was read shows its code again, but not its stamp.
  std::optional<int32_t> list_stamp;

  bool checked() const { return code_offset >= 0; }
  // Whether a 10-byte code field holds the stock's code (always, unchecked).
  bool Holds(std::string_view field) const;
  // Raises DataChangedError unless the slot holds the stock's code now (and the file the list's
  // stamp). Called after the slot's block was read: the other application rewrites a slot's
  // record before its block and moves the stamp last, so a block read before both looks is
  // the stock's.
  void Check(FileStream& stream) const;
};

}  // namespace vavazav::data::store
