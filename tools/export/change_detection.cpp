#include "tools/export/change_detection.h"

#include <memory>

#include "data/catalog/shi_chang.h"
#include "data/catalog/stock_info.h"
#include "platform/bytes.h"
#include "platform/file_system.h"

namespace vavazav::tools {

std::vector<InfoState> InfoStates(data::IZongLi& catalog) {
  std::vector<InfoState> states;
  for (int32_t m = 0; m < catalog.GetMarketCount(); ++m) {
    InfoState state;
    const std::shared_ptr<data::IShiChang> market = catalog.GetMarket(m);
    const std::shared_ptr<data::IBaseZiLiao> context = market ? market->GetContext() : nullptr;
    const std::shared_ptr<data::IFiles> files = context ? context->GetFiles() : nullptr;
    if (platform::FileStream* info = files ? files->GetInfoStream() : nullptr) {
      state.size = info->Size();
      uint8_t stamp[4] = {};
      info->Seek(data::catalog::kInfoStampOffset);
      if (info->Read(stamp, sizeof stamp) == sizeof stamp) state.stamp = platform::LoadI32(stamp);
    }
    states.push_back(state);
  }
  return states;
}

bool StampsMoved(data::IZongLi& catalog, const std::vector<InfoState>& now) {
  for (int32_t m = 0; m < catalog.GetMarketCount() && m < static_cast<int32_t>(now.size()); ++m) {
    auto* market = dynamic_cast<data::catalog::TShiChang*>(catalog.GetMarket(m).get());
    if (market != nullptr && now[static_cast<size_t>(m)].size >= 0 &&
        market->info_stamp() != now[static_cast<size_t>(m)].stamp) {
      return true;
    }
  }
  return false;
}

bool AnyPartLength(const std::vector<InfoState>& states) {
  for (const InfoState& s : states) {
    constexpr int64_t kSlot = data::catalog::kStockBlockSize + data::catalog::kStockRecordSize;
    if (s.size >= 0 && (s.size < data::catalog::kInfoHeaderSize ||
                        (s.size - data::catalog::kInfoHeaderSize) % kSlot != 0)) {
      return true;
    }
  }
  return false;
}

}  // namespace vavazav::tools
