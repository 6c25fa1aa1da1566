/*
 * Turns a description of an installation into a Wine prefix on disk: the registry text, the drive
 * folders with their links, and a folder of binary files for each market. WriteInstallation drives
 * it: it writes the registry, translates the install path into a host folder, makes the drives and
 * then hands the markets over one after another. Within a market, the info file is filled in
 * memory slot by slot, while bars and ticks share one template that feeds record encoders to the
 * block file builder. Several files of a market are built at once, so the description must not
 * change until the call returns.
 */
#include "tools/installation/installation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <system_error>

#include "platform/bytes.h"
#include "platform/utf8_path.h"
#include "tools/installation/block_file_image.h"
#include "tools/installation/record_encoding.h"

namespace vavazav::tools::installation {

namespace fs = std::filesystem;

namespace {

// Wine stamps every section with the key's modification time: the Unix time after the bracket
// and the same instant as a FILETIME (100 ns since 1601) on the #time line.
constexpr int64_t kKeyStamp = 1797945362;
// The 11644473600 seconds between 1601 and 1970 in units of 100 ns. AppendSection adds it to
// kKeyStamp * 10000000.
constexpr int64_t kFileTimeOf1970 = 116444736000000000;

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes, read from the top bits of the lead byte: 0xE4 >> 4 is 14,
    // so two more follow. A stray continuation byte (10xxxxxx) or a byte from 0xF8 up matches no
    // case and gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The last continuation byte must lie inside the text, or a sequence cut off at the end would
    // be read past it. The loop below then runs only while the bytes seen so far fit.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 2) ok = false;
      c = (c << 6) | (next & 0x3F);
    }
    // Only one byte is skipped, so the bytes after a bad lead are tried again on their own: E4 41
    // gives U+FFFD and then the letter A.
    if (!ok) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    // Characters above U+FFFF become a surrogate pair. U+1F600 leaves 0xF600, whose upper ten bits
    // give D83D and whose lower ten bits give DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// A name or string as Wine writes it: \ and the characters of `escape` get a backslash, code
// units above 127 become \xHHHH (four digits only when a hex digit follows), control characters
// become \t \n \r \e or octal.
std::string WineEscape(const std::string& text, const char* escape) {
  // The escapes stand for UTF-16 units, not UTF-8 bytes, so a character beyond U+FFFF comes out as
  // two \x escapes.
  const std::u16string units = Utf16(text);
  std::string out;
  char buffer[16];
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    // The check for units below 128 comes first because isxdigit is undefined for values that do
    // not fit an unsigned char.
    const bool next_hex =
        i + 1 < units.size() && units[i + 1] < 128 && std::isxdigit(static_cast<int>(units[i + 1]));
    if (c > 127) {
      // Without the padding a reader would take the next character into the number: U+00E9
      // followed by "a" must be \x00e9a, since \xe9a would read as the single unit 0E9A.
      std::snprintf(buffer, sizeof buffer, next_hex ? "\\x%04x" : "\\x%x", unsigned{c});
      out += buffer;
    } else if (c < 32) {
      switch (c) {
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case 27:
          out += "\\e";
          break;
        default: {
          const bool next_octal =
              i + 1 < units.size() && units[i + 1] >= '0' && units[i + 1] <= '7';
          // The same care for octal, which takes up to three digits: unit 1 followed by "2" is
          // written \0012, because \12 would read back as a newline.
          std::snprintf(buffer, sizeof buffer, next_octal ? "\\%03o" : "\\%o", unsigned{c});
          out += buffer;
        }
      }
    } else {
      // strchr also matches the terminating zero of `escape`, but a zero unit has already gone to
      // the octal branch, so only real members of the set match here.
      if (c == '\\' || std::strchr(escape, static_cast<char>(c)) != nullptr) out += '\\';
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The cast prints a negative value as its two's complement: -1 becomes dword:ffffffff, and 570
// becomes dword:0000023a.
std::string Dword(int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<uint32_t>(value));
  return buffer;
}

// The two members differ in state: `path` holds raw key names that AppendSection escapes, while
// `lines` holds finished text that is written as it stands. Values must therefore be escaped
// before they are put in.
struct Section {
  std::vector<std::string> path;  // key names from HKLM
  std::vector<std::string> lines;
};

void AppendSection(std::string& out, const Section& section) {
  out += '[';
  for (size_t i = 0; i < section.path.size(); ++i) {
    if (i > 0) out += "\\\\";
    out += WineEscape(section.path[i], "[]");
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "] %lld\n#time=%llx\n", static_cast<long long>(kKeyStamp),
                static_cast<unsigned long long>(kKeyStamp * 10000000 + kFileTimeOf1970));
  out += buffer;
  for (const std::string& line : section.lines) out += line + '\n';
  out += '\n';
}

// The quotes around name and value are added after escaping, so only quotes inside the text get a
// backslash.
std::string StringValue(const std::string& name, const std::string& value) {
  return '"' + WineEscape(name, "\"") + "\"=\"" + WineEscape(value, "\"") + '"';
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Used for both the InstPath value and the folder when inst_path is not set, so that the registry
// and the files agree.
const char* const kDefaultInstPath = "C:\\VELTRANO";

struct InstallationPlace {
  std::string inst_dir;
  char drive = 'c';  // the drive whose folder and dosdevices link are made
};

// Where the files go for an InstPath value.
InstallationPlace PlaceOf(const std::string& prefix_dir, const std::string& inst_path) {
  std::string rest;
  // A Unix path is used as it stands and may lie outside the prefix. Reporting drive c means that
  // no further drive gets made.
  if (!inst_path.empty() && inst_path[0] == '/') return {inst_path, 'c'};
  if (inst_path.size() >= 2 && std::isalpha(static_cast<unsigned char>(inst_path[0])) &&
      inst_path[1] == ':') {
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(inst_path[0])));
    rest = inst_path.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    return {prefix_dir + "/drive_" + drive + rest, drive};
  }
  // An empty value or one without a drive letter or leading slash ends here. The registry still
  // shows the value as given.
  return {prefix_dir + "/drive_c/VELTRANO", 'c'};
}

std::string InfoFileImage(const MarketData& market) {
  // This has to precede the next check: cast to size_t, a negative capacity would become huge and
  // let any number of stocks through.
  if (market.capacity < 0) throw std::invalid_argument("negative capacity");
  if (market.stocks.size() > static_cast<size_t>(market.capacity)) {
    throw std::invalid_argument("market " + market.name + " has more stocks than slots");
  }
  // Sized for the full capacity and zeroed, so unused slots and the tails of short codes and names
  // stay zero.
  std::string image(static_cast<size_t>(InfoFileSize(market.capacity)), '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(image.data());
  const auto size = static_cast<int64_t>(image.size());
  platform::StoreI32(bytes + 8, market.info_stamp);
  // stock_count lets a description claim a number other than the stocks really written; the loop
  // below does not look at it.
  platform::StoreI32(bytes + 12,
                     market.stock_count.value_or(static_cast<int32_t>(market.stocks.size())));
  for (size_t slot = 0; slot < market.stocks.size(); ++slot) {
    const StockData& stock = market.stocks[slot];
    const auto i = static_cast<int32_t>(slot);
    uint8_t* record = bytes + RecordOffset(market.capacity, i);
    // A longer code is cut to the field width, and one that fills the field has no terminating
    // zero. The name below follows the same rule.
    std::memcpy(record, stock.code.data(), std::min<size_t>(stock.code.size(), kCodeSize));
    std::memcpy(record + kCodeSize, stock.name_gbk.data(),
                std::min<size_t>(stock.name_gbk.size(), kNameSize));
    EncodeQuoteTo(stock.quote, record + kQuoteAt);

    EncodeFinanceTo(stock.finance, bytes + FinanceOffset(i));
    // Records past the 96 that fit run on into the finance area, as in the real file; the
    // finance block is written first so that they stay readable.
    const int64_t block = ExRightsOffset(i);
    // The count is one byte, so it stops at 255. It does not limit the loop below, which writes
    // records from the list whatever count is stored.
    bytes[block] = stock.ex_rights_count.value_or(
        static_cast<uint8_t>(std::min<size_t>(stock.ex_rights.size(), 255)));
    for (size_t k = 0; k < stock.ex_rights.size(); ++k) {
      const int64_t at = block + kExRightsRecordsAt + 20 * static_cast<int64_t>(k);
      // Stops at the first record that would cross the end of the image, since the 20 bytes would
      // be written outside the buffer.
      if (at + 20 > size) break;
      EncodeExRightsTo(stock.ex_rights[k], bytes + at);
    }
  }
  return image;
}

template <typename Record>
std::string SeriesImage(const MarketData& market, int32_t block_size, int32_t record_size,
                        int32_t stamp, std::vector<Record> StockData::*series,
                        SeriesData StockData::*layout, void (*encode)(const Record&, uint8_t*)) {
  std::vector<BlockEntryImage> entries;
  entries.reserve(market.stocks.size());
  for (const StockData& stock : market.stocks) {
    const SeriesData& l = stock.*layout;
    // A stock without an entry is missing from the file altogether, unlike one with has_entry set
    // and no records, which is still handed to the builder with a count of 0.
    if (!l.has_entry) continue;
    // The callback keeps this pointer instead of a copy of the records, so `market` has to stay
    // alive and unchanged until BuildBlockFile returns.
    const std::vector<Record>* records = &(stock.*series);
    entries.push_back(
        BlockEntryImage{stock.code, records->size(),
                        [records, encode](size_t i, uint8_t* out) { encode((*records)[i], out); },
                        l.blocks, l.first_count, l.second_count});
  }
  return BuildBlockFile(block_size, record_size, stamp, std::nullopt, entries);
}

}  // namespace

std::string RegistryText(const Installation& described) {
  std::vector<std::string> product = {"Software"};
  if (described.wow6432) product.push_back("Wow6432Node");
  product.insert(product.end(), {"vek", "VELTRANO"});

  std::vector<Section> sections;
  // Keys of a fresh prefix, so that the product key is not alone (and a Wow6432Node exists
  // without it in a native installation).
  sections.push_back({{"Software", "Microsoft", "Windows", "CurrentVersion"},
                      {StringValue("CommonFilesDir", "C:\\Program Files\\Common Files"),
                       StringValue("ProgramFilesDir", "C:\\Program Files")}});
  sections.push_back({{"Software", "Wow6432Node", "Microsoft", "Windows", "CurrentVersion"},
                      {StringValue("ProgramFilesDir", "C:\\Program Files (x86)")}});

  // Without the product key neither the market keys nor InstPath are written, and only the two
  // Microsoft sections remain.
  if (described.product_key) {
    std::vector<Section> markets;
    if (described.market_key) {
      for (const MarketData& market : described.markets) {
        if (!market.write_registry_key) continue;
        Section s{product, {}};
        s.path.insert(s.path.end(), {"Market", market.name});
        // Sessions are numbered from 1, and each pair holds the opening time first: the first
        // session gives closetime1 from `second` and opentime1 from `first`.
        for (size_t n = 0; n < market.sessions.size(); ++n) {
          const std::string number = std::to_string(n + 1);
          s.lines.push_back("\"closetime" + number + "\"=" + Dword(market.sessions[n].second));
          s.lines.push_back("\"opentime" + number + "\"=" + Dword(market.sessions[n].first));
        }
        s.lines.insert(s.lines.end(), market.registry_lines.begin(), market.registry_lines.end());
        markets.push_back(std::move(s));
      }
    }
    // Wine writes a key only when it has values or no subkeys.
    Section key{product, {}};
    // Leaving InstPath out changes the registry text only; WriteInstallation still places the
    // files by inst_path or the default.
    if (described.write_inst_path) {
      key.lines.push_back(StringValue("InstPath", described.inst_path.value_or(kDefaultInstPath)));
    }
    key.lines.insert(key.lines.end(), described.product_registry_lines.begin(),
                     described.product_registry_lines.end());
    const bool has_market_key = described.market_key;
    if (!key.lines.empty() || !has_market_key) sections.push_back(key);
    // With no market section below it, Market is a key without subkeys and needs a section of its
    // own. Otherwise the paths of the market sections imply it.
    if (has_market_key && markets.empty()) {
      Section empty{product, {}};
      empty.path.push_back("Market");
      sections.push_back(std::move(empty));
    }
    for (Section& s : markets) sections.push_back(std::move(s));
  }

  // Wine saves the tree depth first with subkeys sorted without regard to case.
  std::stable_sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) {
    // Paths are compared name by name, which puts a parent before its subkeys. Joined strings
    // would go wrong: "A B" would sort before "A\x", because a space is lower than a backslash.
    // Equal paths keep the order of the description.
    return std::lexicographical_compare(
        a.path.begin(), a.path.end(), b.path.begin(), b.path.end(),
        [](const std::string& x, const std::string& y) { return Lower(x) < Lower(y); });
  });

  std::string out =
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\Machine\n"
      "#arch=win64\n"
      "\n";
  for (const Section& s : sections) AppendSection(out, s);
  return out;
}

