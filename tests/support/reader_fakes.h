/*
 * Plays the quote and tick readers from plain values, so a test can see which getters ran, in what
 * order, and what happens when one throws. Both fakes derive from Recorder, and their interface
 * methods pass through its Call before returning a value: it logs the name, then throws if that
 * name was armed with FailAt. FakeQuote answers from one QuoteValues and FakeTicks from a vector
 * of ticks numbered from 1. Two fakes given the same CallLog interleave their calls in it, which
 * shows the order across both readers. The log is borrowed and must outlive them.
 */
#pragma once

// In-memory readers of the quote and the ticks, shared by the tests of the bar series and of the
// presenters: every getter hands out its own field, each call can go to a shared log (in call
// order), and a named call can raise the stream read error, so that the order of calls and what
// a failing read leaves behind can be checked without writing files.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/ivek.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace vavazav::test {

// The calls of one presentation, "Name" or "Name(index)".
using CallLog = std::vector<std::string>;

// Base of the fakes that holds the log and the one armed failure. Each fake has its own armed
// name, even when the log is shared.
class Recorder {
 public:
  explicit Recorder(CallLog* log) : log_(log) {}
  // The first call named `call` (with its index, e.g. "GetPrice(2)") raises the read error.
  void FailAt(std::string call) { fail_at_ = std::move(call); }

 protected:
  // The name is logged before the check, so a failing call is the last entry in the log when the
  // error leaves here.
  void Call(std::string name) {
    if (log_) log_->push_back(name);
    if (!fail_at_.empty() && name == fail_at_) {
      // Disarmed before the throw, so the failure happens once and a retry of the same call
      // succeeds.
      fail_at_.clear();
      throw platform::StreamReadError();
    }
  }
  void Call(std::string_view name, int32_t index) {
    // Builds the text that both the log and FailAt use: "GetPrice" with index 2 becomes
    // "GetPrice(2)". An indexed getter armed without its index therefore never fails.
    Call(std::string(name) + "(" + std::to_string(index) + ")");
  }

 private:
  // Not owned; null means that calls are not logged, though an armed failure still fires.
  CallLog* log_;
  // Empty while no failure is armed.
  std::string fail_at_;
};

// The latest quote; every getter hands out its own field.
struct QuoteValues {
  int32_t precision = 2, time = 0, trade_count = 0;
  float close = 0, open = 0, current_volume = 0, volume = 0, amount = 0, high = 0, low = 0;
  float inside_volume = 0, outside_volume = 0, limit_up = 0, limit_down = 0, prev_close = 0;
  // Index 0 holds level 1 and index 4 holds level 5.
  std::array<float, 5> ask_price{}, bid_price{}, ask_volume{}, bid_volume{};
};

class FakeQuote : public data::Ihq0, public Recorder {
 public:
  // The values are the fake's own copy, so later changes go through values().
  explicit FakeQuote(CallLog* log = nullptr, QuoteValues v = {})
      : Recorder(log), v_(std::move(v)) {}
  float GetClose() override { return F("GetClose", v_.close); }
  int32_t GetTime() override { return I("GetTime", v_.time); }
  // Reads the time field directly, so the log gets "GetTimeText" alone, without a "GetTime" entry.
  std::string GetTimeText() override {
    Call("GetTimeText");
    return platform::DateTimeText(platform::EpochToDateTime(v_.time), platform::IsoFormats());
  }
  float GetLimitDown() override { return F("GetLimitDown", v_.limit_down); }
  void Refresh() override {
    // Counted before Call, so a refresh that throws is counted too. The values stay as they are: a
    // test that wants a new quote changes them itself.
    ++refresh_calls;
    Call("Refresh");
  }
  float GetHigh() override { return F("GetHigh", v_.high); }
  int32_t GetPrecision() override { return I("GetPrecision", v_.precision); }
  float GetAmount() override { return F("GetAmount", v_.amount); }
  float GetLow() override { return F("GetLow", v_.low); }
  float GetAskPrice1() override { return F("GetAskPrice1", v_.ask_price[0]); }
  float GetAskPrice2() override { return F("GetAskPrice2", v_.ask_price[1]); }
  float GetAskPrice3() override { return F("GetAskPrice3", v_.ask_price[2]); }
  float GetAskPrice4() override { return F("GetAskPrice4", v_.ask_price[3]); }
  float GetAskPrice5() override { return F("GetAskPrice5", v_.ask_price[4]); }
  float GetAskVolume1() override { return F("GetAskVolume1", v_.ask_volume[0]); }
  float GetAskVolume2() override { return F("GetAskVolume2", v_.ask_volume[1]); }
  float GetAskVolume3() override { return F("GetAskVolume3", v_.ask_volume[2]); }
  float GetAskVolume4() override { return F("GetAskVolume4", v_.ask_volume[3]); }
  float GetAskVolume5() override { return F("GetAskVolume5", v_.ask_volume[4]); }
  float GetBidPrice1() override { return F("GetBidPrice1", v_.bid_price[0]); }
  float GetBidPrice2() override { return F("GetBidPrice2", v_.bid_price[1]); }
  float GetBidPrice3() override { return F("GetBidPrice3", v_.bid_price[2]); }
  float GetBidPrice4() override { return F("GetBidPrice4", v_.bid_price[3]); }
  float GetBidPrice5() override { return F("GetBidPrice5", v_.bid_price[4]); }
  float GetBidVolume1() override { return F("GetBidVolume1", v_.bid_volume[0]); }
  float GetBidVolume2() override { return F("GetBidVolume2", v_.bid_volume[1]); }
  float GetBidVolume3() override { return F("GetBidVolume3", v_.bid_volume[2]); }
  float GetBidVolume4() override { return F("GetBidVolume4", v_.bid_volume[3]); }
  float GetBidVolume5() override { return F("GetBidVolume5", v_.bid_volume[4]); }
  float GetInsideVolume() override { return F("GetInsideVolume", v_.inside_volume); }
  float GetOpen() override { return F("GetOpen", v_.open); }
  float GetVolume() override { return F("GetVolume", v_.volume); }
  float GetOutsideVolume() override { return F("GetOutsideVolume", v_.outside_volume); }
  float GetCurrentVolume() override { return F("GetCurrentVolume", v_.current_volume); }
  int32_t GetTradeCount() override { return I("GetTradeCount", v_.trade_count); }
  float GetPrevClose() override { return F("GetPrevClose", v_.prev_close); }
  float GetLimitUp() override { return F("GetLimitUp", v_.limit_up); }

