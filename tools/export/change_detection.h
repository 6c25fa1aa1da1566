#pragma once

// Whether a market's stock list changed under the catalog: a key that finds no stock is told
// apart from a stkInfo60.dat the other application is rewriting.

#include <cstdint>
#include <vector>

#include "data/ivek.h"

namespace vavazav::tools {

// What a market's stock list followed when it was loaded: stkInfo60.dat's length (the record
// base comes from it) and its stamp. A file the other application is rewriting changes both.
struct InfoState {
  int64_t size = -1;
  int32_t stamp = 0;
  bool operator==(const InfoState&) const = default;
};

// One state per market of the catalog, as the files hold them now.
std::vector<InfoState> InfoStates(data::IZongLi& catalog);

// The stamps the markets read at their load, against what the files hold now.
bool StampsMoved(data::IZongLi& catalog, const std::vector<InfoState>& now);

// The producer writes whole slots: any other length is a file caught in the middle of a write.
bool AnyPartLength(const std::vector<InfoState>& states);

}  // namespace vavazav::tools
