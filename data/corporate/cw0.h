#pragma once

// The financial data of one stock: the 204-byte finance area at offset 1924 of its per-stock
// block in stkInfo60.dat, read whole and handed out field by field, nothing scaled.
//
//   FinanceBlock (204 bytes, little-endian; "f32" = IEEE-754 single)
//   off  size  type   field
//     0     4  int32  UpdateDate     also the block's sign of change
//     4     4  int32  ReportDate
//     8     4  int32  ListingDate
//    12     4  f32    EarningsPerShare
//    16     4  f32    NetAssetsPerShare
//    20     4  f32    ReturnOnEquity
//    24     4  f32    OperatingCashPerShare
//    28     4  f32    ReservePerShare
//    32     4  f32    UndistributedPerShare
//    36     4  f32    EquityRatio
//    40     4  f32    NetProfitGrowth
//    44     4  f32    MainRevenueGrowth
//    48     4  f32    GrossMargin
//    52     4  f32    AdjustedNetAssetsPerShare
//    56     4  f32    TotalAssets
//    60     4  f32    CurrentAssets
//    64     4  f32    FixedAssets
//    68     4  f32    IntangibleAssets
//    72     4  f32    CurrentLiabilities
//    76     4  f32    LongTermLiabilities
//    80     4  f32    TotalLiabilities
//    84     4  f32    ShareholdersEquity
//    88     4  f32    CapitalReserve
//    92     4  f32    OperatingCashFlow
//    96     4  f32    InvestingCashFlow
//   100     4  f32    FinancingCashFlow
//   104     4  f32    CashIncrease
//   108     4  f32    MainRevenue
//   112     4  f32    MainProfit
//   116     4  f32    OperatingProfit
//   120     4  f32    InvestmentIncome
//   124     4  f32    NonOperatingBalance
//   128     4  f32    TotalProfit
//   132     4  f32    NetProfit
//   136     4  f32    UndistributedProfit
//   140     4  f32    TotalShares
//   144     4  f32    UnrestrictedShares
//   148     4  f32    AShares
//   152     4  f32    BShares
//   156     4  f32    OverseasListedShares
//   160     4  f32    OtherTradableShares
//   164     4  f32    RestrictedShares
//   168     4  f32    StateShares
//   172     4  f32    StateLegalPersonShares
//   176     4  f32    DomesticLegalPersonShares
//   180     4  f32    DomesticNaturalPersonShares
//   184     4  f32    OtherPromoterShares
//   188     4  f32    RaisedLegalPersonShares
//   192     4  f32    ForeignLegalPersonShares
//   196     4  f32    ForeignNaturalPersonShares
//   200     4  f32    PreferredOrOtherShares

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "data/ivek.h"
#include "data/store/slot_identity.h"

