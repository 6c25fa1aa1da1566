#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/ivek.h"
#include "platform/file_system.h"

namespace vavazav::data::catalog {

// One exchange directory of the installation: its context (name, files, switch, sessions) and one
// stock per used slot of its stkInfo60.dat.
class TShiChang : public IShiChang {
 public:
  // Opens the file set on `dir` and loads the stocks. An open error or a read error of
  // stkInfo60.dat leaves the constructor.
  TShiChang(const std::string& dir, std::shared_ptr<ISetChuQuan> chu_quan_switch,
            const std::string& name, std::shared_ptr<platform::FileSystem> file_system);
  ~TShiChang() override;

  std::shared_ptr<IBaseZiLiao> GetContext() override { return context_; }
  int32_t GetStockCount() override { return static_cast<int32_t>(stocks_.size()); }
  std::shared_ptr<IGuPiao> FindStock(const std::string& code) override;
  std::string GetName() override;
  std::string GetPath() override;
  void SetName(const std::string& name) override;
  void SetPath(const std::string& path) override;
  std::shared_ptr<IGuPiao> GetStock(int32_t slot) override;
  bool StockListChanged() override;
  std::chrono::steady_clock::time_point StockListLoadedAt() override { return loaded_at_; }
  std::chrono::steady_clock::time_point StockListWrittenAt() override;

  int32_t info_stamp() const { return info_stamp_; }

 private:
  void LoadStocks();
  void ReleaseStocks();
  // FindStock's first step: a changed stock list is loaded again, so that a catalog that lives
  // on (the viewer's, Python's) finds a stock at its new slot. A list caught in the middle of a
  // write raises DataChangedError and keeps the stocks loaded before.
  void ReloadIfChanged();
  const std::string& CodeOf(int32_t slot) const;
  // The place of `code` in code_table_: where it is, or the free place where it would go.
  size_t PlaceOf(std::string_view code) const;

  std::shared_ptr<IBaseZiLiao> context_;
  // The stock being created or compared; empty between operations so that it never keeps a stock
  // of an earlier list alive.
  std::shared_ptr<IGuPiao> working_stock_;
  // The stocks point into one block per load (one allocation instead of one per stock); a stock
  // handed out keeps its block alive.
  std::vector<std::shared_ptr<IGuPiao>> stocks_;
  // Open addressing over the stocks' codes: the first slot with each code, as a scan in slot
  // order would find it; -1 marks a free place. A power of two of at least twice the stocks.
  std::vector<int32_t> code_table_;
  int32_t info_stamp_ = 0;
  // What the stocks were loaded from: the file's length and its stream's generation.
  int64_t info_size_ = -1;
  uint64_t info_generation_ = 0;
  std::chrono::steady_clock::time_point loaded_at_{};
  std::shared_ptr<platform::FileSystem> file_system_;
};

}  // namespace vavazav::data::catalog
