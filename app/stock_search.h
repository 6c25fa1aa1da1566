#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vavazav::app {

// One stock as the completer, the search and the stock stepping know it.
struct StockEntry {
  std::string market;  // "SZ", "SH"
  std::string code;
  std::string name;      // UTF-8
  std::string initials;  // PinyinInitials(name)
  // PinyinInitialSets(name): what each position of the initials may be.
  std::vector<uint64_t> initial_sets;
};

// Makes an entry with the initials of its name.
StockEntry MakeStockEntry(std::string market, std::string code, std::string name);

// The pinyin initials of a name, lower case: the first letter of each ideograph's first reading
// (平安银行 -> payh); ASCII letters and digits stand for themselves (*ST长城 -> stcc), anything
// else is left out.
std::string PinyinInitials(std::string_view utf8_name);

// Per position of PinyinInitials: the letters any reading of that ideograph starts with (行:
// x or h), or the one letter or digit (bit 0 a … bit 25 z, bit 26 0 … bit 35 9).
std::vector<uint64_t> PinyinInitialSets(std::string_view utf8_name);
// The initials a name may be typed as, in letter order; at most `limit` of them.
std::vector<std::string> InitialsVariants(const std::vector<uint64_t>& sets, size_t limit);

// The entries a typed text finds, best first: code prefix, initials prefix, a part of the name,
// a part of the initials; within each, in the entries' order. Letters match either case; a
// market typed before the code ("SH600") keeps to that market. At most `limit`.
std::vector<size_t> FindStocks(const std::vector<StockEntry>& entries, std::string_view typed,
                               size_t limit);

}  // namespace vavazav::app
