/*
 * Exports the stocks named by keys, either one file per key in a folder or all rows in one table
 * on stdout or in a file. Both ways read a stock through ReadUnchangedOver, whose callback can run
 * more than once and so rebuilds its results each time. Unknown keys are reported and counted
 * while the loop goes on. Other failures differ: ExportKeys counts them and continues, while the
 * single table is abandoned. The counts become the exit status.
 */
#include "tools/export/export_keys.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/text.h"
#include "platform/utf8_path.h"
#include "tools/export/change_detection.h"
#include "tools/export/data_layout.h"
#include "tools/export/naming.h"
#include "tools/export/output_file.h"
#include "view/column_roles.h"
#include "view/columns.h"
#include "view/indicator_columns.h"
#include "view/request.h"
#include "view/unchanged_read.h"

namespace vavazav::tools {

namespace {

bool IsKeySeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Expands "-" in place, keeping order and duplicates: the arguments A, -, B with "x y" on standard
// input give A, x, y, B.
std::vector<std::string> KeysOfArguments(const std::vector<std::string>& arguments,
                                         Console& console) {
  std::vector<std::string> keys;
  bool read = false;
  for (const std::string& argument : arguments) {
    if (argument != "-") {
      keys.push_back(argument);
      continue;
    }
    // Standard input can be consumed once, so a second "-" adds nothing.
    if (read) continue;
    read = true;
    const std::string input = console.In();
    size_t i = 0;
    while (i < input.size()) {
      while (i < input.size() && IsKeySeparator(input[i])) ++i;
      size_t end = i;
      while (end < input.size() && !IsKeySeparator(input[end])) ++end;
      // The word is empty when only separators were left at the end of the input; without the
      // test, an empty key would be added.
      if (end > i) keys.push_back(input.substr(i, end - i));
      i = end;
    }
  }
  return keys;
}

// Splits by length, not by content: " sh600000 " trims to 8 characters, and with the code "600000"
// the first 8 - 6 = 2 go through UpperAZ before the stock's own code is appended. `key` must be
// one that found `stock`, at least as long as its code once trimmed.
std::string CanonicalKey(const std::string& key, data::IGuPiao& stock) {
  const std::string trimmed = platform::Trim(key);
  return platform::UpperAZ(trimmed.substr(0, trimmed.size() - stock.GetCode().size())) +
         stock.GetCode();
}

int ExportKeys(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
               const OutputFolder& folder, Console& console) {
  // Without a list of keys, the request's single key is exported.
  const std::vector<std::string> keys =
      options.keys.empty() ? std::vector<std::string>{options.request.key} : options.keys;
  int written = 0;
  int missing = 0;
  int failed = 0;
  std::string bytes;
  view::Request request = StyledRequest(options);
  view::Table table;
  for (const std::string& key : keys) {
    // Read again while the stock list changed during the read (another stock may have been
    // given the slot meanwhile), as one key is.
    std::shared_ptr<data::IGuPiao> stock;
    std::string label;
    request.key = key;
    std::optional<std::string> change;
    try {
      change = ReadUnchangedOver(
          *catalog, console,
          [&] {
            // Looked up afresh on each attempt, as a reloaded list may hold another stock object
            // for the key. A null stock after the read is how the code below recognizes an unknown
            // key.
            stock = catalog->FindStock(key);
            if (!stock) return false;
            // AppendOutput only appends, so a repeated read would otherwise leave two copies of
            // the table in the file.
            bytes.clear();
            if (options.bom) bytes.append(kUtf8Bom);
            label = view::Tabulate(request, catalog, table);
            view::AppendIndicatorColumns(table, options.indicators);
            AppendOutput(bytes, table, options, view::StyleForTable(request, catalog, table));
            return true;
          },
          view::ReadsStockBlock(request));
    } catch (const std::exception& e) {
      // An exception costs only this key; the ones after it are still exported.
      WriteError(console, "failed: " + OneLine(key) + ": " + OneLine(e.what()));
      ++failed;
      continue;
    }
    // Tested before `stock`, because a lookup in a list that kept changing does not show whether
    // the key exists.
    if (change) {
      WriteError(console, "failed: " + OneLine(key) + ": " + OneLine(*change));
      ++failed;
      continue;
    }
    if (!stock) {
      WriteError(console, "no stock: " + OneLine(key));
      ++missing;
      continue;
    }
    const std::string canonical = CanonicalKey(key, *stock);
    const std::string name = ExportFileName(canonical, request, options.format);
    // Must come before Stage, so that a code unfit for a file name never reaches the folder.
    if (!IsSafeFileStem(canonical)) {
      WriteError(console, "failed: " + OneLine(key) + ": the code is not safe in a file name");
      ++failed;
      continue;
    }
    std::string error;
    OutputFolder::Staged staged = folder.Stage(name, bytes, error);
    if (!staged || !folder.Name(staged, name, error)) {
      WriteError(console, "failed: " + OneLine(key) + ": " + OneLine(error));
      ++failed;
      continue;
    }
    ++written;
    if (!options.quiet) console.Err(name + ": " + OneLine(label) + "\n");
  }
  std::string error;
  // Skipped when no file got its name. A failure here makes the exit status 3 even if every key
  // was written.
  if (written > 0 && !folder.Finish(error)) {
    WriteError(console, OneLine(error));
    ++failed;
  }
  if (!options.quiet) {
    console.Err("written: " + platform::IntText(written) + ", no stock: " +
                platform::IntText(missing) + ", failed: " + platform::IntText(failed) + "\n");
  }
  // A failure outranks a missing stock: one failed and two missing keys return 3, not 1.
  if (failed > 0) return kExitFailure;
  return missing > 0 ? kExitNoStock : kExitOk;
}

// Collects the whole text before writing, so an exception midway leaves no partial table. Only
// options.keys is used here, with no fallback to the request's key.
int ExportKeysAsOneTable(const ExportOptions& options,
                         const std::shared_ptr<data::IZongLi>& catalog, Console& console) {
  int missing = 0;
  std::string out;
  if (options.bom) out.append(kUtf8Bom);
  bool header = false;
  view::Request request = StyledRequest(options);
  view::Table table;
  for (const std::string& key : options.keys) {
    std::shared_ptr<data::IGuPiao> stock;
    std::string label;
    request.key = key;
    // As one key is read: again while the list changed meanwhile, else exit 3.
    if (const std::optional<std::string> change = ReadUnchangedOver(
            *catalog, console,
            [&] {
              stock = catalog->FindStock(key);
              if (!stock) return false;
              // Emptied for each attempt, so columns from the previous key or a repeated read
              // cannot reach the header test or the rows below.
              table = {};
              label = view::Tabulate(request, catalog, table);
              return true;
            },
            view::ReadsStockBlock(request))) {
      throw view::ChangeError(*change);
    }
    if (!stock) {
      WriteError(console, "no stock: " + OneLine(key));
      ++missing;
      continue;
    }
    // The header comes from the first table that has columns, so a leading stock without any does
    // not use it up. Later rows go under the same header, which relies on the requests differing
    // only in their key.
    if (!header && !table.columns.empty()) {
      AppendDataHeader(out, table, options.format, true);
      header = true;
    }
    AppendDataRows(out, table, options.format, CanonicalKey(key, *stock));
    if (!options.quiet) console.Err("label: " + OneLine(label) + "\n");
  }
  // Reached even if every key was missing; the output is then empty or just the byte order mark.
  if (options.output_file.empty()) {
    console.Out(out);
  } else {
    std::string error;
    if (!WriteOutputFile(options.output_file, out, options.sync, error)) {
      WriteError(console, OneLine(error));
      return kExitFailure;
    }
  }
  return missing > 0 ? kExitNoStock : kExitOk;
}

bool WriteOutputFile(const std::string& file, const std::string& bytes, bool durable,
                     std::string& error) {
#ifdef _WIN32
  const size_t slash = file.find_last_of("/\\");
#else
  const size_t slash = file.find_last_of('/');
#endif
  // The slash stays with the folder, so "/a.csv" gives "/" and not an empty name. "out/a.csv"
  // splits into "out/" and "a.csv", a bare "a.csv" gets "./", and "out/" leaves an empty name,
  // refused below.
  const std::string folder = slash == std::string::npos ? "./" : file.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error = "-o needs a file name, not the folder " + file;
    return false;
  }
  // With an error code, a failing check returns false instead of throwing and ends in the same
  // message as a missing folder.
  std::error_code ec;
  if (!std::filesystem::is_directory(platform::PathFromUtf8(folder), ec)) {
    error = "cannot create " + file + ": no folder " + folder;
    return false;
  }
  // The folder is the one the user named, links and all ("/." follows a link there); the file
  // itself is made as --all makes its files, never through a link planted at its name.
  const std::unique_ptr<OutputFolder> open = OutputFolder::Open(folder + ".", durable, error);
  if (!open) return false;
  OutputFolder::Staged staged = open->Stage(name, bytes, error);
  // Each step runs only if the one before succeeded, so `error` keeps the text of the first
  // failure.
  return staged && open->Name(staged, name, error) && open->Finish(error);
}

}  // namespace vavazav::tools
