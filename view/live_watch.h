#pragma once

// Whether the data a request shows has changed since it was presented, told by the readers' own
// change tests, so that a live view re-presents only when there is something new and a check
// when nothing changed reads no more than those tests read:
//   quote           Refresh (the quote's one record), then its fields compared
//   ticks           GetCount (the report file's stamp and the stock's count; the ticks are read
//                   again only when one of them moved)
//   day, minute     the series' GetCount (which brings it up to date by its own rules)
//   finance         RefreshIfChanged (the block's update date; the block only when it moved)
//   exrights,       the ex-rights reader's GetCount (its count byte; the records only when it
//   dividends       moved)
// and for every kind the stock list loaded again since (the catalog's StockListLoadedAt).

#include <cstdint>
#include <memory>
#include <vector>

#include "data/ivek.h"
#include "view/request.h"

namespace vavazav::view {

class LiveWatch {
 public:
  explicit LiveWatch(std::shared_ptr<data::IZongLi> catalog);

  // Starts watching `request`; call it right after presenting the request. Records what its
  // change test sees now. Raises what the readers raise (and then watches nothing).
  void Watch(const Request& request);
  // Stops watching: Changed answers false until the next Watch.
  void Stop();
  bool watching() const { return watching_; }
  const Request& request() const { return request_; }

  // Runs the change test of the watched request: true when what it sees differs from what the
  // previous Watch or true-answering Changed saw (the state seen is then the new reference), so
  // the caller presents the request again exactly when this answers true. A key that names no
  // stock (yet) is a state too: the stock's arrival is a change. Raises what the readers raise;
  // the reference stays as it was, so the next call tests again.
  bool Changed();

 private:
  // What the change test saw, as comparable numbers (floats by their bits, so that a NaN that
  // stays a NaN is no change).
  using State = std::vector<int64_t>;
  State Look();

  std::shared_ptr<data::IZongLi> catalog_;
  Request request_;
  bool watching_ = false;
  State seen_;
};

}  // namespace vavazav::view
