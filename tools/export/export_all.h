#pragma once

// --all --out DIR: one file per stock of every market.

#include <memory>

#include "data/ivek.h"
#include "platform/environment.h"
#include "tools/export/console.h"
#include "tools/export/options.h"
#include "tools/export/output_file.h"

namespace vavazav::tools {

struct AllSummary {
  int written = 0;
  int skipped = 0;
  int failed = 0;
};

// --all --out DIR: one file per stock of every market, DIR/<market><code>.csv (.tsv for tsv),
// into `folder` (DIR opened once); each file gets its name when complete (and durable). A stock
// whose code is unsafe as a file name, or whose key finds another stock (a duplicate code), is
// skipped with a warning; a stock that raises is reported and counted as failed. With `env` (the
// catalog's own), stocks are written by several threads, each over a catalog of its own loaded from
// `env`; the warnings, failures and progress still come in slot order, from the calling thread.
AllSummary ExportAll(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
                     const OutputFolder& folder, Console& console,
                     const platform::Environment* env = nullptr);

}  // namespace vavazav::tools
