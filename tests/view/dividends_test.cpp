// 分红送配 over small in-memory ex-rights readers: rows newest first, per-10-share figures in
// both number styles, the description, the adjustment as the bars apply it, and failing reads.

#include "view/dividends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/bars/chu_quan_adjust.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "tests/view/fakes.h"
#include "view/presenters.h"

namespace vavazav::view {
namespace {

using test::CallLog;
using ::testing::ElementsAre;

constexpr char kKey[] = "SZ000001";
constexpr char kName[] = "平安银行";

// The records; GetDate answers the seconds of the selected record's date text (the dates given
// here only show the order).
class DatedExRights : public test::FakeExRights {
 public:
  DatedExRights(CallLog* log, std::vector<test::ExRightsValues> records, std::vector<int32_t>)
      : FakeExRights(log, std::move(records)) {}
};

struct Record {
  int32_t date;
  test::ExRightsValues values;
};

// In file order; not in date order, and two on one day.
const Record kRecords[] = {
    {1000, {"2019-06-01", 0.3f, 0, 0, 0.2f}}, {3000, {"2021-05-20", 0, 0, 0, 0.35f}},
    {2000, {"2020-07-01", 0, 0.2f, 8.5f, 0}}, {3000, {"2021-05-20", 0.5f, 0.3f, 5.6f, 0.1f}},
    {500, {"2018-01-02", 0, 0, 0, 0}},
};

class DividendsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stock_ = std::make_shared<test::FakeStock>(&log_, kName);
    catalog_ = std::make_shared<test::FakeCatalog>(&log_, kKey, stock_);
    grid_.SetMeasurer(&measurer_);
  }

  std::shared_ptr<DatedExRights> AddRecords() {
    std::vector<test::ExRightsValues> values;
    std::vector<int32_t> dates;
    for (const Record& r : kRecords) {
      values.push_back(r.values);
      dates.push_back(r.date);
    }
    auto fake = std::make_shared<DatedExRights>(&log_, values, dates);
    stock_->ex_rights = fake;
    return fake;
  }

  std::vector<std::string> Row(int row) const {
    std::vector<std::string> out;
    for (int c = 0; c < 7; ++c) out.push_back(grid_.Cell(c, row));
    return out;
  }

  CallLog log_;
  platform::TextStyle style_{platform::NumberStyle::kShort, platform::IsoFormats()};
  test::BytesTimesSeven measurer_;
  StringGrid grid_;
  std::shared_ptr<test::FakeStock> stock_;
  std::shared_ptr<test::FakeCatalog> catalog_;
};

TEST_F(DividendsTest, OneRowPerEventNewestFirst) {
  AddRecords();
  const std::string label = PresentDividends(kKey, grid_, catalog_, style_);

  EXPECT_EQ(label, std::string(kName) + " 5条");
  ASSERT_EQ(grid_.RowCount(), 6);
  ASSERT_EQ(grid_.ColCount(), 7);
  EXPECT_THAT(Row(0), ElementsAre("日期", "每10股送股", "每10股配股", "配股价", "每10股派息 (元)",
                                  "说明", "前复权价"));
  // Of two events on one day, the later record first.
  EXPECT_THAT(Row(1), ElementsAre("2021-05-20", "5", "3", "5.6", "1",
                                  "10送5股配3股派1元 配股价5.6元", "(p+1.58)/1.8"));
  EXPECT_THAT(Row(2), ElementsAre("2021-05-20", "0", "0", "0", "3.5", "10派3.5元", "p-0.35"));
  EXPECT_THAT(Row(3), ElementsAre("2020-07-01", "0", "2", "8.5", "0", "10配2股 配股价8.5元",
                                  "(p+1.7)/1.2"));
  EXPECT_THAT(Row(4), ElementsAre("2019-06-01", "3", "0", "0", "2", "10送3股派2元", "(p-0.2)/1.3"));
  EXPECT_THAT(Row(5), ElementsAre("2018-01-02", "0", "0", "0", "0", "无送配派息", "p"));

  // Every column as wide as its widest text (7 pixels a byte) plus the padding.
  for (int c = 0; c < 7; ++c) {
    SCOPED_TRACE(c);
    size_t widest = 0;
    for (int row = 0; row < 6; ++row) widest = std::max(widest, grid_.Cell(c, row).size());
    EXPECT_EQ(grid_.ColWidth(c), static_cast<int>(widest) * 7 + 8);
  }
}

TEST_F(DividendsTest, ReadsEachRecordOnceAfterTheCount) {
  stock_->ex_rights = std::make_shared<DatedExRights>(
      &log_, std::vector<test::ExRightsValues>{kRecords[0].values}, std::vector<int32_t>{1000});
  PresentDividends(kKey, grid_, catalog_, style_);
  EXPECT_THAT(log_, ElementsAre("FindStock", "GetChuQuan", "GetCount", "SelectRecord(1)", "GetDate",
                                "GetBonusRatio", "GetRightsRatio", "GetRightsPrice", "GetDividend",
                                "GetName"));
}

