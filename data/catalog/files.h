#pragma once

#include <memory>
#include <string>

#include "data/ivek.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace vavazav::data::catalog {

// The open streams of one market directory. The streams belong to the file set: getters lend
// them, Close and destruction free them.
class TFiles : public IFiles {
 public:
  // Opens min1.dat, day.dat, stkInfo60.dat and min.dat (each required: FileOpenError), then
  // Report.dat, or Reportl.dat when Report.dat is absent. `dir` ends in the separator.
  TFiles(const std::string& dir, std::shared_ptr<platform::FileSystem> file_system);

  void Close() override;
  FileStream* GetDayStream() override { return day_.get(); }
  FileStream* GetInfoStream() override { return info_.get(); }
  FileStream* GetMinStream() override { return min_.get(); }
  FileStream* GetMin1Stream() override { return min1_.get(); }
  std::string GetPath() override { return path_; }
  FileStream* GetReportStream() override { return report_.get(); }

 private:
  std::unique_ptr<FileStream> min1_;
  std::unique_ptr<FileStream> day_;
  std::unique_ptr<FileStream> info_;
  std::unique_ptr<FileStream> min_;
  std::string path_;
  std::unique_ptr<FileStream> report_;
};

}  // namespace vavazav::data::catalog