  // Gives tests write access between calls without leaving an entry in the log.
  QuoteValues& values() { return v_; }
  int refresh_calls = 0;

 private:
  // Records the call first; if Call throws, the caller gets no value.
  float F(const char* name, float v) {
    Call(name);
    return v;
  }
  int32_t I(const char* name, int32_t v) {
    Call(name);
    return v;
  }
  QuoteValues v_;
};

// One tick as the tick reader hands it out (already expanded).
struct TickValues {
  // The defaults describe a tick at time 0 that is not a buy, so a test sets only the fields it
  // cares about.
  int32_t time = 0;
  int32_t trade_count = 0;
  float price = 0, current_volume = 0;
  bool buy = false;
  std::array<float, 5> ask_price{}, bid_price{}, ask_volume{}, bid_volume{};
  float volume = 0, amount = 0;
};

// Ticks are addressed by a number from 1, the oldest, to GetCount(). The indexed getters go
// through At, which does the logging and the range check; a number out of range yields zero, false
// or empty text instead of an error.
class FakeTicks : public data::IFenBi, public Recorder {
 public:
  // In the initializer the outer name is the member and the inner one the parameter, which is
  // moved into it.
  explicit FakeTicks(CallLog* log = nullptr, std::vector<TickValues> ticks = {})
      : Recorder(log), ticks(std::move(ticks)) {}
  // Logging every indexed call of a long series only costs time; benchmarks switch it off.
  void SetLogIndexed(bool on) { log_indexed_ = on; }

