/*
 * Checks that a quote reader made by CreateHq0 copies one record out of a file on Refresh and
 * answers its getters from that copy. The fixture writes a file, wraps it in fake files and a fake
 * context, and gives the context to the reader. A test encodes a QuoteData into the file, calls
 * Refresh, and compares the getters with the same QuoteData through a table of member pointers.
 * Refresh has to come between a write and its comparison, since the getters do not look at the
 * file again.
 */
#include "data/realtime/hq0.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/readers.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/text.h"
#include "tests/support/fake_context.h"
#include "tests/support/installation.h"
#include "tests/support/iso_time.h"

namespace vavazav::data::realtime {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using vavazav::test::EncodeQuote;
using vavazav::test::FakeContext;
using vavazav::test::FakeFiles;
using vavazav::test::PatchFile;
using vavazav::test::QuoteData;
using vavazav::test::TempDir;
using vavazav::test::TruncateFile;
using vavazav::test::WriteFileBytes;

constexpr int64_t kBlockPosition = 4000;  // anywhere in the file will do
constexpr int64_t kFileSize = 8000;
constexpr int32_t kJan2Of2024 = 1704153600;

// A quote in which every float field has its own value.
QuoteData DistinctQuote(float base) {
  QuoteData q;
  // The step of 1.25 is added before the value is returned, so base 100 gives 101.25 for
  // prev_close and 140 for outside_volume, the 32nd value. Multiples of a quarter are exact in a
  // float, so tests can compare with EXPECT_EQ.
  float v = base;
  auto next = [&v] { return v += 1.25f; };
  q.precision = 3;
  q.time = kJan2Of2024 + 9 * 3600 + 30 * 60;
  q.prev_close = next();
  q.open = next();
  q.high = next();
  q.low = next();
  q.close = next();
  q.volume = next();
  q.amount = next();
  q.current_volume = next();
  // Numbered array by array, so a getter that takes the wrong side, the wrong level or a volume
  // for a price returns a value that belongs to another field.
  for (auto* levels : {&q.bid_price, &q.bid_volume, &q.ask_price, &q.ask_volume}) {
    for (float& level : *levels) level = next();
  }
  q.trade_count = 4321;
  q.limit_up = next();
  q.limit_down = next();
  q.inside_volume = next();
  q.outside_volume = next();
  return q;
}

// One row pairs a getter with the QuoteData member it must return. Exactly one of field and levels
// is set and the other is null; Expected tells the two kinds of row apart by testing field.
struct FloatGetter {
  const char* name;
  float (Ihq0::*get)();
  float QuoteData::*field;  // or, for a level, the array and its index
  std::array<float, 5> QuoteData::*levels;
  int level;
  float Expected(const QuoteData& q) const { return field ? q.*field : (q.*levels)[level]; }
};

// A new float getter needs a row here and a value of its own in DistinctQuote, or ExpectQuote
// cannot notice a mix-up. The level index starts at 0 while the getter names count from 1, so
// AskPrice5 pairs with index 4.
const std::vector<FloatGetter>& FloatGetters() {
  static const std::vector<FloatGetter> getters = {
      {"Close", &Ihq0::GetClose, &QuoteData::close, nullptr, 0},
      {"LimitDown", &Ihq0::GetLimitDown, &QuoteData::limit_down, nullptr, 0},
      {"High", &Ihq0::GetHigh, &QuoteData::high, nullptr, 0},
      {"Amount", &Ihq0::GetAmount, &QuoteData::amount, nullptr, 0},
      {"Low", &Ihq0::GetLow, &QuoteData::low, nullptr, 0},
      {"AskPrice1", &Ihq0::GetAskPrice1, nullptr, &QuoteData::ask_price, 0},
      {"AskPrice2", &Ihq0::GetAskPrice2, nullptr, &QuoteData::ask_price, 1},
      {"AskPrice3", &Ihq0::GetAskPrice3, nullptr, &QuoteData::ask_price, 2},
      {"AskPrice4", &Ihq0::GetAskPrice4, nullptr, &QuoteData::ask_price, 3},
      {"AskPrice5", &Ihq0::GetAskPrice5, nullptr, &QuoteData::ask_price, 4},
      {"AskVolume1", &Ihq0::GetAskVolume1, nullptr, &QuoteData::ask_volume, 0},
      {"AskVolume2", &Ihq0::GetAskVolume2, nullptr, &QuoteData::ask_volume, 1},
      {"AskVolume3", &Ihq0::GetAskVolume3, nullptr, &QuoteData::ask_volume, 2},
      {"AskVolume4", &Ihq0::GetAskVolume4, nullptr, &QuoteData::ask_volume, 3},
      {"AskVolume5", &Ihq0::GetAskVolume5, nullptr, &QuoteData::ask_volume, 4},
      {"BidPrice1", &Ihq0::GetBidPrice1, nullptr, &QuoteData::bid_price, 0},
      {"BidPrice2", &Ihq0::GetBidPrice2, nullptr, &QuoteData::bid_price, 1},
      {"BidPrice3", &Ihq0::GetBidPrice3, nullptr, &QuoteData::bid_price, 2},
      {"BidPrice4", &Ihq0::GetBidPrice4, nullptr, &QuoteData::bid_price, 3},
      {"BidPrice5", &Ihq0::GetBidPrice5, nullptr, &QuoteData::bid_price, 4},
      {"BidVolume1", &Ihq0::GetBidVolume1, nullptr, &QuoteData::bid_volume, 0},
      {"BidVolume2", &Ihq0::GetBidVolume2, nullptr, &QuoteData::bid_volume, 1},
      {"BidVolume3", &Ihq0::GetBidVolume3, nullptr, &QuoteData::bid_volume, 2},
      {"BidVolume4", &Ihq0::GetBidVolume4, nullptr, &QuoteData::bid_volume, 3},
      {"BidVolume5", &Ihq0::GetBidVolume5, nullptr, &QuoteData::bid_volume, 4},
      {"InsideVolume", &Ihq0::GetInsideVolume, &QuoteData::inside_volume, nullptr, 0},
      {"Open", &Ihq0::GetOpen, &QuoteData::open, nullptr, 0},
      {"Volume", &Ihq0::GetVolume, &QuoteData::volume, nullptr, 0},
      {"OutsideVolume", &Ihq0::GetOutsideVolume, &QuoteData::outside_volume, nullptr, 0},
      {"CurrentVolume", &Ihq0::GetCurrentVolume, &QuoteData::current_volume, nullptr, 0},
      {"PrevClose", &Ihq0::GetPrevClose, &QuoteData::prev_close, nullptr, 0},
      {"LimitUp", &Ihq0::GetLimitUp, &QuoteData::limit_up, nullptr, 0},
  };
  return getters;
}

void ExpectQuote(Ihq0& quote, const QuoteData& q) {
  EXPECT_EQ(quote.GetPrecision(), q.precision);
  EXPECT_EQ(quote.GetTime(), q.time);
  EXPECT_EQ(quote.GetTradeCount(), q.trade_count);
  for (const FloatGetter& g : FloatGetters()) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ((quote.*g.get)(), g.Expected(q));
  }
}

