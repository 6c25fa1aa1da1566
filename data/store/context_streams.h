#pragma once

#include "data/ivek.h"
#include "platform/file_stream.h"

namespace vavazav::data::store {

// The data files of a market directory.
enum class DataFile { kMin1, kDay, kInfo, kMin, kReport };

// The stream a reader reads now: asked from the context's file set at every read and never kept,
// so a re-pointed market serves the new files at once. None without a context, with a closed or
// absent file set, or when the file is absent.
FileStream* CurrentStream(IBaseZiLiao* context, DataFile file);

}  // namespace vavazav::data::store