namespace vavazav::data::corporate {

inline constexpr size_t kFinanceBlockSize = 204;
inline constexpr size_t kFinanceUpdateDateOffset = 0;
inline constexpr size_t kFinanceReportDateOffset = 4;
inline constexpr size_t kFinanceListingDateOffset = 8;
inline constexpr size_t kFinanceFiguresOffset = 12;  // 48 x f32 in the order of kFinanceFigures
inline constexpr size_t kFinanceFigureCount = 48;

struct FinanceBlock {
  int32_t UpdateDate = 0;
  int32_t ReportDate = 0;
  int32_t ListingDate = 0;
  float EarningsPerShare = 0;
  float NetAssetsPerShare = 0;
  float ReturnOnEquity = 0;
  float OperatingCashPerShare = 0;
  float ReservePerShare = 0;
  float UndistributedPerShare = 0;
  float EquityRatio = 0;
  float NetProfitGrowth = 0;
  float MainRevenueGrowth = 0;
  float GrossMargin = 0;
  float AdjustedNetAssetsPerShare = 0;
  float TotalAssets = 0;
  float CurrentAssets = 0;
  float FixedAssets = 0;
  float IntangibleAssets = 0;
  float CurrentLiabilities = 0;
  float LongTermLiabilities = 0;
  float TotalLiabilities = 0;
  float ShareholdersEquity = 0;
  float CapitalReserve = 0;
  float OperatingCashFlow = 0;
  float InvestingCashFlow = 0;
  float FinancingCashFlow = 0;
  float CashIncrease = 0;
  float MainRevenue = 0;
  float MainProfit = 0;
  float OperatingProfit = 0;
  float InvestmentIncome = 0;
  float NonOperatingBalance = 0;
  float TotalProfit = 0;
  float NetProfit = 0;
  float UndistributedProfit = 0;
  float TotalShares = 0;
  float UnrestrictedShares = 0;
  float AShares = 0;
  float BShares = 0;
  float OverseasListedShares = 0;
  float OtherTradableShares = 0;
  float RestrictedShares = 0;
  float StateShares = 0;
  float StateLegalPersonShares = 0;
  float DomesticLegalPersonShares = 0;
  float DomesticNaturalPersonShares = 0;
  float OtherPromoterShares = 0;
  float RaisedLegalPersonShares = 0;
  float ForeignLegalPersonShares = 0;
  float ForeignNaturalPersonShares = 0;
  float PreferredOrOtherShares = 0;
};

// The figures in file order: figure k lies at kFinanceFiguresOffset + 4 * k.
inline constexpr std::array<float FinanceBlock::*, kFinanceFigureCount> kFinanceFigures = {
    &FinanceBlock::EarningsPerShare,
    &FinanceBlock::NetAssetsPerShare,
    &FinanceBlock::ReturnOnEquity,
    &FinanceBlock::OperatingCashPerShare,
    &FinanceBlock::ReservePerShare,
    &FinanceBlock::UndistributedPerShare,
    &FinanceBlock::EquityRatio,
    &FinanceBlock::NetProfitGrowth,
    &FinanceBlock::MainRevenueGrowth,
    &FinanceBlock::GrossMargin,
    &FinanceBlock::AdjustedNetAssetsPerShare,
    &FinanceBlock::TotalAssets,
    &FinanceBlock::CurrentAssets,
    &FinanceBlock::FixedAssets,
    &FinanceBlock::IntangibleAssets,
    &FinanceBlock::CurrentLiabilities,
    &FinanceBlock::LongTermLiabilities,
    &FinanceBlock::TotalLiabilities,
    &FinanceBlock::ShareholdersEquity,
    &FinanceBlock::CapitalReserve,
    &FinanceBlock::OperatingCashFlow,
    &FinanceBlock::InvestingCashFlow,
    &FinanceBlock::FinancingCashFlow,
    &FinanceBlock::CashIncrease,
    &FinanceBlock::MainRevenue,
    &FinanceBlock::MainProfit,
    &FinanceBlock::OperatingProfit,
    &FinanceBlock::InvestmentIncome,
    &FinanceBlock::NonOperatingBalance,
    &FinanceBlock::TotalProfit,
    &FinanceBlock::NetProfit,
    &FinanceBlock::UndistributedProfit,
    &FinanceBlock::TotalShares,
    &FinanceBlock::UnrestrictedShares,
    &FinanceBlock::AShares,
    &FinanceBlock::BShares,
    &FinanceBlock::OverseasListedShares,
    &FinanceBlock::OtherTradableShares,
    &FinanceBlock::RestrictedShares,
    &FinanceBlock::StateShares,
    &FinanceBlock::StateLegalPersonShares,
    &FinanceBlock::DomesticLegalPersonShares,
    &FinanceBlock::DomesticNaturalPersonShares,
    &FinanceBlock::OtherPromoterShares,
    &FinanceBlock::RaisedLegalPersonShares,
    &FinanceBlock::ForeignLegalPersonShares,
    &FinanceBlock::ForeignNaturalPersonShares,
    &FinanceBlock::PreferredOrOtherShares,
};

FinanceBlock DecodeFinanceBlock(std::span<const uint8_t, kFinanceBlockSize> bytes);

class TCw0 : public Icw0 {
 public:
  // `block_offset`: the file offset of the finance area. Reads nothing.
  // `slot`: checked after a block is read; a slot that holds another stock now raises
  // DataChangedError and keeps the block held.
  TCw0(std::shared_ptr<IBaseZiLiao> context, int64_t block_offset, store::SlotIdentity slot = {});

