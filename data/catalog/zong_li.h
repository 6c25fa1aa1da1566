#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "platform/environment.h"
#include "platform/registry.h"

namespace vavazav::data::catalog {

// The catalog root: finds the installation in the registry, creates one market per market subkey
// with its session times, owns the one ex-rights switch and resolves stock keys.
class TZongLi : public IZongLi {
 public:
  // Runs the discovery once (its result is ignored; errors leave the constructor).
  explicit TZongLi(platform::Environment env);
  ~TZongLi() override;

  std::shared_ptr<ISetChuQuan> GetChuQuanSwitch() override { return switch_; }
  std::string GetInstPath() override { return inst_path_; }
  std::shared_ptr<IGuPiao> FindStock(const std::string& key) override;
  std::shared_ptr<IShiChang> FindMarket(const std::string& name) override;
  bool Load() override;
  void SetInstPath(const std::string& path) override;
  int32_t GetMarketCount() override { return static_cast<int32_t>(markets_.size()); }
  std::shared_ptr<IShiChang> GetMarket(int32_t index0) override;
  bool StockListChanged() override;
  std::chrono::steady_clock::time_point StockListLoadedAt() override;
  std::chrono::steady_clock::time_point StockListWrittenAt() override;

 private:
  // Discovery from opening the product key on; the installation path is kept when already set.
  bool Discover();
  void LoadSessions(platform::RegistrySession& registry, IBaseZiLiao& context);
  void ReleaseMarkets();
  void ShowMessage(const char* text);

  std::shared_ptr<IShiChang> working_market_;
  std::vector<std::shared_ptr<IShiChang>> markets_;
  std::shared_ptr<ISetChuQuan> switch_;
  std::string inst_path_;
  platform::Environment env_;
};

}  // namespace vavazav::data::catalog
