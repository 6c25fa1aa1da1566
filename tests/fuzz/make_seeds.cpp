// vavazav-fuzz-seeds OUT: seed corpora for the fuzz targets, from a tiny demo installation.
//   OUT/registry/  the demo's system.reg and regedit exports of the same keys
//   OUT/market/    each demo market as a market input, with several control settings

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/unicode.h"
#include "tests/fuzz/market_input.h"
#include "tests/support/installation.h"

namespace {

using vavazav::fuzz::FileImage;
using vavazav::fuzz::MarketInput;

// The demo's keys as a regedit export; `crlf` and the header select the flavour.
std::string RegeditExport(const std::string& header, const char* eol) {
  std::string text = header + eol + eol;
  auto line = [&](const std::string& s) { text += s + eol; };
  line("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\vek\\VELTRANO]");
  line("\"InstPath\"=\"C:\\\\VELTRANO\"");
  line("\"Note\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00");
  line("\"Gone\"=-");
  line("");
  for (const char* market : {"SH", "SZ"}) {
    line(std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\vek\\VELTRANO\\Market\\") +
         market + "]");
    line("\"Closetime1\"=dword:0000046a");
    line("\"opentime1\"=dword:000003a2");
    line("\"closetime2\"=dword:000005dc");
    line("\"opentime2\"=hex(4):14,05,00,00");
    line("@=\"default\"");
    line("");
  }
  line("[-HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\vek\\Old]");
  line("[HKEY_CURRENT_USER\\Software\\vek\\VELTRANO]");
  line("\"InstPath\"=\"C:\\\\user\"");
  return text;
}

std::string Utf16WithBom(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : vavazav::platform::Utf8ToUtf16(utf8)) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// A market of 4 slots (a 27574-byte stkInfo60.dat) whose stocks have some of everything the
// short demo series may lack: ex-rights records of each kind, 1-minute bars, today's ticks.
vavazav::test::MarketData SmallMarket() {
  using vavazav::test::BarData;
  constexpr int32_t kDay0 = 1704153600;  // 2024-01-02
  constexpr int32_t kToday = kDay0 + 10 * 86400;
  vavazav::test::MarketData m;
  m.name = "SZ";
  m.capacity = 4;
  for (int k = 0; k < 2; ++k) {
    vavazav::test::StockData s;
    s.code = "00000" + std::to_string(k + 1);
    s.name_gbk = "\xC6\xBD\xB0\xB2";  // two CP936 characters
    s.quote = {2, kToday + 36000, 9.5f, 9.8f, 10.5f, 9.4f, 10.1f, 5000, 50000, 7};
    for (int i = 0; i < 8; ++i) {
      const auto f = static_cast<float>(i);
      s.day.push_back(
          BarData{kDay0 + i * 86400, 10 + f, 11 + f, 9 + f, 10.5f + f, 100, 1000, {1, 2, 0, 0}});
      s.min1.push_back(
          BarData{kToday - 86400 + 9 * 3600 + 60 * (31 + i), 10, 11, 9, 10, 5, 50, {}});
      s.min5.push_back(
          BarData{kToday - 86400 + 9 * 3600 + 300 * (7 + i), 10, 11, 9, 10, 5, 50, {}});
      vavazav::test::TickData t;
      t.time = kToday + 9 * 3600 + 1800 + 40 * i;
      t.price = 10 + 0.01f * f;
      t.volume = 100 * (f + 1);
      t.amount = 1000 * (f + 1);
      t.flags = static_cast<uint8_t>(i % 2 == 0 ? 128 : 224);
      t.bid_offset = {-1, -2, -3, -4, -5};
      t.ask_offset = {1, 2, 3, 4, 5};
      s.ticks.push_back(t);
    }
    s.ex_rights = {{kDay0 + 2 * 86400, 0, 0, 0, 0.5f},
                   {kDay0 + 4 * 86400, 1.0f, 0, 0, 0},
                   {kDay0 + 6 * 86400, 0, 0.3f, 5.0f, 0.1f}};
    s.finance.update_date = 20240101;
    s.finance.report_date = 20231231;
    s.finance.listing_date = 19910403;
    s.finance.figures[0] = 1.5f;
    m.stocks.push_back(s);
  }
  return m;
}

void Save(const std::filesystem::path& path, const std::string& bytes) {
  vavazav::test::WriteFileBytes(path.string(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every platform (a Chinese folder on Windows).
  vavazav::platform::CommandLine command_line(argc, argv);
  argc = command_line.argc();
  argv = command_line.argv();
  if (argc != 2) {
    std::fprintf(stderr, "usage: vavazav-fuzz-seeds OUT\n");
    return 2;
  }
  try {
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out / "registry");
    std::filesystem::create_directories(out / "market");

    vavazav::test::TempDir scratch;
    vavazav::test::DemoOptions options;
    options.stocks = 3;
    // Small series: formatting the grids is most of a run's cost. The 1-minute file shares its
    // reader with the 5-minute one.
    options.days = 20;
    options.ticks = 30;
    options.min1_days = 0;
    options.min5_days = 2;
    const auto w = vavazav::test::WriteDemoInstallation(options, scratch.path() + "/prefix");

    Save(out / "registry" / "system.reg", vavazav::test::ReadFileBytes(w.registry_file));
    const std::string regedit5 = RegeditExport("Windows Registry Editor Version 5.00", "\r\n");
    Save(out / "registry" / "regedit5-utf16.reg", Utf16WithBom(regedit5));
    Save(out / "registry" / "regedit5-utf8.reg", regedit5);
    Save(out / "registry" / "regedit4.reg", RegeditExport("REGEDIT4", "\n"));

    // Control settings: plain; adjusted with 3-day and 15-minute periods and a shrink; the
    // registry's sessions replaced by garbage ones; negative periods and every stock.
    const std::vector<std::vector<uint8_t>> controls = {
        {0, 0, 1, 1},
        {2, 1 | 2 | 8, 3, 15, 0, 0, 3, 128},
        {1,    4,    1,    5,    3,    4,    0,    0,    0x2a, 0x02,
         0x80, 0x0b, 0xff, 0x7f, 0x00, 0x80, 0x00, 0x00, 0xe8, 0x03},
        {3, 1 | 8, 0xff, 0xfb, 0, 0, 1, 0},
    };
    vavazav::test::WriteMarketFiles(SmallMarket(), scratch.path() + "/small");
    for (const char* market : {"SH", "SZ", "small"}) {
      const std::string folder =
          std::string(market) == "small" ? scratch.path() + "/small" : w.market_dir(market);
      MarketInput input = vavazav::fuzz::MarketInputOfFolder(folder);
      for (size_t c = 0; c < controls.size(); ++c) {
        input.control.fill(0);
        std::copy(controls[c].begin(), controls[c].end(), input.control.begin());
        Save(out / "market" / (std::string(market) + "-" + std::to_string(c) + ".bin"),
             vavazav::fuzz::EncodeMarketInput(input));
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vavazav-fuzz-seeds: %s\n", e.what());
    return 1;
  }
}
