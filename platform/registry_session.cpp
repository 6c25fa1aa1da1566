// The registry store over a parsed .reg file: sessions walking its key tree.
#include <memory>
#include <utility>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/registry_parser.h"
#include "platform/registry_tree.h"
#include "platform/registry_view.h"

namespace vavazav::platform {

namespace {

// Serves registry reads from a parsed key tree that a store and its sessions share without
// changing it. A store is built from text, from a file or from an empty root, and hands that root
// to each session it opens. OpenKey moves the session's current key, and later reads look at that
// key, so results depend on the calls made before.
class TextSession : public RegistrySession {
 public:
  explicit TextSession(std::shared_ptr<const RegKey> root) : root_(std::move(root)) {}

  bool OpenKey(std::string_view path) override {
    const bool absolute = current_ == nullptr || (!path.empty() && path[0] == '\\');
    const std::vector<std::string_view> parts = SplitKeyPath(path);
    const RegKey* key = nullptr;
    if (absolute) {
      // The lambda leaves its lookup in key, so the result comes from the view tried last. A path
      // without two views is looked up unchanged in either view.
      rule_.OpenAbsolute(parts, [&](RegistryView view) {
        key = FindKey(root_.get(), view == RegistryView::k32Bit && HasTwoViews(parts)
                                       ? In32BitView(parts)
                                       : parts);
        return key != nullptr;
      });
    } else {
      key = FindKey(current_, parts);
    }
    // A failed open leaves the earlier key current, so later relative opens still start there.
    if (key == nullptr) return false;
    current_ = key;
    return true;
  }

  // The view rule is kept, so a view settled earlier still holds for the next open.
  void CloseKey() override { current_ = nullptr; }

  std::string ReadString(std::string_view name) override {
    const RegValue* value = Current()->Value(name);
    // An empty string value also gives "", so only ValueExists tells it from an absent one.
    if (value == nullptr) return "";
    if (value->type != kRegSz && value->type != kRegExpandSz) throw InvalidDataTypeError(name);
    return value->data;
  }

  std::vector<std::string> GetKeyNames() override {
    std::vector<std::string> names;
    for (const auto& [name, child] : Current()->children) names.push_back(name);
    return names;
  }

  bool ValueExists(std::string_view name) override { return Current()->Value(name) != nullptr; }

  int32_t ReadInteger(std::string_view name) override {
    const RegValue* value = Current()->Value(name);
    if (value == nullptr) throw NoDataError(name);
    // A hex(4) value can hold any number of bytes, and the loop below needs exactly four.
    if (value->type != kRegDword || value->data.size() != 4) throw InvalidDataTypeError(name);
    uint32_t v = 0;
    // The lowest byte is stored first: 2c 01 00 00 gives 300, and ff ff ff ff gives -1.
    for (int i = 3; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(value->data[static_cast<size_t>(i)]);
    }
    return static_cast<int32_t>(v);
  }

 private:
  // With no key open, values and subkeys are those of HKEY_LOCAL_MACHINE itself.
  const RegKey* Current() const { return current_ != nullptr ? current_ : root_.get(); }

  // The 32-bit view of a path that has two: "Software\Wow6432Node\...".
  static std::vector<std::string_view> In32BitView(std::vector<std::string_view> parts) {
    // Needs at least one part. The list is a copy, so the caller's parts stay unchanged for the
    // native view.
    parts.insert(parts.begin() + 1, "Wow6432Node");
    return parts;
  }

  std::shared_ptr<const RegKey> root_;
  // Points into the tree that root_ keeps alive.
  const RegKey* current_ = nullptr;
  RegistryViewRule rule_;
};

class TextRegistryStore : public RegistryStore {
 public:
  explicit TextRegistryStore(std::shared_ptr<const RegKey> root) : root_(std::move(root)) {}
  std::unique_ptr<RegistrySession> OpenSession() override {
    return std::make_unique<TextSession>(root_);
  }

 private:
  std::shared_ptr<const RegKey> root_;
};

}  // namespace

std::shared_ptr<RegistryStore> ParseRegistryText(std::string_view bytes,
                                                 const std::string& source_name) {
  return std::make_shared<TextRegistryStore>(ParseRegistryTree(bytes, source_name));
}

std::shared_ptr<RegistryStore> LoadRegistryFile(const std::string& path) {
  std::unique_ptr<FileStream> stream = MakeNativeFileSystem()->OpenReadShared(path);
  return std::make_shared<TextRegistryStore>(ReadRegistryTree(*stream, path));
}

std::shared_ptr<RegistryStore> MakeEmptyRegistry() {
  return std::make_shared<TextRegistryStore>(std::make_shared<RegKey>());
}

}  // namespace vavazav::platform
