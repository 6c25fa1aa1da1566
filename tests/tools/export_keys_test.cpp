// The exporter for scripts: several keys (and "-" for keys on standard input) into one file each,
// -o FILE, file names that carry the request, --quiet, and the messages of mistyped options.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/installation.h"
#include "tests/tools/string_console.h"
#include "tools/export/exporter.h"
#include "tools/export/naming.h"
#include "view/request.h"

namespace vavazav::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using Result = ExportRun;

// Runs the exporter over one small demo installation that every test of the suite reads and none
// changes. Writing it once per suite keeps the tests quick, while out_ belongs to the fixture
// object, which GoogleTest makes anew for each test. A test can therefore compare the exact set of
// files in its folder without seeing those of another test.
class ExportKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    DemoOptions demo;
    demo.stocks = 3;
    demo.days = 30;
    demo.ticks = 20;
    demo.min1_days = 1;
    demo.min5_days = 1;
    written_ = new WrittenInstallation(WriteDemoInstallation(demo, dir_->path() + "/prefix"));
  }
  static void TearDownTestSuite() {
    // written_ describes files below dir_'s path, so it goes first and the folder last.
    delete written_;
    delete dir_;
  }

  // `in` stands for standard input, which matters to the tests that pass "-" as a key. The
  // registry file is supplied here, so the argument lists in the tests hold only what is being
  // tested.
  static Result Export(std::vector<std::string> args, const std::string& in = "") {
    return RunExporter(written_->registry_file, std::move(args), in);
  }

  // A directory iterator gives names in no fixed order; the set makes the comparison independent
  // of it. Names starting with a dot are kept too, so a leftover temporary file would show up as a
  // difference.
  static std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }

  static TempDir* dir_;
  static WrittenInstallation* written_;
  TempDir out_;
};

TempDir* ExportKeysTest::dir_ = nullptr;
WrittenInstallation* ExportKeysTest::written_ = nullptr;

TEST_F(ExportKeysTest, SeveralKeysWriteOneFileEachAndReportAMissingOne) {
  // The second key has blanks and lower case on purpose: its file must still be named SH600001.
  // The third names no stock.
  const Result r = Export({"--out", out_.path(), "day", "SZ000001", " sh600001 ", "SZ999999"});
  // One missing key decides the exit status although the other two files are written in full.
  EXPECT_EQ(r.status, tools::kExitNoStock);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(FilesIn(out_.path()), (std::set<std::string>{"SZ000001.day.csv", "SH600001.day.csv"}));
  // The file must equal the standard output of a single export byte for byte, so nothing like the
  // label may slip into it.
  EXPECT_EQ(ReadFileBytes(out_.path() + "/SZ000001.day.csv"), Export({"day", "SZ000001"}).out);
  EXPECT_EQ(ReadFileBytes(out_.path() + "/SH600001.day.csv"), Export({"day", "SH600001"}).out);
  EXPECT_THAT(r.err, HasSubstr("vavazav-export: no stock: SZ999999\n"));
  EXPECT_THAT(r.err, HasSubstr("written: 2, no stock: 1, failed: 0\n"));
  // One key with --out: its file in the folder.
  EXPECT_EQ(
      Export({"--out", out_.path(), "--adjust=backward", "--period", "month", "day", "SZ000002"})
          .status,
      0);
  // A period takes the place of the kind in the name: month, not day, followed by the direction.
  EXPECT_EQ(ReadFileBytes(out_.path() + "/SZ000002.month.backward.csv"),
            Export({"--adjust=backward", "--period", "month", "day", "SZ000002"}).out);
}

