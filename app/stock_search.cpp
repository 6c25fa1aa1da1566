/*
 * Reduces stock names to pinyin initials and ranks stocks against a typed text. Each position of a
 * name gets one letter or digit and a 36-bit set of what it may be, so a query is tested with one
 * bit per position instead of against every spelling. MakeStockEntry works both out once; they
 * come from the same walk, ForEachInitial, and so have equal lengths. FindStocks only reads the
 * finished entries.
 */
#include "app/stock_search.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vavazav::app {

// Both tables are indexed by code point minus kFirstIdeograph, so they need 0x6C00 (27648) entries
// to reach kLastIdeograph.
extern const char kPinyinInitials[];
extern const uint32_t kPinyinInitialSets[];

namespace {

constexpr char32_t kFirstIdeograph = 0x3400;
constexpr char32_t kLastIdeograph = 0x9FFF;

// The next code point of UTF-8 text; a broken sequence gives U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  // Continuation bytes in lead position and sequences cut off by the end stop here, before a byte
  // past the text is read; moving one byte keeps the caller's loop going.
  if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The mask strips the length bits: for 平, E5 B9 B3, the lead leaves 5, then 0x179, then 0x5E73.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(at + static_cast<size_t>(i));
    if ((next >> 6) != 0x2) {
      ++at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  at += static_cast<size_t>(length);
  return cp;
}

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) ch = Lower(ch);
  return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Calls `symbol` with each letter or digit the name's initials have: its ASCII character (the
// first reading's letter for an ideograph) and the set of what that position may be.
template <typename Symbol>
void ForEachInitial(std::string_view utf8_name, Symbol symbol) {
  for (size_t at = 0; at < utf8_name.size();) {
    char32_t cp = NextCodePoint(utf8_name, at);
    // Full-width digits and letters, as some names write them.
    if (cp >= 0xFF10 && cp <= 0xFF5A) cp = cp - 0xFF10 + U'0';
    // Folded full-width forms come here too, U+FF21 as 0x41. Spaces and signs such as * fit
    // neither range and take up no position.
    if (cp < 0x80) {
      const char ch = Lower(static_cast<char>(cp));
      if (ch >= 'a' && ch <= 'z') symbol(ch, uint64_t{1} << (ch - 'a'));
      if (ch >= '0' && ch <= '9') symbol(ch, uint64_t{1} << (26 + ch - '0'));
    } else if (cp >= kFirstIdeograph && cp <= kLastIdeograph) {
      const char letter = kPinyinInitials[cp - kFirstIdeograph];
      if (letter != ' ') symbol(letter, uint64_t{kPinyinInitialSets[cp - kFirstIdeograph]});
    }
  }
}

// The bit numbering of ForEachInitial; -1 for anything else, such as a byte of a Chinese
// character, which makes MatchesAt fail.
int SymbolBit(char ch) {
  ch = Lower(ch);
  if (ch >= 'a' && ch <= 'z') return ch - 'a';
  if (ch >= '0' && ch <= '9') return 26 + ch - '0';
  return -1;
}

// Whether `query` matches the initials from position `from` on.
bool MatchesAt(const std::vector<uint64_t>& sets, size_t from, std::string_view query) {
  if (from + query.size() > sets.size()) return false;
  for (size_t i = 0; i < query.size(); ++i) {
    const int bit = SymbolBit(query[i]);
    if (bit < 0 || (sets[from + i] & (uint64_t{1} << bit)) == 0) return false;
  }
  return true;
}

}  // namespace

std::string PinyinInitials(std::string_view utf8_name) {
  std::string initials;
  ForEachInitial(utf8_name, [&](char ch, uint64_t) { initials += ch; });
  return initials;
}

std::vector<uint64_t> PinyinInitialSets(std::string_view utf8_name) {
  std::vector<uint64_t> sets;
  ForEachInitial(utf8_name, [&](char, uint64_t set) { sets.push_back(set); });
  return sets;
}

StockEntry MakeStockEntry(std::string market, std::string code, std::string name) {
  StockEntry entry{std::move(market), std::move(code), std::move(name), {}, {}};
  entry.initials = PinyinInitials(entry.name);
  entry.initial_sets = PinyinInitialSets(entry.name);
  return entry;
}

// Extends every variant by every bit of the next set: {a}, {h, x} gives ah, ax. Cutting each round
// at the limit keeps the first ones in order; a position with an empty set leaves no variants.
std::vector<std::string> InitialsVariants(const std::vector<uint64_t>& sets, size_t limit) {
  std::vector<std::string> variants = {std::string()};
  for (const uint64_t set : sets) {
    std::vector<std::string> longer;
    for (const std::string& v : variants) {
      for (int bit = 0; bit < 36; ++bit) {
        if ((set & (uint64_t{1} << bit)) == 0 || longer.size() == limit) continue;
        longer.push_back(v + static_cast<char>(bit < 26 ? 'a' + bit : '0' + bit - 26));
      }
    }
    variants = std::move(longer);
  }
  return variants;
}

std::vector<size_t> FindStocks(const std::vector<StockEntry>& entries, std::string_view typed,
                               size_t limit) {
  std::string query = LowerAscii(typed);
  while (!query.empty() && query.front() == ' ') query.erase(0, 1);
  while (!query.empty() && query.back() == ' ') query.pop_back();
  if (query.empty() || limit == 0) return {};
  std::string_view market;
  // The digit in third place tells a market from initials: sh600 becomes SH and 600, while shyh
  // stays a query of four letters.
  if (query.size() > 2 && (StartsWith(query, "sh") || StartsWith(query, "sz")) && query[2] >= '0' &&
      query[2] <= '9') {
    market = query[1] == 'h' ? "SH" : "SZ";
    query.erase(0, 2);
  }
  // Four ranks, each in the entries' order.
  std::array<std::vector<size_t>, 4> found;
  for (size_t i = 0; i < entries.size(); ++i) {
    const StockEntry& e = entries[i];
    if (!market.empty() && e.market != market) continue;
    // The first test that holds decides, so an entry lands in one rank and is never listed twice.
    int rank = -1;
    if (StartsWith(e.code, query)) {
      rank = 0;
    } else if (MatchesAt(e.initial_sets, 0, query)) {
      rank = 1;
    } else if (LowerAscii(e.name).find(query) != std::string::npos) {
      rank = 2;
    } else {
      // Position 0 has already failed above. For 平安银行, yh matches from position 2.
      for (size_t from = 1; from < e.initial_sets.size(); ++from) {
        if (MatchesAt(e.initial_sets, from, query)) {
          rank = 3;
          break;
        }
      }
    }
    if (rank >= 0) found[static_cast<size_t>(rank)].push_back(i);
  }
  std::vector<size_t> best;
  // The limit applies only now, since the last entry may still be a code match that belongs in
  // front.
  for (const std::vector<size_t>& rank : found) {
    for (size_t i : rank) {
      if (best.size() == limit) return best;
      best.push_back(i);
    }
  }
  return best;
}

}  // namespace vavazav::app
