// The exporter as scripts use it: the built program against written installations.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "data/catalog/zong_li.h"
#include "platform/bytes.h"
#include "platform/text.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"
#include "tests/tools/run_program.h"
#include "tests/tools/string_console.h"
#include "tools/export/exporter.h"
#include "tools/export/table_format.h"
#include "view/columns.h"
#include "view/request.h"
#include "view/string_grid.h"

#ifdef _WIN32
#include "platform/win32.h"
#endif

namespace vavazav::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

#ifdef _WIN32
// The program beside this one's folder: a cross build's paths are the build machine's.
std::string ExportProgram() {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string path = platform::Narrow(self, length);
  return path.substr(0, path.find_last_of("\\/") + 1) + VAVAZAV_EXPORT_PROGRAM;
}
const std::string kProgram = ExportProgram();
#else
constexpr char kProgram[] = VAVAZAV_EXPORT_PROGRAM;
#endif

// Whether `text` is `head`, one or more digits, then `tail` (GoogleTest's regular expressions
// differ between POSIX and Windows).
bool IsTextDigitsText(const std::string& text, const std::string& head, const std::string& tail) {
  if (text.size() <= head.size() + tail.size() || !text.starts_with(head) ||
      !text.ends_with(tail)) {
    return false;
  }
  const std::string digits = text.substr(head.size(), text.size() - head.size() - tail.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int32_t Day(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return static_cast<int32_t>(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count()) *
         86400;
}

BarData Bar(int32_t time, float o, float h, float l, float c, float v, float a) {
  BarData b;
  b.time = time;
  b.open = o;
  b.high = h;
  b.low = l;
  b.close = c;
  b.volume = v;
  b.amount = a;
  return b;
}

StockData Stock(const std::string& code, const std::string& name_utf8) {
  StockData s;
  s.code = code;
  s.name_gbk = platform::Utf8ToCp936(name_utf8);
  return s;
}

// SZ000001 with everything; the other stocks test names and codes.
Installation MainInstallation() {
  StockData pingan = Stock("000001", "平安银行");
  pingan.day = {Bar(Day(2024, 1, 2), 10, 10.5f, 9.5f, 10, 1000, 10000),
                Bar(Day(2024, 1, 3), 10, 11, 10, 10.5f, 2000, 21000),
                Bar(Day(2024, 1, 4), 10.5f, 11, 10, 11, 1500, 16000)};
  pingan.ex_rights = {{Day(2023, 6, 1), 0.3f, 0, 0, 0}, {Day(2024, 1, 4), 0, 0, 0, 0.5f}};
  QuoteData& q = pingan.quote;
  q.time = Day(2024, 1, 8) + 10 * 3600;
  q.prev_close = 11;
  q.open = 11;
  q.high = 11.5f;
  q.low = 10.75f;
  q.close = 11.25f;
  q.volume = 800;
  q.amount = 9000;
  q.limit_up = 12.1f;
  q.limit_down = 9.9f;
  q.bid_price = {11.25f, 11.24f, 11.23f, 11.22f, 11.21f};
  q.bid_volume = {10, 20, 30, 40, 50};
  q.ask_price = {11.26f, 11.27f, 11.28f, 11.29f, 11.3f};
  q.ask_volume = {1, 2, 3, 4, 5};
  const int32_t open = Day(2024, 1, 8) + 9 * 3600 + 30 * 60;
  for (int i = 0; i < 3; ++i) {
    TickData t;
    t.time = open + 60 * i;
    t.price = 11 + 0.125f * static_cast<float>(i);
    t.volume = i == 0 ? 100 : i == 1 ? 300 : 450;
    t.amount = t.volume * 11;
    t.trade_count_low = static_cast<uint16_t>(i + 1);
    t.flags = i == 1 ? 192 : 128;
    pingan.ticks.push_back(t);
  }
  pingan.min1 = {Bar(Day(2024, 1, 5) + 9 * 3600 + 31 * 60, 10, 10.25f, 10, 10.25f, 10, 100),
                 Bar(Day(2024, 1, 5) + 9 * 3600 + 32 * 60, 10.25f, 10.5f, 10.25f, 10.5f, 20, 205)};
  pingan.finance.update_date = 20240105;
  pingan.finance.report_date = 20230930;
  pingan.finance.listing_date = 19910403;
  for (size_t i = 0; i < pingan.finance.figures.size(); ++i) {
    pingan.finance.figures[i] = static_cast<float>(i) + 0.5f;
  }

  MarketData sh;
  sh.name = "SH";
  sh.stocks = {Stock("600000", "浦发银行")};
  sh.stocks[0].day = {Bar(Day(2024, 1, 4), 7, 7.5f, 6.5f, 7.25f, 100, 725),
                      Bar(Day(2024, 1, 5), 7.25f, 7.25f, 6.98f, 6.98f, 100, 698)};
  MarketData sz;
  sz.name = "SZ";
  sz.stocks = {pingan,
               Stock("000002", "=1+2"),
               Stock("../x", "坏代码"),
               Stock("", "空"),
               Stock(".hid", "隐藏"),
               Stock("000001", "重复"),
               Stock("000003", "a\tb,c")};
  sz.stocks[1].day = {Bar(Day(2024, 1, 4), 20, 21, 19, 20.5f, 300, 6150)};
  Installation described;
  described.markets = {sh, sz};
  return described;
}

class ExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    main_ =
        new WrittenInstallation(WriteInstallation(MainInstallation(), dir_->path() + "/prefix"));
  }
  static void TearDownTestSuite() {
    delete main_;
    delete dir_;
  }
  // The program with --registry of the main installation.
  ProgramResult Export(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), {"--registry", main_->registry_file});
    return Run(args, env);
  }
  ProgramResult Run(const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}) {
    return RunProgram(kProgram, args, scratch_.path(), env);
  }

  static TempDir* dir_;
  static WrittenInstallation* main_;
  TempDir scratch_;
};

TempDir* ExportTest::dir_ = nullptr;
WrittenInstallation* ExportTest::main_ = nullptr;