void WriteMarketFiles(const MarketData& market, const std::string& market_dir) {
  fs::create_directories(platform::PathFromUtf8(market_dir));
  // omit_files is matched by exact file name, including case.
  auto wanted = [&](const std::string& name) {
    return std::find(market.omit_files.begin(), market.omit_files.end(), name) ==
           market.omit_files.end();
  };
  auto path = [&](const std::string& name) { return market_dir + "/" + name; };

  // The files are independent: each is built and written on its own thread, which matters for
  // the large installations of the benchmarks.
  std::vector<std::function<void()>> jobs;
  if (wanted(market.info_name)) {
    jobs.push_back([&] { WriteFileBytes(path(market.info_name), InfoFileImage(market)); });
  }
  if (wanted(market.day_name)) {
    jobs.push_back([&] {
      WriteFileBytes(path(market.day_name),
                     SeriesImage<BarData>(market, kDayBlockSize, kBarSize, market.day_stamp,
                                          &StockData::day, &StockData::day_layout, EncodeBarTo));
    });
  }
  if (wanted(market.min_name)) {
    jobs.push_back([&] {
      WriteFileBytes(path(market.min_name),
                     SeriesImage<BarData>(market, kMinBlockSize, kBarSize, market.min_stamp,
                                          &StockData::min5, &StockData::min5_layout, EncodeBarTo));
    });
  }
  if (wanted(market.min1_name)) {
    jobs.push_back([&] {
      WriteFileBytes(path(market.min1_name),
                     SeriesImage<BarData>(market, kMin1BlockSize, kBarSize, market.min1_stamp,
                                          &StockData::min1, &StockData::min1_layout, EncodeBarTo));
    });
  }
  const bool report = market.report == ReportFile::kReport || market.report == ReportFile::kBoth;
  const bool reportl = market.report == ReportFile::kReportl || market.report == ReportFile::kBoth;
  // Built inside the job that calls it, so the encoding runs on that job's thread.
  auto ticks = [&] {
    return SeriesImage<TickData>(market, kReportBlockSize, kTickSize, market.report_stamp,
                                 &StockData::ticks, &StockData::tick_layout, EncodeTickTo);
  };
  if (report && wanted("Report.dat")) {
    jobs.push_back([&] { WriteFileBytes(path("Report.dat"), ticks()); });
  }
  if (reportl && wanted("Reportl.dat")) {
    jobs.push_back([&] {
      // With both files asked for, the ticks go to Report.dat and Reportl.dat is built without
      // entries. The choice follows the `report` flag, so it stays that way even if omit_files
      // drops Report.dat.
      WriteFileBytes(path("Reportl.dat"),
                     report ? BuildBlockFile(kReportBlockSize, kTickSize, market.report_stamp,
                                             std::nullopt, {})
                            : ticks());
    });
  }
  std::vector<std::future<void>> running;
  // The async policy forces a thread for each job; the default policy could defer the work until
  // get(). The jobs refer to locals of this function, so it must not return while one runs.
  for (auto& job : jobs) running.push_back(std::async(std::launch::async, job));
  // All jobs finish before a failure is reported, so one bad file does not stop the others from
  // being written. get() then rethrows the first failure in job order, not in time.
  for (auto& r : running) r.wait();
  for (auto& r : running) r.get();  // the first failure
}