TEST_F(DividendsTest, ExactStyleShowsTenTimesTheStoredValues) {
  AddRecords();
  style_.numbers = platform::NumberStyle::kExact;
  PresentDividends(kKey, grid_, catalog_, style_);
  // The figures widen the stored floats; the description and the adjustment stay readable.
  EXPECT_THAT(Row(1),
              ElementsAre("2021-05-20", "5", "3.00000011920929", "5.59999990463257",
                          "1.00000001490116", "10送5股配3股派1元 配股价5.6元", "(p+1.58)/1.8"));
  EXPECT_EQ(grid_.Cell(4, 2), "3.49999994039536");
}

TEST_F(DividendsTest, TheAdjustmentShownIsTheOneTheBarsApply) {
  AddRecords();
  PresentDividends(kKey, grid_, catalog_, style_);
  // The record of each row: newest first, of two on one day the later in the file first.
  constexpr size_t kRecordOfRow[] = {0, 3, 1, 2, 0, 4};
  for (int row = 1; row <= 5; ++row) {
    SCOPED_TRACE(grid_.Cell(6, row));
    const Record* record = &kRecords[kRecordOfRow[row]];
    ASSERT_EQ(record->values.date_text, grid_.Cell(0, row));
    data::store::ExRightsRecord stored{};
    stored.Date = record->date;
    stored.BonusRatio = record->values.bonus_ratio;
    stored.RightsRatio = record->values.rights_ratio;
    stored.RightsPrice = record->values.rights_price;
    stored.Dividend = record->values.dividend;
    data::bars::Bar bar{};
    bar.Time = record->date - 86400;
    bar.Open = bar.High = bar.Low = bar.Close = 20.0f;
    data::bars::AdjustBars(std::span<data::bars::Bar>(&bar, 1),
                           std::span<const data::store::ExRightsRecord>(&stored, 1));

    // "(p+f)/m", "p+f", "p/m" or "p", evaluated at 20.
    std::string formula = grid_.Cell(6, row);
    double shift = 0, divisor = 1;
    const size_t slash = formula.find('/');
    if (slash != std::string::npos) divisor = std::stod(formula.substr(slash + 1));
    const std::string head = formula.substr(0, slash);
    const size_t p = head.find('p');
    if (p + 1 < head.size() && head[p + 1] != ')') shift = std::stod(head.substr(p + 1));
    EXPECT_NEAR((20.0 + shift) / divisor, bar.Close, 1e-5);
  }
}

// The step is written from the figures' decimals, so it reads as a person would work it out.
TEST_F(DividendsTest, TheStepReadsAsTheFiguresDecimals) {
  struct Case {
    test::ExRightsValues values;
    const char* step;
  };
  const Case cases[] = {
      {{"a", 0, 0.3f, 22.9f, 0}, "(p+6.87)/1.3"},
      {{"b", 0, 0.2f, 8.39f, 0}, "(p+1.678)/1.2"},
      {{"c", 0, 0.1f, 75.08f, 0}, "(p+7.508)/1.1"},
      {{"d", 0, 0.3f, 1.32f, 0}, "(p+0.396)/1.3"},
      {{"e", 0.1f, 0.2f, 12.39f, 0.219f}, "(p+2.259)/1.3"},
      {{"f", 0, 0, 0, 0.219f}, "p-0.219"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    stock_->ex_rights = std::make_shared<DatedExRights>(
        &log_, std::vector<test::ExRightsValues>{c.values}, std::vector<int32_t>{1000});
    PresentDividends(kKey, grid_, catalog_, style_);
    EXPECT_EQ(grid_.Cell(6, 1), c.step);
  }
}

TEST_F(DividendsTest, TheStylesDecimalSeparator) {
  AddRecords();
  platform::TextFormats formats = platform::IsoFormats();
  formats.decimal_separator = ',';
  style_.formats = formats;
  PresentDividends(kKey, grid_, catalog_, style_);
  EXPECT_THAT(Row(3), ElementsAre("2020-07-01", "0", "2", "8,5", "0", "10配2股 配股价8,5元",
                                  "(p+1,7)/1,2"));
}

TEST_F(DividendsTest, NoRecordsNoStockAndFailingReads) {
  grid_.SetRowCount(3);
  grid_.SetColCount(2);
  grid_.SetCell(0, 1, "old");

  EXPECT_EQ(PresentDividends("SZ999999", grid_, catalog_), NoStockText("SZ999999"));
  EXPECT_EQ(PresentDividends(kKey, grid_, nullptr), NoStockText(kKey));
  EXPECT_EQ(grid_.RowCount(), 3);

  // A stock without an ex-rights reader has no events.
  EXPECT_EQ(PresentDividends(kKey, grid_, catalog_, style_), std::string(kName) + " 0条");
  EXPECT_EQ(grid_.RowCount(), 1);
  EXPECT_EQ(grid_.ColCount(), 7);
  EXPECT_EQ(grid_.Cell(0, 0), "日期");

  grid_.SetRowCount(3);
  grid_.SetColCount(2);
  AddRecords()->FailAt("GetCount");
  EXPECT_THROW(PresentDividends(kKey, grid_, catalog_, style_), platform::StreamReadError);
  EXPECT_EQ(grid_.RowCount(), 3);
  EXPECT_EQ(grid_.ColCount(), 2);
  EXPECT_EQ(grid_.Cell(0, 1), "old");
}

}  // namespace
}  // namespace vavazav::view
