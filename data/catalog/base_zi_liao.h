#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "data/store/records.h"

namespace vavazav::data::catalog {

// Close and open time of a trading session, hours * 100 + minutes as the registry holds them.
struct SessionTimes {
  int32_t CloseTime = 0;
  int32_t OpenTime = 0;
};

using store::SessionWindow;

// The market context every stock and reader of a market holds. Session numbers are 1-based and
// checked against the session count; both arrays always have that length.
class TBaseZiLiao : public IBaseZiLiao {
 public:
  TBaseZiLiao() = default;
  ~TBaseZiLiao() override;

  std::shared_ptr<IFiles> GetFiles() override { return files_; }
  std::shared_ptr<ISetChuQuan> GetChuQuanSwitch() override { return switch_; }
  std::string GetName() override { return name_; }
  int32_t GetCloseTime(int32_t n) override { return InRange(n) ? sessions_[Slot(n)].CloseTime : 0; }
  int32_t GetSessionCount() override { return static_cast<int32_t>(sessions_.size()); }
  int32_t GetOpenTime(int32_t n) override { return InRange(n) ? sessions_[Slot(n)].OpenTime : 0; }
  int32_t GetCloseStamp(int32_t n) override;
  int32_t GetWindowEnd(int32_t n) override;
  int32_t GetOpenStamp(int32_t n) override;
  int32_t GetWindowStart(int32_t n) override;
  void SetFiles(std::shared_ptr<IFiles> files) override { files_ = std::move(files); }
  void SetChuQuanSwitch(std::shared_ptr<ISetChuQuan> value) override { switch_ = std::move(value); }
  void SetName(const std::string& name) override { name_ = name; }
  void SetCloseTime(int32_t n, int32_t value) override;
  void SetSessionCount(int32_t n) override;
  void SetOpenTime(int32_t n, int32_t value) override;
  void SetCloseStamp(int32_t n, int32_t value) override;
  void SetWindowEnd(int32_t n, int32_t value) override;
  void SetOpenStamp(int32_t n, int32_t value) override;
  void SetWindowStart(int32_t n, int32_t value) override;

 private:
  bool InRange(int32_t n) const { return n >= 1 && static_cast<size_t>(n) <= sessions_.size(); }
  static size_t Slot(int32_t n) { return static_cast<size_t>(n - 1); }

  std::shared_ptr<IFiles> files_;
  std::shared_ptr<ISetChuQuan> switch_;
  std::string name_;
  std::vector<SessionTimes> sessions_;
  std::vector<SessionWindow> windows_;
};

}  // namespace vavazav::data::catalog
