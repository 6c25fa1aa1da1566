#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "data/ivek.h"

namespace vavazav::data::catalog {

// What a market that read stkInfo60.dat in bulk already holds for one slot. A part that is
// absent (it lay past the end of the bulk read) is read by the stock itself, exactly.
struct StockPrefetch {
  std::optional<std::array<char, 30>> record;  // the 10-byte code, then the 20-byte name
  std::optional<uint8_t> ex_rights_count;
};

// One slot of a market's stkInfo60.dat with the readers of everything known about the stock.
// Holds the context and its readers, never its market.
class TGuPiao : public IGuPiao {
 public:
  // Reads the slot's code and name and its ex-rights count byte (read errors leave the
  // constructor). The base readers are created, in their fixed order, when one of them is first
  // asked for: most stocks of a market are never shown, and a reader's index search costs a lookup
  // per file. Errors of the readers' constructors leave that first call.
  TGuPiao(std::shared_ptr<IBaseZiLiao> context, int32_t slot, int64_t record_base,
          const StockPrefetch* prefetch = nullptr);

  std::string GetCode() override { return code_; }
  bool GetChuQuanEnabled() override;
  std::shared_ptr<IChuQuan> GetChuQuan() override;
  std::shared_ptr<Icw0> GetCw0() override;
  std::shared_ptr<IDayhq> GetDayhq(int32_t n) override;
  std::shared_ptr<IFenBi> GetFenBi() override;
  std::shared_ptr<Ihq0> GetHq0() override;
  std::shared_ptr<Imin> GetMin(int32_t n) override;
  std::string GetName() override;
  void SetChuQuanEnabled(bool value) override;
  void ReleaseSeries() override;
  AdjustMode GetChuQuanMode() override;
  void SetChuQuanMode(AdjustMode mode) override;
  std::shared_ptr<IDayhq> GetCalendarSeries(CalendarPeriod period) override;
  int32_t GetSkippedExRightsCount() override;

 private:
  // The base readers, once: a creation that fails leaves them to be created at the next call.
  void EnsureReaders() {
    if (readers_pending_) CreateReaders();
  }
  void CreateReaders();
  void CreateFenBi();
  void CreateDayhq();
  std::shared_ptr<Imin> CreateMinSeries(int32_t period);

  std::shared_ptr<Imin> five_min_;
  std::shared_ptr<IDayhq> duo_day_;
  std::shared_ptr<Imin> duo_min_;
  std::shared_ptr<IBaseZiLiao> context_;
  std::shared_ptr<IChuQuan> chu_quan_;
  std::shared_ptr<Icw0> cw0_;
  std::shared_ptr<IDayhq> dayhq_;
  std::string code_;  // trimmed, decoded
  // Trimmed bytes as stored: the key of the index searches, which compare bytes, not text (two
  // codes that are not valid CP936 can decode to the same text).
  std::string code_raw_;
  // Trimmed CP936 bytes; decoded on the first GetName (most stocks are never shown).
  std::string name_raw_;
  std::optional<std::string> name_;
  std::shared_ptr<IFenBi> fen_bi_;
  std::shared_ptr<Ihq0> hq0_;
  std::shared_ptr<Imin> min1_;
  // The calendar series by CalendarPeriod (kWeek first), made on request.
  std::array<std::shared_ptr<IDayhq>, 4> calendar_;
  int64_t record_base_ = 0;
  int32_t slot_ = 0;
  uint8_t ex_rights_count_ = 0;  // read at creation: the records a stock has are those of its load
  bool readers_pending_ = false;
};

}  // namespace vavazav::data::catalog