TEST_F(ExportKeysTest, ADashReadsTheKeysFromStandardInput) {
  // Keys from standard input join those in the arguments. The text mixes CRLF, an empty line,
  // blanks, a tab and LF, and must still split into three keys; with SH600000 that makes four
  // files.
  const Result r = Export({"--out", out_.path(), "--format", "tsv", "exrights", "-", "SH600000"},
                          "SZ000001\r\n\n  SZ000002\tSH600002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(out_.path()),
            (std::set<std::string>{"SZ000001.exrights.tsv", "SZ000002.exrights.tsv",
                                   "SH600002.exrights.tsv", "SH600000.exrights.tsv"}));
  // Input of white space alone yields no key, which is a usage error and not a successful run that
  // wrote nothing.
  const Result none = Export({"--out", out_.path(), "day", "-"}, " \n");
  EXPECT_EQ(none.status, tools::kExitUsage);
  EXPECT_THAT(none.err, HasSubstr("no KEY on standard input"));
}

TEST_F(ExportKeysTest, OutputFileGetsWhatStandardOutputWouldAndQuietDropsTheLabel) {
  const std::string file = out_.path() + "/平安.csv";
  const Result r = Export({"-o", file, "--quiet", "ticks", "SZ000001"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFileBytes(file), Export({"ticks", "SZ000001"}).out);
  EXPECT_EQ(FilesIn(out_.path()), std::set<std::string>{"平安.csv"});  // no temporary left

  // --output is the long spelling of -o, and a listing without any key accepts it too.
  const Result stocks = Export({"--output", out_.path() + "/stocks.csv", "stocks"});
  EXPECT_EQ(stocks.status, 0) << stocks.err;
  EXPECT_EQ(ReadFileBytes(out_.path() + "/stocks.csv"), Export({"stocks"}).out);

  // -o does not create missing parent folders. Without --quiet the label comes first on stderr,
  // and the message about the file follows on a line of its own.
  const Result missing = Export({"-o", out_.path() + "/no/such/folder.csv", "day", "SZ000001"});
  EXPECT_EQ(missing.status, tools::kExitFailure);
  EXPECT_THAT(missing.err, ::testing::StartsWith("label: "));
  EXPECT_THAT(missing.err, HasSubstr("\nvavazav-export: cannot create "));
}

TEST_F(ExportKeysTest, EveryKeyFormFindsTheStockAndItsFilesAndRowsAreNamedByItsKey) {
  const std::string sz = Export({"day", "SZ000001"}).out;
  const std::string sh = Export({"day", "SH600000"}).out;
  // If both stocks printed the same rows, the cases below could not tell which one a key had
  // found.
  ASSERT_NE(sz, sh);
  // `out` refers to sz or sh above, so those strings must outlive the table. The bare codes work
  // because each belongs to one market only in the demo data.
  const struct {
    const char* key;
    const std::string& out;
  } cases[] = {
      {" sz000001 ", sz}, {"000001.SZ", sz}, {"000001.sz", sz},
      {"000001", sz},     {" 600000\t", sh}, {"600000.SH", sh},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Result r = Export({"day", c.key});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // One key comes from the arguments and one from standard input; both files carry the full key,
  // not the form that was typed.
  const Result files = Export({"--out", out_.path(), "day", "000001.sz", "-"}, "600000\n");
  EXPECT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(FilesIn(out_.path()), (std::set<std::string>{"SZ000001.day.csv", "SH600000.day.csv"}));
  // With --layout data several keys share one table on standard output. The line break before each
  // key in the checks shows that it starts a row.
  const Result table = Export({"--layout", "data", "day", "000001.SZ", "600000"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("\r\nSZ000001,"));
  EXPECT_THAT(table.out, HasSubstr("\r\nSH600000,"));
  // What finds nothing is named as written.
  const Result missing = Export({"day", "999999.SZ"});
  EXPECT_EQ(missing.status, tools::kExitNoStock);
  EXPECT_THAT(missing.err, HasSubstr("no stock: 999999.SZ\n"));
  // A bare code that no market has is a missing stock, unlike one that two markets have, which is
  // a usage error.
  EXPECT_EQ(Export({"day", "999999"}).status, tools::kExitNoStock);
}

// A bare code that both markets have names no stock: the user is asked for the market.
TEST(ExportKeyFormsTest, ABareCodeOfTwoMarketsIsAUsageErrorNamingBothKeys) {
  TempDir dir;
  // Two markets holding the same code are all this needs; the remaining stock data keeps its
  // defaults.
  Installation described;
  for (const char* market : {"SH", "SZ"}) {
    MarketData m;
    m.name = market;
    StockData s;
    s.code = "000001";
    m.stocks = {s};
    described.markets.push_back(m);
  }
  const WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  // In the second list a good key stands before the ambiguous one. The whole run is still refused
  // with nothing printed, and the message shows the code without its blanks.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"quote", "000001"},
        std::vector<std::string>{"--layout", "data", "quote", "SZ000001", " 000001 "}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ExportRun r = RunExporter(w.registry_file, args);
    EXPECT_EQ(r.status, tools::kExitUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("vavazav-export: 000001 is a code of several markets (SH000001 "
                                 "and SZ000001): write the key with its market\n"));
  }
  EXPECT_EQ(RunExporter(w.registry_file, {"quote", "000001.SH"}).status, 0);
}

TEST_F(ExportKeysTest, MistypedOptionsAreNamedInTheMessage) {
  // --adjust may stand without a value, so a direction after a space is not taken as its value;
  // the message shows the spelling with "=". Each message is matched as a part of stderr, so text
  // around it may change freely.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--adjust", "backward", "day", "SZ000001"},
       "vavazav-export: --adjust takes its direction after \"=\": --adjust=backward"},
      {{"--watch", "abc", "quote", "SZ000001"},
       "vavazav-export: --watch needs a number of seconds of at least 1, not \"abc\""},
      {{"--watch", "0", "quote", "SZ000001"}, "--watch needs a number of seconds of at least 1"},
      {{"day", "SZ000001", "SZ000002"},
       "several keys need --out DIR (one file per stock) or --layout data"},
      {{"--out", "x", "--watch", "2", "quote", "SZ000001", "SZ000002"}, "not with several keys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = Export(c.args);
    EXPECT_EQ(r.status, tools::kExitUsage);
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

TEST(RequestFileStemTest, NamesWhatTheRequestAsksFor) {
  using view::Kind;
  // The defaults describe a plain request: one period, no adjustment, no calendar period. Each
  // case below names only what differs from that.
  const auto request = [](Kind kind, int32_t count = 1, bool adjust = false,
                          data::AdjustMode direction = data::AdjustMode::kForward,
                          std::optional<data::CalendarPeriod> period = std::nullopt) {
    view::Request r;
    r.kind = kind;
    r.count = count;
    r.adjust = adjust;
    r.direction = direction;
    r.period = period;
    return r;
  };
  // The stem is the period if there is one, else the kind, then the count unless it is 1, then the
  // direction if prices are adjusted. So 15 minutes adjusted backward gives minute15.backward,
  // while an unadjusted request leaves its direction out.
  const struct {
    view::Request request;
    const char* stem;
  } cases[] = {
      {request(Kind::kDay), "day"},
      {request(Kind::kDay, 5), "day5"},
      {request(Kind::kDay, 1, true), "day.forward"},
      {request(Kind::kDay, 1, true, data::AdjustMode::kBackward, data::CalendarPeriod::kWeek),
       "week.backward"},
      {request(Kind::kDay, 1, false, data::AdjustMode::kForward, data::CalendarPeriod::kYear),
       "year"},
      {request(Kind::kMinute), "minute"},
      {request(Kind::kMinute, 15, true, data::AdjustMode::kBackward), "minute15.backward"},
      {request(Kind::kQuote, 1, true), "quote"},  // --adjust means nothing to a quote
      {request(Kind::kTicks), "ticks"},
      {request(Kind::kDividends), "dividends"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::RequestFileStem(c.request), c.stem);
  }
  // The whole name is key, stem and the format's extension, joined by dots.
  EXPECT_EQ(tools::ExportFileName("SZ000001", request(Kind::kDay), tools::OutputFormat::kTsv),
            "SZ000001.day.tsv");
}

}  // namespace
}  // namespace vavazav::test
