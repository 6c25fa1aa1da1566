#include "platform/registry_tree.h"

#include <utility>

namespace vavazav::platform {

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

const RegKey* RegKey::Child(std::string_view name) const {
  auto it = children.find(FoldName(name));
  return it == children.end() ? nullptr : it->second.get();
}

RegKey* RegKey::AddChild(std::string_view name) {
  std::unique_ptr<RegKey>& slot = children[FoldName(name)];
  if (!slot) {
    slot = std::make_unique<RegKey>();
    slot->name = std::string(name);
  }
  return slot.get();
}

const RegValue* RegKey::Value(std::string_view name) const {
  auto it = values.find(FoldName(name));
  return it == values.end() ? nullptr : &it->second;
}

void RegKey::SetValue(std::string_view name, RegValue value) {
  values.insert_or_assign(FoldName(name), std::move(value));
}

const RegKey* FindKey(const RegKey* from, const std::vector<std::string_view>& parts) {
  const RegKey* key = from;
  for (std::string_view part : parts) {
    key = key->Child(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

}  // namespace vavazav::platform
