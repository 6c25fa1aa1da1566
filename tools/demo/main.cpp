// vavazav-demo: writes a deterministic demo installation of the other application, laid out as
// under Wine, for the viewer, the exporter, the benchmarks and the end-to-end tests.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/utf8_path.h"
#include "tools/installation/demo.h"
#include "tools/installation/installation.h"

namespace {

// main prints this text whole for --help and after the problem line of a usage error. The #ifdef
// falls inside one run of adjacent literals, so each branch has to end the expression with its own
// semicolon.
constexpr const char* kUsage =
    "usage: vavazav-demo --out PREFIX [options]\n"
    "\n"
    "Writes a demo installation into the Wine prefix folder PREFIX: system.reg, dosdevices/c:\n"
    "and the markets SH and SZ under drive_c/VELTRANO. The same options give the same files.\n"
    "\n"
    "options:\n"
    "  --stocks N      stocks per market (0 to 5999, default 300)\n"
    "  --seed S        seed of the random walks (default 1)\n"
    "  --today DATE    the day of the ticks and the quote, YYYY-MM-DD (default 2026-12-18)\n"
    "  --days D        daily bars per stock (0 to 6400, default 1000)\n"
    "  --ticks T       ticks of today per stock (0 to 5900, default 3000)\n"
    "  --min1-days N   trading days of 1-minute bars (0 to 53, default 5)\n"
    "  --min5-days N   trading days of 5-minute bars (0 to 133, default 20)\n"
    "  --help          this text\n"
    "\n"
    "example:\n"
#ifdef _WIN32
    "  vavazav-demo --out C:\\vavazav-demo\n"
    "  vavazav --registry C:\\vavazav-demo\\system.reg\n"
    "  vavazav-export --registry C:\\vavazav-demo\\system.reg stocks\n";
#else
    "  vavazav-demo --out build/demo/prefix && WINEPREFIX=build/demo/prefix vavazav\n";
#endif

// Text for stdout and stderr, which may be a Windows console window (names can be Chinese).
void Out(const std::string& text) {
  // Created at the first call and kept until the process ends, so successive calls write through
  // the same stream.
  static vavazav::platform::ConsoleStream out(stdout);
  out.Write(text);
}
void Err(const std::string& text) {
  static vavazav::platform::ConsoleStream err(stderr);
  err.Write(text);
}

// The text goes to stderr, so stdout stays empty on a usage error. main returns the 2 as its exit
// status, apart from the 1 of a failed write.
int Usage(const std::string& problem) {
  Err("vavazav-demo: " + problem + "\n\n" + kUsage);
  return 2;
}

// A decimal number without sign, blanks or trailing characters.
bool ParseUnsigned(std::string_view text, uint64_t max, uint64_t& out) {
  // UINT64_MAX has 20 digits. A longer text is refused even when it is only padded with leading
  // zeros.
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so value * 10 + digit can neither pass max nor wrap. With max
    // 5999, "5999" arrives at 599 and digit 9: (5999 - 9) / 10 is 599, accepted. "6000" arrives at
    // 600 and digit 0: 600 is above 599, refused. max must be at least 9, or max - digit would
    // wrap.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  // Assigned only on success: a refused text leaves the caller's number as it was.
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every platform (a Chinese folder on Windows).
  vavazav::platform::CommandLine command_line(argc, argv);
  // From here on the loop reads command_line's arguments, and arg and value are views into them,
  // so command_line has to outlive the loop.
  argc = command_line.argc();
  argv = command_line.argv();
  vavazav::tools::installation::DemoOptions options;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Acts as soon as it is reached: options after it are not looked at, while a bad one before it
    // has already ended the run.
    if (arg == "--help" || arg == "-h") {
      Out(kUsage);
      return 0;
    }
    std::string_view value;
    const size_t equals = arg.find('=');
    // Splits at the first "=", so a value may contain more of them: "--out=a=b" gives the folder
    // "a=b".
    if (arg.substr(0, 2) == "--" && equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    } else if (i + 1 < argc) {
      // The next argument is taken as the value whatever it looks like: "--out --seed" names a
      // folder "--seed". The increment keeps the loop from reading it again as an option.
      value = argv[++i];
    } else {
      return Usage(std::string(arg) + " needs a value");
    }
    uint64_t number = 0;
    // The cast to int32_t loses nothing as long as max fits in one. On failure target keeps its
    // default.
    auto count = [&](int32_t& target, uint64_t max) {
      if (!ParseUnsigned(value, max, number)) return false;
      target = static_cast<int32_t>(number);
      return true;
    };
    bool ok = true;
    if (arg == "--out") {
      out = value;
      ok = !out.empty();
    } else if (arg == "--stocks") {
      ok = count(options.stocks, vavazav::tools::installation::kMaxDemoStocks);
    } else if (arg == "--seed") {
      ok = ParseUnsigned(value, UINT64_MAX, options.seed);
    } else if (arg == "--today") {
      // Stored before it is checked, which does no harm: a bad date leaves through Usage below
      // before the options are used.
      options.today = value;
      ok = vavazav::tools::installation::DaysFromIsoDate(value).has_value();
    } else if (arg == "--days") {
      ok = count(options.days, vavazav::tools::installation::kMaxDemoDays);
    } else if (arg == "--ticks") {
      ok = count(options.ticks, vavazav::tools::installation::kMaxDemoTicks);
    } else if (arg == "--min1-days") {
      ok = count(options.min1_days, vavazav::tools::installation::kMaxDemoMin1Days);
    } else if (arg == "--min5-days") {
      ok = count(options.min5_days, vavazav::tools::installation::kMaxDemoMin5Days);
    } else {
      return Usage("unknown option " + std::string(arg));
    }
    if (!ok) return Usage("bad value for " + std::string(arg) + ": '" + std::string(value) + "'");
  }
  // Checked after the loop, so --out may stand anywhere among the options. When an option is
  // repeated, the last value counts.
  if (out.empty()) return Usage("--out PREFIX is required");

  try {
    std::vector<std::string> notes;
    // Runs before the write so that the notes appear first, even when the write then fails.
    vavazav::tools::installation::FitDemoOptions(options, &notes);
    for (const std::string& note : notes) Err("vavazav-demo: " + note + "\n");
    // The steady clock does not jump when the system time is set, so the difference is a true
    // duration.
    const auto start = std::chrono::steady_clock::now();
    const auto w = vavazav::tools::installation::WriteDemoInstallation(options, out);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", took.count());
    // The folder in the system's own separators (backslashes on Windows).
    const std::string shown = vavazav::platform::Utf8FromPath(
        vavazav::platform::PathFromUtf8(w.inst_dir).make_preferred());
    Out("wrote " + shown + ": markets SH and SZ, " + std::to_string(options.stocks) +
        " stocks each, in " + seconds + " s\n");
  } catch (const std::exception& e) {
    Err("vavazav-demo: " + std::string(e.what()) + "\n");
    return 1;
  }
  return 0;
}
