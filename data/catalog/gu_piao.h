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
};

// One slot of a market's stkInfo60.dat with the readers of everything known about the stock.
// Holds the context and its readers, never its market.
class TGuPiao : public IGuPiao {
 public:
  // Reads the slot's code and name (read errors leave the constructor). The base readers are
  // created, in their fixed order, when one of them is first asked for: most stocks of a market are
  // never shown, and a reader's index search costs a lookup per file. Errors of the readers'
  // constructors leave that first call. `list_stamp`: the info stamp of the list the stock
  // belongs to; its ex-rights and finance readers then also check that the list kept it.
  TGuPiao(std::shared_ptr<IBaseZiLiao> context, int32_t slot, int64_t record_base,
          const StockPrefetch* prefetch = nullptr, std::optional<int32_t> list_stamp = {});

  std::string GetCode() override { return code(); }
  // GetCode without a copy, for the market's code table.
  const std::string& code() const { return code_text_ ? *code_text_ : code_raw_; }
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
  // Everything a stock hands out, made at the first request: a catalog of 10,000 stocks that are
  // mostly never shown keeps one pointer per stock instead of sixteen references.
  struct Readers {
    std::shared_ptr<Imin> five_min;
    std::shared_ptr<IDayhq> duo_day;
    std::shared_ptr<Imin> duo_min;
    std::shared_ptr<IChuQuan> chu_quan;
    std::shared_ptr<Icw0> cw0;
    std::shared_ptr<IDayhq> dayhq;
    std::shared_ptr<IFenBi> fen_bi;
    std::shared_ptr<Ihq0> hq0;
    std::shared_ptr<Imin> min1;
    // The calendar series by CalendarPeriod (kWeek first), made on request.
    std::array<std::shared_ptr<IDayhq>, 4> calendar;
  };

  // The base readers, once: a creation that fails leaves them to be created at the next call. A
  // stock over a closed file set gets an empty set.
  Readers& EnsureReaders() {
    if (!readers_) {
      if (readers_pending_) {
        CreateReaders();
      } else {
        readers_ = std::make_unique<Readers>();
      }
    }
    return *readers_;
  }
  void CreateReaders();
  // The count byte of the slot's ex-rights records, read when the readers are made: the load
  // reads no per-stock block (a listing never needs one), and a stock has records or not as
  // its readers found them.
  uint8_t ExRightsCount();
  void CreateFenBi(Readers& r);
  void CreateDayhq(Readers& r);
  std::shared_ptr<Imin> CreateMinSeries(Readers& r, int32_t period);

  std::shared_ptr<IBaseZiLiao> context_;
  std::unique_ptr<Readers> readers_;
  // Trimmed bytes as stored: the key of the index searches, which compare bytes, not text (two
  // codes that are not valid CP936 can decode to the same text).
  std::string code_raw_;
  // The code as text when it differs from the stored bytes (codes are ASCII in practice, so
  // the stock keeps a pointer for it rather than a second string).
  std::unique_ptr<std::string> code_text_;
  // Trimmed CP936 bytes until the first GetName decodes them in place (most stocks are never
  // shown).
  std::string name_;
  int64_t record_base_ = 0;
  int32_t slot_ = 0;
  std::optional<int32_t> list_stamp_;
  bool readers_pending_ = false;
  bool name_decoded_ = false;
};

}  // namespace vavazav::data::catalog