TEST_F(ExportTest, DailyBarsExactlyAsTheGridShowsThem) {
  const std::string header = ",时间,开盘,最高,最低,收盘,成交量,成交额\r\n";
  const std::string today = "4,2024-01-08,11,11.5,10.75,11.25,800,9000\r\n";
  const std::string on_event = "3,2024-01-04,10.5,11,10,11,1500,16000\r\n";
  {
    ProgramResult r = Export({"day", "SZ000001"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, header + today + on_event +
                         "2,2024-01-03,10,11,10,10.5,2000,21000\r\n"
                         "1,2024-01-02,10,10.5,9.5,10,1000,10000\r\n");
    EXPECT_TRUE(IsTextDigitsText(r.err, "label: 平安银行 4 ms:", "\n")) << r.err;
  }
  {
    // The dividend of 0.5 on 2024-01-04 lowers the prices of the two bars before it.
    ProgramResult r = Export({"--adjust", "day", "SZ000001"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, header + today + on_event +
                         "2,2024-01-03,9.5,10.5,9.5,10,2000,21000\r\n"
                         "1,2024-01-02,9.5,10,9,9.5,1000,10000\r\n");
  }
}

TEST_F(ExportTest, ExRightsRecordsExactly) {
  ProgramResult r = Export({"--numbers", "exact", "exrights", "SZ000001"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out,
            "日期,送股比例,配股比例,配股价格,分红\r\n"
            "2023-06-01,0.300000011920929,0,0,0\r\n"
            "2024-01-04,0,0,0,0.5\r\n");
  EXPECT_EQ(r.err, "label: 平安银行2\n");
}

TEST_F(ExportTest, NumbersAreShortUnlessExactOrPriceIsAsked) {
  const std::string bar = "1,2024-01-04,7,7.5,6.5,7.25,100,725\r\n";
  ProgramResult plain = Export({"day", "SH600000"});
  EXPECT_EQ(plain.exit_status, 0) << plain.err;
  EXPECT_THAT(plain.out, HasSubstr("\r\n2,2024-01-05,7.25,7.25,6.98,6.98,100,698\r\n" + bar));
  EXPECT_EQ(Export({"--numbers", "short", "day", "SH600000"}).out, plain.out);
  EXPECT_THAT(
      Export({"--numbers=exact", "day", "SH600000"}).out,
      HasSubstr("\r\n2,2024-01-05,7.25,7.25,6.98000001907349,6.98000001907349,100,698\r\n" + bar));
  EXPECT_THAT(Export({"exrights", "SZ000001"}).out, HasSubstr("\r\n2023-06-01,0.3,0,0,0\r\n"));
  // The viewer's price text: the stock's decimals (2 here) on prices, other numbers short.
  EXPECT_THAT(Export({"--numbers", "price", "day", "SH600000"}).out,
              HasSubstr("\r\n2,2024-01-05,7.25,7.25,6.98,6.98,100,698\r\n"
                        "1,2024-01-04,7.00,7.50,6.50,7.25,100,725\r\n"));
  EXPECT_THAT(Export({"--numbers", "price", "exrights", "SZ000001"}).out,
              HasSubstr("\r\n2023-06-01,0.3,0,0.00,0\r\n"));
#ifndef _WIN32
  // The decimal separator of the system formats stays (the C library's locale; Windows takes
  // the user's formats from its own locale API).
  EXPECT_THAT(Export({"--system-formats", "day", "SH600000"}, {"LC_ALL=de_DE.UTF-8"}).out,
              HasSubstr("\r\n2,05.01.2024,\"7,25\",\"7,25\",\"6,98\",\"6,98\",100,698\r\n"));
#endif
}

TEST_F(ExportTest, StocksListingInCsvAndTsv) {
  ProgramResult csv = Export({"stocks"});
  EXPECT_EQ(csv.exit_status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "market,slot,code,name\r\n"
            "SH,0,600000,浦发银行\r\n"
            "SZ,0,000001,平安银行\r\n"
            "SZ,1,000002,'=1+2\r\n"
            "SZ,2,../x,坏代码\r\n"
            "SZ,4,.hid,隐藏\r\n"
            "SZ,5,000001,重复\r\n"
            "SZ,6,000003,\"a\tb,c\"\r\n");
  // A slot with an empty code names no stock (a record not written yet, or a file in a rewrite).
  EXPECT_EQ(csv.err, "vavazav-export: warning: skipped slot 3 of SZ: the code is empty\n");

  ProgramResult tsv = Export({"--format", "tsv", "stocks"});
  EXPECT_EQ(tsv.exit_status, 0) << tsv.err;
  EXPECT_EQ(tsv.out,
            "market\tslot\tcode\tname\n"
            "SH\t0\t600000\t浦发银行\n"
            "SZ\t0\t000001\t平安银行\n"
            "SZ\t1\t000002\t'=1+2\n"
            "SZ\t2\t../x\t坏代码\n"
            "SZ\t4\t.hid\t隐藏\n"
            "SZ\t5\t000001\t重复\n"
            "SZ\t6\t000003\ta b,c\n");
}

// Every kind prints exactly the grid its presenter fills in a fresh window, all rows, every
// row with ColCount cells.
TEST_F(ExportTest, EveryKindPrintsThePresentersGrid) {
  const int quote = view::ColumnCount(view::kQuoteColumns);
  const int ticks = view::ColumnCount(view::kTickColumns);
  const int bars = view::ColumnCount(view::kBarColumns);
  const int finance = view::ColumnCount(view::kFinanceColumns);
  const int exrights = view::ColumnCount(view::kExRightsColumns);
  const struct {
    std::vector<std::string> args;
    view::Kind kind;
    int32_t count;
    bool adjust;
    int rows, cols;
  } cases[] = {
      {{"quote", "SZ000001"}, view::Kind::kQuote, 1, false, 2, quote},
      {{"ticks", "SZ000001"}, view::Kind::kTicks, 1, false, 4, ticks},
      {{"day", "SZ000001"}, view::Kind::kDay, 1, false, 5, bars},
      // Multi-period series: the four daily bars in groups of three, today's ticks in one
      // 15-minute bar.
      {{"--count", "3", "day", "SZ000001"}, view::Kind::kDay, 3, false, 3, bars},
      {{"--count", "15", "minute", "SZ000001"}, view::Kind::kMinute, 15, false, 2, bars},
      {{"minute", "SZ000001"}, view::Kind::kMinute, 1, false, -1, bars},
      {{"--count", "5", "--adjust", "minute", "SZ000001"}, view::Kind::kMinute, 5, true, -1, bars},
      {{"finance", "SZ000001"}, view::Kind::kFinance, 1, false, 2, finance},
      {{"exrights", "SZ000001"}, view::Kind::kExRights, 1, false, 3, exrights},
      {{"exrights", "SH600000"}, view::Kind::kExRights, 1, false, 1, exrights},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ProgramResult r = Export(c.args);
    ASSERT_EQ(r.exit_status, 0) << r.err;

    auto catalog = std::make_shared<data::catalog::TZongLi>(EnvironmentFor(*main_));
    view::Request request{c.kind, c.args.back(), c.count, c.adjust};
    request.style = tools::StyleOf(tools::ExportOptions{});  // as RunExport does
    view::StringGrid grid;
    view::Present(request, catalog, grid);
    std::string expected;
    tools::AppendGrid(expected, grid, tools::OutputFormat::kCsv);
    EXPECT_EQ(r.out, expected);

    if (c.rows >= 0) {
      EXPECT_EQ(grid.RowCount(), c.rows);
    }
    EXPECT_EQ(grid.ColCount(), c.cols);
    EXPECT_GE(grid.RowCount(), 1);
    EXPECT_THAT(r.err, StartsWith("label: "));
  }
}

TEST_F(ExportTest, KeysGoToTheCatalogUnchanged) {
  const std::string expected = Export({"exrights", "SZ000001"}).out;
  for (std::string key : {"sz000001", "  SZ000001 ", "\tsZ000001\n"}) {
    SCOPED_TRACE(key);
    ProgramResult r = Export({"exrights", key});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  // The catalog trims only the ends of the whole key: the code is " 000001".
  // ("SZ" alone would find the stock with the empty code.)
  for (std::string key : {"SZ 000001", "SZ000001X", "HK000001", "S", "  ", "sh000001"}) {
    SCOPED_TRACE(key);
    ProgramResult r = Export({"day", key});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vavazav-export: no stock: " + key + "\n");
  }
}

#ifndef _WIN32
TEST_F(ExportTest, WithoutRegistryTheWinePrefixIsUsed) {
  const std::string expected = Export({"exrights", "SZ000001"}).out;
  ProgramResult r = Run({"exrights", "SZ000001"}, {"WINEPREFIX=" + main_->prefix_dir});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}
#endif

TEST_F(ExportTest, BomOnRequest) {
  ProgramResult r = Export({"--bom", "exrights", "SZ000001"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(r.out.substr(3), Export({"exrights", "SZ000001"}).out);
}

#ifndef _WIN32
// The C library's locale; Windows takes the user's formats from its own locale API.
TEST_F(ExportTest, SystemFormatsFollowTheLocale) {
  const std::vector<std::string> german = {"LC_ALL=de_DE.UTF-8"};
  ProgramResult r = Export({"--system-formats", "day", "SZ000001"}, german);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\r\n4,08.01.2024,11,\"11,5\",\"10,75\",\"11,25\",800,9000\r\n"));
  EXPECT_THAT(r.out, HasSubstr("\r\n1,02.01.2024,10,\"10,5\",\"9,5\",10,1000,10000\r\n"));

  ProgramResult ticks =
      Export({"--system-formats", "--format", "tsv", "ticks", "SZ000001"}, german);
  EXPECT_EQ(ticks.exit_status, 0) << ticks.err;
  EXPECT_THAT(ticks.out, HasSubstr("\n3\t08.01.2024 09:32:00\t"));
  EXPECT_THAT(ticks.out, HasSubstr("\t11,25\t"));

  // Without the option the locale does not matter.
  ProgramResult iso = Export({"day", "SZ000001"}, german);
  EXPECT_EQ(iso.out, Export({"day", "SZ000001"}).out);
}
#endif

TEST_F(ExportTest, HelpAndVersion) {
  ProgramResult help = Run({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  for (const char* word : {"Examples", "quote", "ticks", "day", "minute", "finance", "exrights",
                           "stocks", "--registry", "--format", "--system-formats", "--numbers",
                           "--count", "--adjust", "--bom", "--all", "--out", "--version"}) {
    EXPECT_THAT(help.out, HasSubstr(word));
  }
  ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  const std::string& v = version.out;
  const size_t dot1 = v.find('.');
  const size_t dot2 = v.find('.', dot1 + 1);
  EXPECT_TRUE(dot2 != std::string::npos &&
              IsTextDigitsText(v.substr(0, dot1 + 1), "vavazav-export ", ".") &&
              IsTextDigitsText(v.substr(dot1, dot2 - dot1 + 1), ".", ".") &&
              IsTextDigitsText(v.substr(dot2), ".", "\n"))
      << v;
}

TEST_F(ExportTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bars", "SZ000001"},
      {"DAY", "SZ000001"},
      {"day"},
      {"stocks", "SZ000001"},
      {"--format", "xml", "day", "SZ000001"},
      {"--numbers", "long", "day", "SZ000001"},
      {"--numbers", "EXACT", "day", "SZ000001"},
      {"--count", "abc", "day", "SZ000001"},
      {"--count", "", "day", "SZ000001"},
      {"--count", "0", "day", "SZ000001"},
      {"--all", "day"},
      {"--all", "--out", "x", "quote"},
      {"--all", "--out", "x", "day", "SZ000001"},
      {"--out", "x", "stocks"},
      {"-o", "x", "--out", "y", "day", "SZ000001"},
      {"--all", "-o", "x", "--out", "y", "day"},
      {"--watch", "1", "-o", "x", "quote", "SZ000001"},
      {"--watch", "1", "ticks", "SZ000001", "SZ000002"},
      {"--no-such-option", "day", "SZ000001"},
      {"day", "SZ000001", "extra"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    ProgramResult r = Export(args);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("--help"));
  }
  EXPECT_THAT(Export({"--count", "abc", "day", "SZ000001"}).err,
              HasSubstr("'abc' is not a valid integer value"));
}

TEST_F(ExportTest, CountIsConvertedAsTheViewerEditDoes) {
  // The viewer's conversion takes hexadecimal with '$' and a sign.
  EXPECT_EQ(Export({"--count", "$1", "day", "SZ000001"}).out,
            Export({"--count", "1", "day", "SZ000001"}).out);
  EXPECT_EQ(Export({"--count", "$270F", "minute", "SZ000001"}).exit_status, 0);  // 9999
  // The range the viewer's 多日线数 and the Python module accept, for both bar kinds.
  for (const char* count : {"0", "-3", "10000"}) {
    for (const char* kind : {"day", "minute"}) {
      SCOPED_TRACE(std::string(kind) + " " + count);
      const ProgramResult r = Export({"--count", count, kind, "SZ000001"});
      EXPECT_EQ(r.exit_status, 2);
      EXPECT_THAT(r.err, HasSubstr("--count is from 1 to 9999, not "));
    }
  }
}

// Broken installations, each written fresh.
TEST_F(ExportTest, DataLayerFailuresExitWithThree) {
  struct Case {
    const char* name;
    void (*edit_installation)(Installation&);
    void (*edit_files)(const WrittenInstallation&);
    std::string err;  // the whole of stderr, or a part of it when it ends with '*'
  };
  const Case cases[] = {
      {"no product key", [](Installation& s) { s.product_key = false; }, nullptr,
       "vavazav-export: 无Korvel路径\n"},
      {"no Market key", [](Installation& s) { s.market_key = false; }, nullptr,
       "vavazav-export: 无市场\n"},
      {"missing day.dat", [](Installation& s) { s.markets[1].omit_files = {"day.dat"}; }, nullptr,
       "day.dat*"},
      {"truncated stkInfo60.dat", nullptr,
       [](const WrittenInstallation& w) {
         TruncateFile(w.market_dir("SZ") + "/stkInfo60.dat", 17574 + 100);
       },
       "data changed while reading: the stock list *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation described = MainInstallation();
    if (c.edit_installation) c.edit_installation(described);
    TempDir dir;
    WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
    if (c.edit_files) c.edit_files(w);
    for (const char* kind : {"day", "stocks"}) {
      SCOPED_TRACE(kind);
      std::vector<std::string> args = {"--registry", w.registry_file, kind};
      if (std::string(kind) != "stocks") args.push_back("SZ000001");
      ProgramResult r = Run(args);
      EXPECT_EQ(r.exit_status, 3);
      EXPECT_EQ(r.out, "");
      if (c.err.back() == '*') {
        EXPECT_THAT(r.err, HasSubstr(c.err.substr(0, c.err.size() - 1)));
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
      } else {
        EXPECT_EQ(r.err, c.err);
      }
    }
  }
}

TEST_F(ExportTest, UnreadableRegistryFileExitsWithThree) {
  // The default prefix holds a good installation: a named file is never swapped for it, not
  // even an empty name (a script's unset variable).
#ifdef _WIN32
  // There the default is the machine's registry; a WINEPREFIX in a Windows program's environment
  // would make Wine start it in that (no) prefix.
  const std::vector<std::string> env;
#else
  const std::vector<std::string> env = {"WINEPREFIX=" + main_->prefix_dir};
#endif
  const struct {
    std::string file;
    std::string err;
  } cases[] = {
      {scratch_.path() + "/missing.reg", "missing.reg"},
      {"", "Cannot open file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ProgramResult r = Run({"--registry", c.file, "stocks"}, env);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr(c.err));
  }
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST_F(ExportTest, AllWritesOneCompleteFilePerSafeStock) {
  const std::string out = scratch_.path() + "/new/folder";
  ProgramResult r = Export({"--all", "--out", out, "--adjust", "day"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(FilesIn(out),
            (std::set<std::string>{"SH600000.day.forward.csv", "SZ000001.day.forward.csv",
                                   "SZ000002.day.forward.csv", "SZ000003.day.forward.csv"}));
  for (const std::string key : {"SH600000", "SZ000001", "SZ000002", "SZ000003"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ReadFileBytes(out + "/" + key + ".day.forward.csv"),
              Export({"--adjust", "day", key}).out);
  }
  // Unsafe codes and the second 000001 are never used as names; stderr is not a terminal, so
  // there is no progress line.
  EXPECT_THAT(r.err, HasSubstr("slot 2 of SZ: code \"../x\""));
  EXPECT_THAT(r.err, HasSubstr("slot 3 of SZ: code \"\""));
  EXPECT_THAT(r.err, HasSubstr("slot 4 of SZ: code \".hid\""));
  EXPECT_THAT(r.err, HasSubstr("slot 5 of SZ: the key SZ000001 finds another stock"));
  EXPECT_THAT(r.err, HasSubstr("written: 4, skipped: 4, failed: 0"));
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
  EXPECT_EQ(r.err.find("label:"), std::string::npos);

  // Another request into the same folder: files of their own beside the first run's; the same
  // request again replaces its files, and no temporary file stays.
  ProgramResult again =
      Export({"--all", "--out", out, "--format", "tsv", "--count", "2", "minute"});
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(FilesIn(out).size(), 8u);
  EXPECT_EQ(ReadFileBytes(out + "/SZ000001.minute2.tsv"),
            Export({"--format", "tsv", "--count", "2", "minute", "SZ000001"}).out);
  EXPECT_EQ(Export({"--all", "--out", out, "--adjust", "day"}).exit_status, 0);
  EXPECT_EQ(FilesIn(out).size(), 8u);
}

TEST_F(ExportTest, AllReportsAStockThatFailsAndWritesTheOthers) {
  Installation described;
  MarketData sz;
  sz.stocks = {Stock("000001", "一"), Stock("000002", "二")};
  sz.stocks[0].day = {Bar(Day(2024, 1, 2), 1, 1, 1, 1, 1, 1)};
  sz.stocks[1].day = {Bar(Day(2024, 1, 2), 2, 2, 2, 2, 2, 2),
                      Bar(Day(2024, 1, 3), 2, 2, 2, 2, 2, 2)};
  described.markets = {sz};
  TempDir dir;
  WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  // The second stock's block is the last one in day.dat: cut its second record.
  const std::string day = w.market_dir("SZ") + "/day.dat";
  TruncateFile(day, static_cast<int64_t>(ReadFileBytes(day).size()) - 16);

  const std::string out = scratch_.path() + "/out";
  ProgramResult r = Run({"--registry", w.registry_file, "--all", "--out", out, "day"});
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_THAT(r.err, HasSubstr("failed: SZ000002: Stream read error: "));
  EXPECT_THAT(r.err,
              ::testing::AnyOf(HasSubstr("/SZ/day.dat\"\n"), HasSubstr("\\SZ\\day.dat\"\n")));
  EXPECT_THAT(r.err, HasSubstr("written: 1, skipped: 0, failed: 1"));
  EXPECT_EQ(FilesIn(out), std::set<std::string>{"SZ000001.day.csv"});
}

// The catalog upper-cases a key's market part and matches market names exactly: no key names
// the stocks of a market "sz", so the presenters cannot show them.
TEST_F(ExportTest, AllSkipsAStockThatNoKeyCanName) {
  Installation described;
  MarketData sz;
  sz.name = "sz";
  sz.stocks = {Stock("000001", "一")};
  sz.stocks[0].day = {Bar(Day(2024, 1, 2), 1, 1, 1, 1, 1, 1)};
  described.markets = {sz};
  TempDir dir;
  WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");

  const std::string out = scratch_.path() + "/out";
  ProgramResult r = Run({"--registry", w.registry_file, "--all", "--out", out, "day"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("slot 0 of sz: the key sz000001 finds no stock\n"));
  EXPECT_THAT(r.err, HasSubstr("written: 0, skipped: 1, failed: 0"));
  EXPECT_TRUE(FilesIn(out).empty());
}

// Links and folders planted where --all writes: at the old predictable temporary name and at the
// final names. Nothing is written through a link; a link at a final name is replaced by the file;
// a folder at a final name fails that stock only.
// Symbolic links need a privilege on Windows (and Wine has none): the link cases run on POSIX.
#ifndef _WIN32
TEST_F(ExportTest, AllNeverWritesThroughWhatOthersPlantedInTheFolder) {
  const std::string out = scratch_.path() + "/shared";
  fs::create_directories(out);
  const std::string notes = scratch_.path() + "/notes";
  WriteFileBytes(notes, "mine");
  fs::create_symlink(notes, out + "/.SZ000001.day.csv.tmp");
  fs::create_symlink(notes, out + "/SZ000002.day.csv");
  fs::create_symlink(scratch_.path() + "/nowhere", out + "/SZ000003.day.csv");
  fs::create_directory(out + "/SH600000.day.csv");
  fs::create_directory(out + "/.SZ000002.day.csv.tmp");

  ProgramResult r = Export({"--all", "--out", out, "day"});
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(ReadFileBytes(notes), "mine");
  EXPECT_THAT(r.err, HasSubstr("failed: SH600000: cannot rename "));
  EXPECT_THAT(r.err, HasSubstr("written: 3, skipped: 4, failed: 1"));
  for (const std::string key : {"SZ000001", "SZ000002", "SZ000003"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/" + key + ".day.csv")));
    EXPECT_EQ(ReadFileBytes(out + "/" + key + ".day.csv"), Export({"day", key}).out);
  }
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(out + "/SH600000.day.csv")));
  // Only what was planted is left besides the files: no temporary file stays behind.
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{".SZ000001.day.csv.tmp", ".SZ000002.day.csv.tmp",
                                                 "SH600000.day.csv", "SZ000001.day.csv",
                                                 "SZ000002.day.csv", "SZ000003.day.csv"}));
}
#endif

// abc and ABC are one file on a case-insensitive file system: the second would replace the
// first there, so it is skipped everywhere.
TEST_F(ExportTest, AllSkipsACodeThatDiffersOnlyInCase) {
  Installation described;
  MarketData sz;
  sz.stocks = {Stock("abc", "一"), Stock("ABC", "二"), Stock("Abd", "三")};
  for (StockData& stock : sz.stocks) stock.day = {Bar(Day(2024, 1, 2), 1, 1, 1, 1, 1, 1)};
  described.markets = {sz};
  TempDir dir;
  WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");

  const std::string out = scratch_.path() + "/out";
  ProgramResult r = Run({"--registry", w.registry_file, "--all", "--out", out, "day"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("warning: skipped slot 1 of SZ: the file name SZABC.day.csv differs "
                               "only in case from the one of SZabc\n"));
  EXPECT_THAT(r.err, HasSubstr("written: 2, skipped: 1, failed: 0"));
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"SZabc.day.csv", "SZAbd.day.csv"}));
}

// Codes and names are the other program's: in csv and tsv a formula-like one is shown as text.
TEST_F(ExportTest, StocksListingGuardsCodesAndNamesAgainstFormulas) {
  Installation described;
  MarketData sz;
  sz.stocks = {Stock("=1+2", "@SUM(1)"), Stock("@A1", "-x"), Stock("+7", "平安")};
  described.markets = {sz};
  TempDir dir;
  WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  ProgramResult csv = Run({"--registry", w.registry_file, "stocks"});
  EXPECT_EQ(csv.out,
            "market,slot,code,name\r\nSZ,0,'=1+2,'@SUM(1)\r\nSZ,1,'@A1,'-x\r\nSZ,2,'+7,平安\r\n");
  ProgramResult tsv = Run({"--registry", w.registry_file, "--format", "tsv", "stocks"});
  EXPECT_EQ(
      tsv.out,
      "market\tslot\tcode\tname\nSZ\t0\t'=1+2\t'@SUM(1)\nSZ\t1\t'@A1\t'-x\nSZ\t2\t'+7\t平安\n");
}

// What files and the registry hold reaches stderr escaped, and cut to a sane length: a name that
// would clear the terminal, an InstPath of 200 kB with an escape in it.
TEST_F(ExportTest, TextsFromFilesReachStderrEscapedAndCut) {
  Installation described;
  MarketData sz;
  sz.stocks = {Stock("000001", "A\x1b[2J\x7f")};
  described.markets = {sz};
  TempDir dir;
  WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  ProgramResult r = Run({"--registry", w.registry_file, "finance", "SZ000001"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "label: A\\x1b[2J\\x7f\n");

  // Not a drive path: the files stay in drive_c/VELTRANO, and the registry names no folder.
  described.inst_path = "VELTRANO\x1b]0;x\x07" + std::string(200000, 'x');
  TempDir long_dir;
  WrittenInstallation long_path = WriteInstallation(described, long_dir.path() + "/prefix");
  ProgramResult failed = Run({"--registry", long_path.registry_file, "day", "SZ000001"});
  EXPECT_EQ(failed.exit_status, 3);
  EXPECT_THAT(failed.err, HasSubstr("VELTRANO\\x1b]0;x\\x07xxx"));
  EXPECT_THAT(failed.err, HasSubstr("xxx\xE2\x80\xA6xxx"));
  EXPECT_LT(failed.err.size(), 600u);
  EXPECT_EQ(failed.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << "one line";
}

// No NUL byte reaches a cell: a code holding control bytes names no stock and is left out with a
// warning, as an empty one is; a name ends at its first NUL (the rest of the field is no text).
// The warnings of a list of many such slots are one line each up to a count, then one line.
TEST_F(ExportTest, ControlBytesInCodesAndNamesNeverReachTheListing) {
  Installation described;
  MarketData sz;
  sz.capacity = 100;
  sz.stocks = {Stock("000001", std::string("AB\0CD", 5)),
               Stock(std::string("00") + '\0' + "001", "X"),
               Stock(std::string("00\x01") + "002", "Y")};
  for (int i = 0; i < 30; ++i) sz.stocks.push_back(Stock("", "Z"));
  described.markets = {sz};
  TempDir dir;
  WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  ProgramResult r = Run({"--registry", w.registry_file, "stocks"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "market,slot,code,name\r\nSZ,0,000001,AB\r\n");
  EXPECT_THAT(
      r.err,
      StartsWith("vavazav-export: warning: skipped slot 1 of SZ: the code \"00\\x00001\" holds "
                 "control bytes\nvavazav-export: warning: skipped slot 2 of SZ: the code "
                 "\"00\\x01002\" holds control bytes\nvavazav-export: warning: skipped slot 3 of "
                 "SZ: the code is empty\n"));
  EXPECT_THAT(r.err, ::testing::EndsWith(
                         "vavazav-export: warning: skipped slot 20 of SZ: the code is empty\n"
                         "vavazav-export: warning: 12 more slots skipped\n"));
}

// A NUL inside a registry string (Wine writes it \0) reaches every message escaped, never cut
// there: the path that could not be opened is told whole.
TEST_F(ExportTest, ANulInTheInstallationPathIsEscapedInTheMessage) {
  Installation described = MainInstallation();
  described.write_inst_path = false;
  described.product_registry_lines = {"\"InstPath\"=\"C:\\\\VEL\\0TRANO\""};
  TempDir dir;
  WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  ProgramResult r = Run({"--registry", w.registry_file, "day", "SZ000001"});
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_THAT(r.err, HasSubstr("VEL\\x00TRANO"));
  EXPECT_THAT(r.err, HasSubstr("min1.dat\". "));
}

// stkInfo60.dat as a writer in the middle of a rewrite leaves it. kGrowing: its length is off
// by a part of a slot, so the record base (which follows the length) misses the records.
// kRestamped: whole, but every look at its stamp after the first finds another one (the writer
// rearranging its slots while we read). `settle_after`: the number of opens of the file after
// which it is as written again (never when < 0); `as_written`: the number of first opens that
// still find it as written (the change comes after them).
class RewrittenInfoFiles : public platform::FileSystem {
 public:
  enum class Mode { kGrowing, kRestamped };
  RewrittenInfoFiles(std::shared_ptr<platform::FileSystem> real, int settle_after,
                     Mode mode = Mode::kGrowing, int as_written = 0)
      : real_(std::move(real)), settle_after_(settle_after), mode_(mode), as_written_(as_written) {}

  std::unique_ptr<platform::FileStream> OpenReadShared(const std::string& name) override {
    std::unique_ptr<platform::FileStream> stream = real_->OpenReadShared(name);
    if (name.find("stkInfo60.dat") == std::string::npos) return stream;
    ++opens_;
    if (opens_ <= as_written_) return stream;
    if (settle_after_ >= 0 && opens_ > settle_after_) return stream;
    return std::make_unique<Rewritten>(std::move(stream), mode_);
  }
  bool FileExists(const std::string& name) override { return real_->FileExists(name); }
  std::string MapName(const std::string& name) override { return real_->MapName(name); }

 private:
  class Rewritten : public platform::FileStream {
   public:
    Rewritten(std::unique_ptr<platform::FileStream> real, Mode mode)
        : real_(std::move(real)), mode_(mode) {}
    int64_t Size() override {
      return real_->Size() + (mode_ == Mode::kGrowing ? 1000 + 7 * looks_++ : 0);
    }

   protected:
    size_t ReadAt(int64_t offset, void* buffer, size_t count) override {
      real_->Seek(offset);
      const size_t got = real_->Read(buffer, count);
      if (mode_ == Mode::kRestamped && offset <= 8 && offset + static_cast<int64_t>(got) >= 12 &&
          stamps_++ > 0) {
        platform::StoreI32(static_cast<uint8_t*>(buffer) + (8 - offset), 1000 + stamps_);
      }
      return got;
    }

   private:
    std::unique_ptr<platform::FileStream> real_;
    Mode mode_;
    int64_t looks_ = 0;
    int stamps_ = 0;
  };

  std::shared_ptr<platform::FileSystem> real_;
  int settle_after_;
  Mode mode_;
  int as_written_;
  int opens_ = 0;
};

// A key missed while stkInfo60.dat changes: the list is loaded once more; a file that is still
// changing then exits 3 ("data changed while reading"), not 1 ("no stock"), so a script can try
// again later. A key that names no stock of a settled file stays 1.
TEST_F(ExportTest, AKeyMissedWhileTheInfoFileChangesIsLookedForOnceMore) {
  tools::ExportOptions options;
  options.request.kind = view::Kind::kDay;
  const struct {
    const char* what;
    std::string key;
    int settle_after;
    int status;
    std::string err;
  } cases[] = {
      {"settled at the second load", "SZ000001", 1, 0, "label: "},
      {"still changing", "SZ000001", -1, 3, "vavazav-export: data changed while reading: "},
      {"settled, no such stock", "SZ999999", 0, 1, "vavazav-export: no stock: SZ999999\n"},
      {"settled at the second load, no such stock", "SZ999999", 1, 1,
       "vavazav-export: no stock: SZ999999\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Environment env = EnvironmentFor(*main_);
    env.files = std::make_shared<RewrittenInfoFiles>(env.files, c.settle_after);
    options.request.key = c.key;
    StringConsole console(false);
    EXPECT_EQ(tools::RunExport(options, env, console), c.status) << console.err;
    EXPECT_THAT(console.err, StartsWith(c.err));
    if (c.status == 0) {
      EXPECT_EQ(console.out, Export({"day", c.key}).out);
    }
  }
}

// The writer rearranges the slots while a stock's data is read: its stamp moves. The stock is
// read again over a fresh list; a list still changing then exits 3 ("data changed while
// reading"), and --all fails the stock with that message, never exit 0 over data that may be
// another stock's.
TEST_F(ExportTest, AStockListRestampedWhileTheDataIsReadIsReadAgainOrExitsThree) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    int settle_after;
    int status;
    std::string err;  // a part of stderr
  } cases[] = {
      {"quote, settled at the second load", {"quote", "SZ000001"}, 1, 0, "label: "},
      {"finance, settled at the third load", {"finance", "SZ000001"}, 2, 0, "label: "},
      {"quote, still changing", {"quote", "SZ000001"}, -1, 3, "data changed while reading: "},
      {"exrights, still changing", {"exrights", "SZ000001"}, -1, 3, "data changed while reading: "},
      {"stocks, still changing", {"stocks"}, -1, 3, "data changed while reading: "},
      {"no such stock, still changing", {"day", "SZ999999"}, -1, 3, "data changed while reading: "},
      {"two keys in one table, still changing",
       {"--layout", "data", "quote", "SZ000001", "SH600000"},
       -1,
       3,
       "data changed while reading: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tools::ExportOptions options;
    if (c.args[0] == "stocks") {
      options.stocks = true;
    } else if (c.args[0] == "--layout") {
      options.layout = tools::Layout::kData;
      options.request.kind = *tools::KindFromName(c.args[2]);
      options.keys.assign(c.args.begin() + 3, c.args.end());
    } else {
      options.request.kind = *tools::KindFromName(c.args[0]);
      options.request.key = c.args[1];
    }
    platform::Environment env = EnvironmentFor(*main_);
    env.files = std::make_shared<RewrittenInfoFiles>(env.files, c.settle_after,
                                                     RewrittenInfoFiles::Mode::kRestamped);
    StringConsole console(false);
    EXPECT_EQ(tools::RunExport(options, env, console), c.status) << console.err;
    EXPECT_THAT(console.err, HasSubstr(c.err));
    if (c.status == 0) {
      EXPECT_EQ(console.out, Export(c.args).out);
    } else {
      EXPECT_EQ(console.out, "");
    }
  }

  tools::ExportOptions all;
  all.request.kind = view::Kind::kDay;
  all.all = true;
  all.threads = 1;
  all.out_dir = scratch_.path() + "/restamped";
  platform::Environment env = EnvironmentFor(*main_);
  env.files =
      std::make_shared<RewrittenInfoFiles>(env.files, -1, RewrittenInfoFiles::Mode::kRestamped);
  StringConsole console(false);
  EXPECT_EQ(tools::RunExport(all, env, console), 3);
  EXPECT_THAT(console.err, HasSubstr("data changed while reading: "));
  EXPECT_FALSE(std::filesystem::exists(all.out_dir + "/SZ000001.csv"));

#ifndef _WIN32
  // The database: its second worker's own catalog, loaded after the checks, finds the list
  // changing at every look; the stocks it reads fail, never go in as read.
  tools::ExportOptions database;
  database.all = true;
  database.sqlite = true;
  database.threads = 2;
  database.tables = {"quotes"};
  database.out_dir = scratch_.path() + "/restamped.db";
  env = EnvironmentFor(*main_);
  env.files =
      std::make_shared<RewrittenInfoFiles>(env.files, -1, RewrittenInfoFiles::Mode::kRestamped, 1);
  StringConsole database_console(false);
  EXPECT_EQ(tools::RunExport(database, env, database_console), 3);
  EXPECT_THAT(database_console.err, HasSubstr("(quotes): data changed while reading: "));
#endif

  // Several keys into --out: each key read as one is; a key whose list keeps changing fails.
  tools::ExportOptions keys;
  keys.request.kind = view::Kind::kQuote;  // its reader checks the code, not the stamp
  keys.keys = {"SZ000001", "SH600000"};
  keys.out_dir = scratch_.path() + "/restamped-keys";
  StringConsole keys_console(false);
  EXPECT_EQ(tools::RunExport(keys, env, keys_console), 3);
  EXPECT_THAT(keys_console.err,
              HasSubstr("vavazav-export: failed: SZ000001: data changed while reading: "));
  EXPECT_FALSE(std::filesystem::exists(keys.out_dir + "/SZ000001.quote.csv"));
}

// The warnings of skipped slots: those of the listing that is printed, once, even when a list
// that changed meanwhile was listed before it; --all tells as many as the listing, then the
// count of the rest.
TEST_F(ExportTest, SkippedSlotsAreToldOnceAndAtMostTwentyOfThem) {
  Installation described;
  MarketData sz;
  sz.capacity = 100;
  sz.stocks = {Stock("000001", "A"), Stock(std::string("00\x01") + "002", "Y")};
  for (int i = 0; i < 30; ++i) sz.stocks.push_back(Stock("", "Z"));
  described.markets = {sz};
  TempDir dir;
  WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  const auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };

  tools::ExportOptions listing;
  listing.stocks = true;
  platform::Environment env = EnvironmentFor(w);
  env.files =
      std::make_shared<RewrittenInfoFiles>(env.files, 1, RewrittenInfoFiles::Mode::kRestamped);
  StringConsole console(false);
  EXPECT_EQ(tools::RunExport(listing, env, console), 0) << console.err;
  EXPECT_EQ(console.out, "market,slot,code,name\r\nSZ,0,000001,A\r\n");
  EXPECT_EQ(count(console.err, "warning: skipped slot 1 of SZ"), 1u) << console.err;
  EXPECT_EQ(count(console.err, "warning: skipped slot"), 20u);
  EXPECT_EQ(count(console.err, "warning: 11 more slots skipped\n"), 1u);

  tools::ExportOptions all;
  all.request.kind = view::Kind::kDay;
  all.all = true;
  all.out_dir = scratch_.path() + "/skipping";
  StringConsole all_console(false);
  EXPECT_EQ(tools::RunExport(all, EnvironmentFor(w), all_console), 0) << all_console.err;
  EXPECT_EQ(count(all_console.err, "vavazav-export: warning: skipped slot"), 20u)
      << all_console.err;
  EXPECT_THAT(all_console.err,
              HasSubstr("vavazav-export: warning: skipped slot 20 of SZ: code \"\" is not safe in "
                        "a file name\nvavazav-export: warning: 11 more slots skipped\nwritten: 1, "
                        "skipped: 31, failed: 0"));
  EXPECT_TRUE(std::filesystem::exists(all.out_dir + "/SZ000001.day.csv"));
}

TEST_F(ExportTest, AllDrawsProgressOnATerminalOnly) {
  tools::ExportOptions options;
  options.request.kind = view::Kind::kDay;
  options.all = true;
  options.out_dir = scratch_.path() + "/progress";
  StringConsole terminal(true);
  EXPECT_EQ(tools::RunExport(options, EnvironmentFor(*main_), terminal), 0);
  EXPECT_THAT(terminal.err, HasSubstr("\r8/8 stocks, "));
  // A warning first clears the progress line it interrupts.
  EXPECT_THAT(terminal.err, HasSubstr(" s\r\x1b[Kvavazav-export: warning: skipped slot 2 of SZ"));
  EXPECT_THAT(terminal.err, HasSubstr(" s\nwritten: 4, skipped: 4, failed: 0 ("));

  StringConsole pipe(false);
  EXPECT_EQ(tools::RunExport(options, EnvironmentFor(*main_), pipe), 0);
  EXPECT_EQ(pipe.err.find('\r'), std::string::npos);
  EXPECT_EQ(pipe.out, "");
}

// Several threads write the files; what reaches stderr, and every file, is what one thread makes.
TEST_F(ExportTest, AllOnThreadsWritesWhatOneThreadWrites) {
  const auto run = [](int threads, const std::string& out, bool terminal) {
    tools::ExportOptions options;
    options.request.kind = view::Kind::kDay;
    options.request.adjust = true;
    options.all = true;
    options.out_dir = out;
    options.threads = threads;
    StringConsole console(terminal);
    EXPECT_EQ(tools::RunExport(options, EnvironmentFor(*main_), console), 0) << console.err;
    // The summary's seconds and the progress line's differ from run to run.
    return std::regex_replace(console.err, std::regex("[0-9]+\\.[0-9] s"), "N s");
  };
  const std::string one = scratch_.path() + "/one";
  const std::string four = scratch_.path() + "/four";
  const std::string serial = run(1, one, false);
  EXPECT_EQ(run(4, four, false), serial);
  EXPECT_THAT(serial, HasSubstr("written: 4, skipped: 4, failed: 0"));
  EXPECT_EQ(FilesIn(four), FilesIn(one));
  for (const std::string& name : FilesIn(one)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFileBytes(four + "/" + name), ReadFileBytes(one + "/" + name));
  }
  EXPECT_THAT(run(3, four, true),
              HasSubstr(" s\r\x1b[Kvavazav-export: warning: skipped slot 2 of SZ"));
}

TEST_F(ExportTest, AllIntoAPlaceThatIsNoFolderExitsWithThree) {
  const std::string file = scratch_.path() + "/file";
  WriteFileBytes(file, "x");
  ProgramResult r = Export({"--all", "--out", file, "day"});
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_THAT(r.err, HasSubstr("cannot create folder"));
  EXPECT_EQ(ReadFileBytes(file), "x");
}

#ifndef _WIN32
// A link planted at --out before the run is not followed: nothing lands in its target.
TEST_F(ExportTest, AllIntoALinkIsRefusedUnlessNamedAsItsFolder) {
  const std::string target = scratch_.path() + "/target";
  fs::create_directory(target);
  const std::string link = scratch_.path() + "/out";
  fs::create_directory_symlink(target, link);
  ProgramResult r = Export({"--all", "--out", link, "day"});
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_THAT(r.err, HasSubstr("is a symbolic link"));
  EXPECT_TRUE(fs::is_empty(target));
  r = Export({"--all", "--out", link + "/.", "day"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(fs::is_empty(target));
}
#endif

// Names outside the ANSI code page reach the program whole (on Windows from the wide command
// line): a registry under a Chinese folder, --all into another, and a message naming one.
TEST_F(ExportTest, ChineseFoldersInArguments) {
  const WrittenInstallation w =
      WriteInstallation(MainInstallation(), scratch_.path() + "/张三/prefix");
  ProgramResult r = Run({"--registry", w.registry_file, "exrights", "SZ000001"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, Export({"exrights", "SZ000001"}).out);

  const std::string out = scratch_.path() + "/导出";
  ProgramResult all = Run({"--registry", w.registry_file, "--all", "--out", out, "day"});
  EXPECT_EQ(all.exit_status, 0) << all.err;
  EXPECT_EQ(ReadFileBytes(out + "/SZ000001.day.csv"), Export({"day", "SZ000001"}).out);

  ProgramResult missing = Run({"--registry", scratch_.path() + "/张三/无.reg", "stocks"});
  EXPECT_EQ(missing.exit_status, 3);
  EXPECT_THAT(missing.err, HasSubstr("张三"));
  EXPECT_THAT(missing.err, HasSubstr("无.reg"));
}

// The demo installation: what the README's first command shows.
class DemoExportTest : public ::testing::Test {
 protected:
  static constexpr int kStocks = 12;
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    DemoOptions options;
    options.stocks = kStocks;
    options.days = 400;
    options.ticks = 600;
    demo_ = new WrittenInstallation(WriteDemoInstallation(options, dir_->path() + "/prefix"));
  }
  static void TearDownTestSuite() {
    delete demo_;
    delete dir_;
  }
  ProgramResult Export(std::vector<std::string> args) {
    args.insert(args.begin(), {"--registry", demo_->registry_file});
    return RunProgram(kProgram, args, scratch_.path());
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CRLF";
    return lines;
  }

  static TempDir* dir_;
  static WrittenInstallation* demo_;
  TempDir scratch_;
};

TempDir* DemoExportTest::dir_ = nullptr;
WrittenInstallation* DemoExportTest::demo_ = nullptr;

TEST_F(DemoExportTest, EveryKindOfEveryMarketShowsData) {
  ProgramResult stocks = Export({"stocks"});
  ASSERT_EQ(stocks.exit_status, 0) << stocks.err;
  const std::vector<std::string> listing = Lines(stocks.out);
  ASSERT_EQ(listing.size(), 1u + 2 * kStocks);
  std::vector<std::string> keys;
  for (size_t i = 1; i < listing.size(); ++i) {
    const size_t a = listing[i].find(',');
    const size_t b = listing[i].find(',', a + 1);
    const size_t c = listing[i].find(',', b + 1);
    keys.push_back(listing[i].substr(0, a) + listing[i].substr(b + 1, c - b - 1));
  }
  for (const std::string& key : {keys.front(), keys.back()}) {
    for (const auto& [kind, min_rows, cols] :
         std::vector<std::tuple<std::string, size_t, size_t>>{{"quote", 2, 36},
                                                              {"ticks", 100, 28},
                                                              {"day", 100, 8},
                                                              {"minute", 100, 8},
                                                              {"finance", 2, 52},
                                                              {"exrights", 1, 5}}) {
      SCOPED_TRACE(key + " " + kind);
      ProgramResult r = Export({kind, key});
      ASSERT_EQ(r.exit_status, 0) << r.err;
      const std::vector<std::string> lines = Lines(r.out);
      EXPECT_GE(lines.size(), min_rows);
      for (const std::string& line : lines) {
        // No cell of these grids holds a comma, so commas count the cells.
        EXPECT_EQ(static_cast<size_t>(std::count(line.begin(), line.end(), ',')), cols - 1);
      }
      EXPECT_THAT(r.err, StartsWith("label: "));
    }
  }
  // Some stock has ex-rights events that the adjustment makes visible.
  bool adjusted = false;
  for (const std::string& key : keys) {
    if (Export({"--adjust", "day", key}).out != Export({"day", key}).out) adjusted = true;
  }
  EXPECT_TRUE(adjusted);
}

TEST_F(DemoExportTest, AllWritesEveryStock) {
  const std::string out = scratch_.path() + "/all";
  ProgramResult r = Export({"--all", "--out", out, "minute"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_THAT(r.err,
              HasSubstr("written: " + std::to_string(2 * kStocks) + ", skipped: 0, failed: 0"));
  EXPECT_EQ(FilesIn(out).size(), 2u * kStocks);
}

}  // namespace
}  // namespace vavazav::test
