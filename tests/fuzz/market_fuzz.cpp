// libFuzzer target: a whole market folder from the input (see market_input.h), driven through
// the catalog, every reader and every presenter.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "tests/fuzz/market_input.h"

namespace {

// The files are rewritten for every input: on a tmpfs when there is one.
class ScratchRoot {
 public:
  ScratchRoot() {
    const char* base = std::getenv("VAVAZAV_FUZZ_DIR");
    std::string dir =
        base && *base ? base : (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    std::string pattern = dir + "/vavazav-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    path_ = pattern;
  }
  ~ScratchRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so that the folder goes when the fuzzer exits normally.
  static ScratchRoot root;
  static vavazav::fuzz::MarketSandbox sandbox(root.path());
  sandbox.Run(std::span<const uint8_t>(data, size));
  return 0;
}
