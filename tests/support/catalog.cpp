/*
 * Each call builds a separate catalog root over a written installation.
 */
#include "tests/support/catalog.h"

#include "data/catalog/zong_li.h"

namespace vavazav::test {

std::shared_ptr<data::IZongLi> OpenCatalog(const WrittenInstallation& w,
                                           std::shared_ptr<RecordingMessageSink> sink) {
  // A null `sink` is replaced by a fresh recording one inside EnvironmentFor.
  return std::make_shared<data::catalog::TZongLi>(EnvironmentFor(w, std::move(sink)));
}

}  // namespace vavazav::test
