#include "tests/support/environment.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/registry.h"

namespace vavazav::test {

namespace {

#ifdef _WIN32
// The same name with one kind of separator and ASCII letters in lower case, for comparing
// Windows paths.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string TempFolder() {
  const std::u8string text = std::filesystem::temp_directory_path().u8string();
  return Folded(std::string(text.begin(), text.end()));
}

// Windows takes drive names as they are, so the written prefix is reached the way Wine would:
// X:\rest is the prefix's drive_x\rest. Names in the temporary folder, where the tests write
// every installation, are real paths already and stay (an InstPath naming another written
// installation, say); so does everything without a drive letter.
class PrefixFileSystem : public platform::FileSystem {
 public:
  explicit PrefixFileSystem(std::string prefix_dir)
      : prefix_dir_(std::move(prefix_dir)),
        temp_folder_(TempFolder()),
        native_(platform::MakeNativeFileSystem()) {}

  std::unique_ptr<platform::FileStream> OpenReadShared(const std::string& name) override {
    return native_->OpenReadShared(MapName(name));
  }
  bool FileExists(const std::string& name) override { return native_->FileExists(MapName(name)); }
  std::string MapName(const std::string& name) override {
    const bool drive = name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/') &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (!drive || Folded(name).starts_with(temp_folder_)) return name;
    const char letter = static_cast<char>(name[0] >= 'a' ? name[0] : name[0] - 'A' + 'a');
    return prefix_dir_ + "\\drive_" + letter + name.substr(2);
  }

 private:
  std::string prefix_dir_;
  std::string temp_folder_;
  std::shared_ptr<platform::FileSystem> native_;
};
#endif

}  // namespace

platform::Environment EnvironmentFor(const WrittenInstallation& w,
                                     std::shared_ptr<platform::MessageSink> sink) {
  platform::Environment env;
  env.registry = platform::LoadRegistryFile(w.registry_file);
#ifdef _WIN32
  env.files = std::make_shared<PrefixFileSystem>(w.prefix_dir);
#else
  env.files = platform::MakeNativeFileSystem(w.prefix_dir);
#endif
  env.messages = sink ? std::move(sink) : std::make_shared<RecordingMessageSink>();
  return env;
}

}  // namespace vavazav::test
