#pragma once

// The names of the files --all writes.

#include <map>
#include <string>
#include <string_view>

#include "tools/export/table_format.h"
#include "view/request.h"

namespace vavazav::tools {

// A file name stem may hold only [0-9A-Za-z._-] and may not start with '.': it never leaves the
// output folder and never names a hidden or temporary file.
bool IsSafeFileStem(std::string_view text);

// What a request asks for, in a file name: the kind ("day", "minute", "ticks", ...), a bar count
// other than 1 after it ("day5", "minute15"), a calendar period instead of "day" ("week"), and
// ".forward" or ".backward" when bars are adjusted: "week.backward".
std::string RequestFileStem(const view::Request& request);

// A stock's file for a request: <market><code>.<request>.csv (.tsv for tsv), so that the files
// of two requests never share a name: SZ000001.day.csv, SZ000001.week.backward.csv.
std::string ExportFileName(const std::string& key, const view::Request& request,
                           OutputFormat format);

// The file names --all has used, as a case-insensitive file system compares them: SZabc.csv and
// SZABC.csv would be one file there, and the second stock would replace the first.
class UsedNames {
 public:
  // The key that already took `name` (folded), or nullptr after recording `key` for it.
  const std::string* Claim(const std::string& name, const std::string& key);

 private:
  std::map<std::string, std::string> keys_;
};

}  // namespace vavazav::tools