  // The first five getters look at UpdateDate on every call; all others only until the block
  // has been read once. One exception keeps a row whole: the finance grid asks for the fields in
  // its column order (the three dates, then the figures in file order), and within one such
  // pass only its first look at UpdateDate may load a block. A call for a column at or before
  // the previous call's column starts a new pass.
  float GetEarningsPerShare() override { return Checked(&FinanceBlock::EarningsPerShare); }
  float GetGrossMargin() override { return Checked(&FinanceBlock::GrossMargin); }
  float GetAdjustedNetAssetsPerShare() override {
    return Checked(&FinanceBlock::AdjustedNetAssetsPerShare);
  }
  float GetTotalAssets() override { return Checked(&FinanceBlock::TotalAssets); }
  float GetCurrentAssets() override { return Checked(&FinanceBlock::CurrentAssets); }
  float GetFixedAssets() override { return Loaded(&FinanceBlock::FixedAssets); }
  float GetIntangibleAssets() override { return Loaded(&FinanceBlock::IntangibleAssets); }
  float GetCurrentLiabilities() override { return Loaded(&FinanceBlock::CurrentLiabilities); }
  float GetLongTermLiabilities() override { return Loaded(&FinanceBlock::LongTermLiabilities); }
  float GetTotalLiabilities() override { return Loaded(&FinanceBlock::TotalLiabilities); }
  float GetShareholdersEquity() override { return Loaded(&FinanceBlock::ShareholdersEquity); }
  float GetNetAssetsPerShare() override { return Loaded(&FinanceBlock::NetAssetsPerShare); }
  float GetCapitalReserve() override { return Loaded(&FinanceBlock::CapitalReserve); }
  float GetOperatingCashFlow() override { return Loaded(&FinanceBlock::OperatingCashFlow); }
  float GetInvestingCashFlow() override { return Loaded(&FinanceBlock::InvestingCashFlow); }
  float GetFinancingCashFlow() override { return Loaded(&FinanceBlock::FinancingCashFlow); }
  float GetCashIncrease() override { return Loaded(&FinanceBlock::CashIncrease); }
  float GetMainRevenue() override { return Loaded(&FinanceBlock::MainRevenue); }
  float GetMainProfit() override { return Loaded(&FinanceBlock::MainProfit); }
  float GetOperatingProfit() override { return Loaded(&FinanceBlock::OperatingProfit); }
  float GetInvestmentIncome() override { return Loaded(&FinanceBlock::InvestmentIncome); }
  float GetNonOperatingBalance() override { return Loaded(&FinanceBlock::NonOperatingBalance); }
  float GetReturnOnEquity() override { return Loaded(&FinanceBlock::ReturnOnEquity); }
  float GetTotalProfit() override { return Loaded(&FinanceBlock::TotalProfit); }
  float GetNetProfit() override { return Loaded(&FinanceBlock::NetProfit); }
  float GetUndistributedProfit() override { return Loaded(&FinanceBlock::UndistributedProfit); }
  float GetTotalShares() override { return Loaded(&FinanceBlock::TotalShares); }
  float GetUnrestrictedShares() override { return Loaded(&FinanceBlock::UnrestrictedShares); }
  float GetAShares() override { return Loaded(&FinanceBlock::AShares); }
  float GetBShares() override { return Loaded(&FinanceBlock::BShares); }
  float GetOverseasListedShares() override { return Loaded(&FinanceBlock::OverseasListedShares); }
  float GetOtherTradableShares() override { return Loaded(&FinanceBlock::OtherTradableShares); }
  float GetRestrictedShares() override { return Loaded(&FinanceBlock::RestrictedShares); }
  float GetOperatingCashPerShare() override { return Loaded(&FinanceBlock::OperatingCashPerShare); }
  float GetStateShares() override { return Loaded(&FinanceBlock::StateShares); }
  float GetStateLegalPersonShares() override {
    return Loaded(&FinanceBlock::StateLegalPersonShares);
  }
  float GetDomesticLegalPersonShares() override {
    return Loaded(&FinanceBlock::DomesticLegalPersonShares);
  }
  float GetDomesticNaturalPersonShares() override {
    return Loaded(&FinanceBlock::DomesticNaturalPersonShares);
  }
  float GetOtherPromoterShares() override { return Loaded(&FinanceBlock::OtherPromoterShares); }
  float GetRaisedLegalPersonShares() override {
    return Loaded(&FinanceBlock::RaisedLegalPersonShares);
  }
  float GetForeignLegalPersonShares() override {
    return Loaded(&FinanceBlock::ForeignLegalPersonShares);
  }
  float GetForeignNaturalPersonShares() override {
    return Loaded(&FinanceBlock::ForeignNaturalPersonShares);
  }
  float GetPreferredOrOtherShares() override {
    return Loaded(&FinanceBlock::PreferredOrOtherShares);
  }
  float GetReservePerShare() override { return Loaded(&FinanceBlock::ReservePerShare); }
  float GetUndistributedPerShare() override { return Loaded(&FinanceBlock::UndistributedPerShare); }
  float GetEquityRatio() override { return Loaded(&FinanceBlock::EquityRatio); }
  float GetNetProfitGrowth() override { return Loaded(&FinanceBlock::NetProfitGrowth); }
  float GetMainRevenueGrowth() override { return Loaded(&FinanceBlock::MainRevenueGrowth); }
  // Reads the block whatever its UpdateDate.
  void ReadBlock() override;
  std::string GetUpdateDateText() override;
  std::string GetReportDateText() override;
  std::string GetListingDateText() override;
  // Reads the block again when the UpdateDate in the file differs from the one held (0 at
  // creation, so a block whose UpdateDate is 0 is left to ReadBlock).
  void RefreshIfChanged() override;

 private:
  float Checked(float FinanceBlock::*figure) { return CheckedAt(FigureColumn(figure)).*figure; }
  float Loaded(float FinanceBlock::*figure) { return LoadedAt(FigureColumn(figure)).*figure; }
  const FinanceBlock& CheckedAt(int column);
  const FinanceBlock& LoadedAt(int column);
  // Looks at UpdateDate unless the pass that `column` belongs to has looked already.
  void CheckOncePerPass(int column);

  // The grid's column of a figure: 4 for the first one in file order.
  static constexpr int FigureColumn(float FinanceBlock::*figure) {
    for (size_t k = 0; k < kFinanceFigures.size(); ++k) {
      if (kFinanceFigures[k] == figure) return static_cast<int>(k) + 4;
    }
    return 0;
  }

  FinanceBlock block_;
  std::shared_ptr<IBaseZiLiao> context_;
  bool loaded_ = false;
  int64_t block_offset_;
  store::SlotIdentity slot_;
  int last_column_ = 0;  // of the previous getter call; 0 before the first
  bool checked_in_pass_ = false;
};

}  // namespace vavazav::data::corporate
