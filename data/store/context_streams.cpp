/*
 * Maps a DataFile to the matching stream of the context's present file set, giving nullptr when
 * the context or the set is missing.
 */
#include "data/store/context_streams.h"

#include <memory>

namespace vavazav::data::store {

FileStream* CurrentStream(IBaseZiLiao* context, DataFile file) {
  if (context == nullptr) return nullptr;
  // This reference lasts only for the call; the raw pointer returned keeps nothing alive.
  const std::shared_ptr<IFiles> files = context->GetFiles();
  if (files == nullptr) return nullptr;
  switch (file) {
    case DataFile::kMin1:
      return files->GetMin1Stream();
    case DataFile::kDay:
      return files->GetDayStream();
    case DataFile::kInfo:
      return files->GetInfoStream();
    case DataFile::kMin:
      return files->GetMinStream();
    case DataFile::kReport:
      return files->GetReportStream();
  }
  return nullptr;
}

}  // namespace vavazav::data::store