class Hq0Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The filler is nonzero, so bytes from outside the record cannot pass for an empty field.
    WriteFileBytes(path_, std::string(kFileSize, '\x5A'));
    files_ = std::make_shared<FakeFiles>(path_, "", "", "", "");
    context_ = std::make_shared<FakeContext>(files_, nullptr);
    quote_ = CreateHq0(context_, kBlockPosition);
  }

  void WriteQuote(const QuoteData& q) {
    const auto bytes = EncodeQuote(q);
    PatchFile(path_, kBlockPosition, bytes.data(), bytes.size());
  }

  // dir_ must stay declared before path_, whose initializer calls dir_.path(); members are
  // initialized in declaration order.
  TempDir dir_;
  std::string path_ = dir_.path() + "/stkInfo60.dat";
  std::shared_ptr<FakeFiles> files_;
  std::shared_ptr<FakeContext> context_;
  std::shared_ptr<Ihq0> quote_;
};

TEST_F(Hq0Test, BeforeTheFirstRefreshEverythingIsZeroAndNothingIsRead) {
  WriteQuote(DistinctQuote(1));
  // Taken before CreateHq0, so that a read during construction or in a getter would raise the
  // count.
  const uint64_t reads = platform::FileStream::TotalReadCalls();
  auto fresh = CreateHq0(context_, kBlockPosition);
  QuoteData zero;
  zero.precision = 0;
  ExpectQuote(*fresh, zero);
  EXPECT_EQ(fresh->GetTimeText(), test::InDefaultFormats("1970-01-01"));
  EXPECT_EQ(platform::FileStream::TotalReadCalls(), reads);
}

TEST_F(Hq0Test, EveryGetterAnswersItsOwnField) {
  const QuoteData q = DistinctQuote(100);
  WriteQuote(q);
  quote_->Refresh();
  ExpectQuote(*quote_, q);
}

