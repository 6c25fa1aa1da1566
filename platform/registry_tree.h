#pragma once

// The key tree a .reg text file is parsed into, and which the text store's sessions walk.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vavazav::platform {

// Value types as the registry numbers them.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// The registry's own limit on nesting; it also bounds the recursion of destroying the tree.
inline constexpr size_t kMaxKeyDepth = 512;

// Names compare with A-Z folded to a-z and every other byte as it is: the names this program
// looks up are ASCII, and a fold without tables cannot disagree with itself. The order is that of
// the folded bytes, which is also Wine's enumeration order (subkeys sorted case-insensitively with
// lower-case folding). Names are looked up as they are given, without a folded copy.
struct FoldedLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// Whether values of this type hold text.
inline bool IsStringType(uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

struct RegValue {
  uint32_t type = kRegSz;
  // String types: the text as UTF-8 (REG_MULTI_SZ keeps its NULs); other types: the raw bytes.
  std::string data;
};

struct RegKey {
  // Keyed by the name as first written, in the folded order.
  std::map<std::string, std::unique_ptr<RegKey>, FoldedLess> children;
  std::map<std::string, RegValue, FoldedLess> values;

  const RegKey* Child(std::string_view name) const;
  // The child of that name, made when there is none.
  RegKey* AddChild(std::string_view name);
  const RegValue* Value(std::string_view name) const;
  // Replaces a value of the same name, if any.
  void SetValue(std::string_view name, RegValue value);
};

// The key at `parts` below `from`, or null.
const RegKey* FindKey(const RegKey* from, const std::vector<std::string_view>& parts);

}  // namespace vavazav::platform