WrittenInstallation WriteInstallation(const Installation& described,
                                      const std::string& prefix_dir) {
  WrittenInstallation w;
  w.prefix_dir = prefix_dir;
  w.registry_file = prefix_dir + "/system.reg";
  fs::create_directories(platform::PathFromUtf8(prefix_dir));
  WriteFileBytes(w.registry_file, RegistryText(described));

  const InstallationPlace place =
      PlaceOf(prefix_dir, described.inst_path.value_or(kDefaultInstPath));
  w.inst_dir = place.inst_dir;
  fs::create_directories(platform::PathFromUtf8(prefix_dir + "/dosdevices"));
  std::string drives = "c";
  // Drive c is made even when the files go elsewhere. The letter from PlaceOf is lower case, so C:
  // in the path does not add it twice.
  if (place.drive != 'c') drives += place.drive;
  for (char drive : drives) {
    const std::string folder = std::string("drive_") + drive;
    const fs::path link = platform::PathFromUtf8(prefix_dir + "/dosdevices/" + drive + ":");
    fs::create_directories(platform::PathFromUtf8(prefix_dir + "/" + folder));
    std::error_code ignored;
    // Creating a link fails if one is already there, so the old one goes first and the same prefix
    // can be written again. If the removal fails, the creation below reports it.
    fs::remove(link, ignored);
    std::error_code error;
    // The target is relative to the dosdevices folder, so the link still holds after the whole
    // prefix is moved.
    fs::create_directory_symlink("../" + folder, link, error);
#ifndef _WIN32
    // Windows needs a privilege for links, and its file system does not use them.
    if (error) throw fs::filesystem_error("cannot link", link, error);
#endif
  }
  fs::create_directories(platform::PathFromUtf8(w.inst_dir));
  for (const MarketData& market : described.markets)
    WriteMarketFiles(market, w.market_dir(market.name));
  return w;
}

}  // namespace vavazav::tools::installation