  int32_t GetTime(int32_t i) override {
    const TickValues* t = At("GetTime", i);
    return t ? t->time : 0;
  }
  std::string GetTimeText(int32_t i) override {
    const TickValues* t = At("GetTimeText", i);
    return t ? platform::DateTimeText(platform::EpochToDateTime(t->time), platform::IsoFormats())
             : std::string();
  }
  int32_t GetCount() override {
    // Counted apart from the log, so the number is known even without a log, and a call that
    // throws is included.
    ++count_calls;
    Call("GetCount");
    return static_cast<int32_t>(ticks.size());
  }
  bool IsBuy(int32_t i) override {
    const TickValues* t = At("IsBuy", i);
    // The null check comes first, so a number out of range reads as not a buy.
    return t && t->buy;
  }
  float GetAmount(int32_t i) override { return Get("GetAmount", i, &TickValues::amount); }
  float GetAskPrice1(int32_t i) override {
    return Level("GetAskPrice1", i, &TickValues::ask_price, 0);
  }
  float GetAskPrice2(int32_t i) override {
    return Level("GetAskPrice2", i, &TickValues::ask_price, 1);
  }
  float GetAskPrice3(int32_t i) override {
    return Level("GetAskPrice3", i, &TickValues::ask_price, 2);
  }
  float GetAskPrice4(int32_t i) override {
    return Level("GetAskPrice4", i, &TickValues::ask_price, 3);
  }
  float GetAskPrice5(int32_t i) override {
    return Level("GetAskPrice5", i, &TickValues::ask_price, 4);
  }
  float GetAskVolume1(int32_t i) override {
    return Level("GetAskVolume1", i, &TickValues::ask_volume, 0);
  }
  float GetAskVolume2(int32_t i) override {
    return Level("GetAskVolume2", i, &TickValues::ask_volume, 1);
  }
  float GetAskVolume3(int32_t i) override {
    return Level("GetAskVolume3", i, &TickValues::ask_volume, 2);
  }
  float GetAskVolume4(int32_t i) override {
    return Level("GetAskVolume4", i, &TickValues::ask_volume, 3);
  }
  float GetAskVolume5(int32_t i) override {
    return Level("GetAskVolume5", i, &TickValues::ask_volume, 4);
  }
  float GetBidPrice1(int32_t i) override {
    return Level("GetBidPrice1", i, &TickValues::bid_price, 0);
  }
  float GetBidPrice2(int32_t i) override {
    return Level("GetBidPrice2", i, &TickValues::bid_price, 1);
  }
  float GetBidPrice3(int32_t i) override {
    return Level("GetBidPrice3", i, &TickValues::bid_price, 2);
  }
  float GetBidPrice4(int32_t i) override {
    return Level("GetBidPrice4", i, &TickValues::bid_price, 3);
  }
  float GetBidPrice5(int32_t i) override {
    return Level("GetBidPrice5", i, &TickValues::bid_price, 4);
  }
  float GetBidVolume1(int32_t i) override {
    return Level("GetBidVolume1", i, &TickValues::bid_volume, 0);
  }
  float GetBidVolume2(int32_t i) override {
    return Level("GetBidVolume2", i, &TickValues::bid_volume, 1);
  }
  float GetBidVolume3(int32_t i) override {
    return Level("GetBidVolume3", i, &TickValues::bid_volume, 2);
  }
  float GetBidVolume4(int32_t i) override {
    return Level("GetBidVolume4", i, &TickValues::bid_volume, 3);
  }
  float GetBidVolume5(int32_t i) override {
    return Level("GetBidVolume5", i, &TickValues::bid_volume, 4);
  }
  float GetPrice(int32_t i) override { return Get("GetPrice", i, &TickValues::price); }
  float GetCurrentVolume(int32_t i) override {
    return Get("GetCurrentVolume", i, &TickValues::current_volume);
  }
  int32_t GetTradeCount(int32_t i) override {
    const TickValues* t = At("GetTradeCount", i);
    return t ? t->trade_count : 0;
  }
  float GetVolume(int32_t i) override { return Get("GetVolume", i, &TickValues::volume); }

  // Public so that a test can append or change ticks between calls; the next getter call sees the
  // change.
  std::vector<TickValues> ticks;  // oldest first
  int count_calls = 0;

 private:
  // Finds tick i, or null when there is none. The pointer is only good until the vector changes,
  // so the getters use it at once and do not keep it.
  const TickValues* At(const char* name, int32_t i) {
    // Comes before the range check, so calls with a bad index are logged and can fail as well.
    // With indexed logging off, Call is skipped, so a failure armed for an indexed getter does not
    // fire.
    if (log_indexed_) Call(name, i);
    // For three ticks, 1 to 3 pass and map to elements 0 to 2, while 0 and 4 give null.
    if (i < 1 || i > static_cast<int32_t>(ticks.size())) return nullptr;
    return &ticks[static_cast<size_t>(i - 1)];
  }
  // Takes the field as a member pointer, so one body serves the plain float getters.
  float Get(const char* name, int32_t i, float TickValues::*field) {
    const TickValues* t = At(name, i);
    return t ? t->*field : 0.0f;
  }
  // Here k counts from 0 while the getter names count from 1: GetAskPrice3 passes 2.
  float Level(const char* name, int32_t i, std::array<float, 5> TickValues::*field, size_t k) {
    const TickValues* t = At(name, i);
    return t ? (t->*field)[k] : 0.0f;
  }
  // Affects the indexed getters only; GetCount is logged either way.
  bool log_indexed_ = true;
};

// A tick as the minute series reads it: its time, price, volume and the day's amount so far.
inline TickValues TradeTick(int32_t time, float price, float current_volume, float amount) {
  // The fields not set below keep their defaults, so the tick has no order book, a trade count of
  // 0 and a volume of 0.
  TickValues t;
  t.time = time;
  t.price = price;
  t.current_volume = current_volume;
  t.amount = amount;
  return t;
}

}  // namespace vavazav::test
