#pragma once

// One request for several stocks (KEY KEY ..., or "-" for keys on standard input) into one file
// per stock, and the file of -o FILE.

#include <memory>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "tools/export/console.h"
#include "tools/export/options.h"
#include "tools/export/output_file.h"
#include "tools/export/table_format.h"
#include "view/request.h"

namespace vavazav::tools {

// The keys of the command line with each "-" replaced by the keys on standard input (separated
// by blanks, tabs or line ends; read once).
std::vector<std::string> KeysOfArguments(const std::vector<std::string>& arguments,
                                         Console& console);

// The key a file is named after: the market as the catalog names it and the stock's code, for
// any spelling FindStock accepts (" sz000001 " is SZ000001).
std::string CanonicalKey(const std::string& key, data::IGuPiao& stock);

// The keys of options.keys (or request.key alone) into options.out_dir, one file each, named
// as --all names them. A key that names no stock is reported and the others are written; the
// status is kExitFailure when a file failed, else kExitNoStock when a key named no stock.
int ExportKeys(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
               const OutputFolder& folder, Console& console);

// Several keys in the data layout without --out: one table with a key column first (header
// once), to standard output or the file of -o; statuses as ExportKeys.
int ExportKeysAsOneTable(const ExportOptions& options,
                         const std::shared_ptr<data::IZongLi>& catalog, Console& console);

// -o FILE: `bytes` into FILE, written complete in FILE's folder (which must exist) and named
// once whole, as --all writes its files (`durable`: on the disk first). False with `error` set
// when it fails.
bool WriteOutputFile(const std::string& file, const std::string& bytes, bool durable,
                     std::string& error);

}  // namespace vavazav::tools
