#include "tests/fuzz/registry_input.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/catalog/zong_li.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace vavazav::fuzz {

namespace {

// Keys visited per input: bounds the walk of a store with very many keys.
constexpr int kMaxKeys = 256;
constexpr int kMaxDepth = 16;

// The value names the catalog asks for, and the key's own default value.
const char* const kValueNames[] = {"InstPath", "Closetime1", "closetime2", "opentime1", "", "@"};

class DiscardMessages : public platform::MessageSink {
 public:
  void ShowMessage(const std::string&) override {}
};

// Opens nothing: a discovery that gets as far as a market's files fails there.
class NoFiles : public platform::FileSystem {
 public:
  std::unique_ptr<platform::FileStream> OpenReadShared(const std::string& name) override {
    throw platform::FileOpenError(name, "No such file.");
  }
  bool FileExists(const std::string&) override { return false; }
  std::string MapName(const std::string& name) override { return name; }
};

// The file every input of the process is written to, so that it is read back through the file
// layer (open, size check, read) as the native store reads system.reg. Removed at exit.
class ScratchFile {
 public:
  ScratchFile() {
    std::random_device random;
    const std::string name = "vavazav-fuzz-" + std::to_string(random()) + ".reg";
    path_ = std::filesystem::temp_directory_path() / name;
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Writes `bytes` as the whole file; returns its name as the file layer takes it (UTF-8).
  std::string Write(std::string_view bytes) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::u8string name = path_.u8string();
    return std::string(name.begin(), name.end());
  }

 private:
  std::filesystem::path path_;
};

template <typename Step>
void Guarded(Step step) {
  try {
    step();
  } catch (const platform::RegistryError&) {
  }
}

void ReadValues(platform::RegistrySession& s, const std::vector<std::string>& extra) {
  auto read = [&](const std::string& name) {
    s.ValueExists(name);
    Guarded([&] { s.ReadString(name); });
    Guarded([&] { s.ReadInteger(name); });
  };
  for (const char* name : kValueNames) read(name);
  for (const std::string& name : extra) read(name);
}

// Depth first over the subkeys, through relative opens; the path is reopened absolutely after
// each child so that the session's current key is the parent again.
void Walk(platform::RegistrySession& s, const std::string& path, int depth, int& visited) {
  if (++visited > kMaxKeys || depth > kMaxDepth) return;
  const std::vector<std::string> names = s.GetKeyNames();
  ReadValues(s, names);
  for (const std::string& name : names) {
    if (visited > kMaxKeys) return;
    if (!s.OpenKey(name)) continue;
    Walk(s, path + "\\" + name, depth + 1, visited);
    s.CloseKey();
    if (!path.empty() && !s.OpenKey("\\" + path)) return;
  }
}

}  // namespace

void RunRegistryInput(std::string_view bytes) {
  std::shared_ptr<platform::RegistryStore> store;
  static ScratchFile file;
  try {
    store = platform::LoadRegistryFile(file.Write(bytes));
  } catch (const platform::RegistryError&) {
    return;
  }
  {
    std::unique_ptr<platform::RegistrySession> s = store->OpenSession();
    int visited = 0;
    Walk(*s, "", 0, visited);
    // The product's keys, in both views, as discovery opens them.
    for (const char* path : {"Software\\vek\\VELTRANO\\Market", "\\Software\\Wow6432Node"}) {
      if (s->OpenKey(path)) {
        visited = 0;
        Walk(*s, path[0] == '\\' ? std::string(path + 1) : std::string(path), 0, visited);
      }
      s->CloseKey();
    }
  }
  platform::Environment env;
  env.registry = store;
  env.files = std::make_shared<NoFiles>();
  env.messages = std::make_shared<DiscardMessages>();
  try {
    data::catalog::TZongLi catalog(env);
    catalog.GetMarketCount();
  } catch (const platform::Error&) {
  }
}

}  // namespace vavazav::fuzz