TEST_F(Hq0Test, TheUnusedWordsChangeNothing) {
  const QuoteData q = DistinctQuote(7);
  WriteQuote(q);
  const uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // Patched after WriteQuote, which would otherwise overwrite these words. The offsets count from
  // the start of the record, so 148 means file position 4148.
  for (int64_t unused : {4, 12, 148}) PatchFile(path_, kBlockPosition + unused, ones, 4);
  quote_->Refresh();
  ExpectQuote(*quote_, q);
}

TEST_F(Hq0Test, TimeTextShowsTheDateAloneAtMidnight) {
  // The text depends on the seconds within the day: a multiple of 86400 shows the date alone,
  // while 15 * 3600 + 1 leaves 54001 seconds, shown as 15:00:01.
  const struct {
    int32_t time;
    const char* text;
  } cases[] = {
      {0, "1970-01-01"},
      {kJan2Of2024, "2024-01-02"},
      {kJan2Of2024 + 12 * 3600, "2024-01-02 12:00:00"},
      {kJan2Of2024 + 15 * 3600 + 1, "2024-01-02 15:00:01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QuoteData q;
    q.time = c.time;
    WriteQuote(q);
    quote_->Refresh();
    EXPECT_EQ(quote_->GetTimeText(), test::InDefaultFormats(c.text));
  }
}

TEST_F(Hq0Test, PricesStaySinglesWhenShown) {
  QuoteData q;
  q.close = 10.23f;
  q.precision = 0;  // the precision scales nothing
  WriteQuote(q);
  quote_->Refresh();
  // The float nearest to 10.23 lies slightly below it, and 15 significant digits make that
  // visible. Rounding to two decimals on the way would give 10.23 here.
  EXPECT_EQ(platform::FloatText(quote_->GetClose(), {}), "10.2299995422363");
}

TEST_F(Hq0Test, OnlyRefreshSeesAQuoteRewrittenMeanwhile) {
  const QuoteData before = DistinctQuote(10);
  const QuoteData after = DistinctQuote(500);
  WriteQuote(before);
  quote_->Refresh();
  WriteQuote(after);
  ExpectQuote(*quote_, before);
  quote_->Refresh();
  ExpectQuote(*quote_, after);
}

TEST_F(Hq0Test, AShortReadRaisesAndKeepsThePreviousQuoteWhole) {
  const QuoteData before = DistinctQuote(10);
  WriteQuote(before);
  quote_->Refresh();
  WriteQuote(DistinctQuote(500));
  TruncateFile(path_, kBlockPosition + 100);  // the new Close (at 32) is there, LimitUp is not
  EXPECT_THAT([&] { quote_->Refresh(); },
              ThrowsMessage<platform::StreamReadError>(HasSubstr("Stream read error")));
  // If Refresh filled the live copy piece by piece, GetClose would now give 506.25 beside older
  // values instead of 16.25. The whole record has to arrive before it replaces the previous one.
  ExpectQuote(*quote_, before);
}

TEST_F(Hq0Test, WithoutAnInfoStreamRefreshReadsNothing) {
  const QuoteData q = DistinctQuote(10);
  WriteQuote(q);
  quote_->Refresh();
  // Closed files are no error for Refresh: it returns quietly and the last quote stays. A context
  // with no files at all is treated alike, so that reader stays at zero.
  files_->Close();
  EXPECT_NO_THROW(quote_->Refresh());
  ExpectQuote(*quote_, q);

  auto without_files = CreateHq0(std::make_shared<FakeContext>(nullptr, nullptr), kBlockPosition);
  EXPECT_NO_THROW(without_files->Refresh());
  EXPECT_EQ(without_files->GetClose(), 0.0f);
}

TEST_F(Hq0Test, ARepointedContextServesTheNewFileAtOnce) {
  WriteQuote(DistinctQuote(10));
  quote_->Refresh();
  const std::string other = dir_.path() + "/other.dat";
  WriteFileBytes(other, std::string(kFileSize, '\0'));
  const QuoteData q = DistinctQuote(900);
  const auto bytes = EncodeQuote(q);
  PatchFile(other, kBlockPosition, bytes.data(), bytes.size());
  // Only the context changes and quote_ is the same object, so a reader that held on to its first
  // files would still answer with the values of base 10.
  context_->SetFiles(std::make_shared<FakeFiles>(other, "", "", "", ""));
  quote_->Refresh();
  ExpectQuote(*quote_, q);
}

}  // namespace
}  // namespace vavazav::data::realtime
