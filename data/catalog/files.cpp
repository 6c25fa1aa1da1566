#include "data/catalog/files.h"

#include <utility>

namespace vavazav::data::catalog {

TFiles::TFiles(const std::string& dir, std::shared_ptr<platform::FileSystem> file_system)
    : path_(dir) {
  // A failed open leaves the constructor; the streams opened before it are freed with the members.
  min1_ = file_system->OpenReadShared(dir + "min1.dat");
  day_ = file_system->OpenReadShared(dir + "day.dat");
  info_ = file_system->OpenReadShared(dir + "stkInfo60.dat");
  min_ = file_system->OpenReadShared(dir + "min.dat");
  if (file_system->FileExists(dir + "Report.dat")) {
    report_ = file_system->OpenReadShared(dir + "Report.dat");
  } else if (file_system->FileExists(dir + "Reportl.dat")) {
    report_ = file_system->OpenReadShared(dir + "Reportl.dat");
  }
}

void TFiles::Close() {
  min1_.reset();
  day_.reset();
  info_.reset();
  min_.reset();
  report_.reset();
  path_.clear();
}

}  // namespace vavazav::data::catalog
