/*
 * Implements the ordering and lookups of the parsed key tree. Both maps of a key sort through the
 * same folding comparison, so a lookup matches in whatever ASCII case the caller uses, and a path
 * is walked one child map at a time.
 */
#include "platform/registry_tree.h"

#include <utility>

namespace vavazav::platform {

namespace {

unsigned char Folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

// "Ab" and "ab" are equivalent because neither is less. "_" (0x5F) sorts before "B", which is
// compared as "b" (0x62).
bool FoldedLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Folded(a[i]);
    const unsigned char y = Folded(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

const RegKey* RegKey::Child(std::string_view name) const {
  auto it = children.find(name);
  return it == children.end() ? nullptr : it->second.get();
}

// An existing child keeps its first spelling.
RegKey* RegKey::AddChild(std::string_view name) {
  auto it = children.find(name);
  if (it == children.end()) {
    it = children.emplace(std::string(name), std::make_unique<RegKey>()).first;
  }
  return it->second.get();
}

const RegValue* RegKey::Value(std::string_view name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

// Replacing changes the data only; the key keeps its first spelling.
void RegKey::SetValue(std::string_view name, RegValue value) {
  auto it = values.find(name);
  if (it != values.end()) {
    it->second = std::move(value);
  } else {
    values.emplace(std::string(name), std::move(value));
  }
}

// Empty `parts` give `from` itself.
const RegKey* FindKey(const RegKey* from, const std::vector<std::string_view>& parts) {
  const RegKey* key = from;
  for (std::string_view part : parts) {
    key = key->Child(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

}  // namespace vavazav::platform
