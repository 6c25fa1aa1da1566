/*
 * Stands in for the data layer's file set and context with values that a test fills by hand.
 * FakeFiles owns up to five streams and lends them out as raw pointers, while FakeContext shares
 * ownership of a file set and a switch and keeps one row of numbers per session. Sessions are
 * numbered from 1. The rows must exist before their values are set, because setters for a session
 * number outside the rows do nothing.
 */
#pragma once

// A market context and file set without the catalog, for tests of single readers: streams are
// opened from explicit paths (or left none), sessions and windows are plain arrays.

#include <memory>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "platform/file_system.h"

namespace vavazav::test {

class FakeFiles : public data::IFiles {
 public:
  // Opens each non-empty path with the native file system.
  FakeFiles(const std::string& info, const std::string& report, const std::string& day,
            const std::string& min, const std::string& min1) {
    auto fs = platform::MakeNativeFileSystem();
    // An empty path leaves a null stream, so the matching getter returns nullptr and a test opens
    // just the files it needs.
    auto open = [&](const std::string& p) { return p.empty() ? nullptr : fs->OpenReadShared(p); };
    info_ = open(info);
    report_ = open(report);
    day_ = open(day);
    min_ = open(min);
    min1_ = open(min1);
  }
  // Destroys the streams, so pointers taken earlier from the getters dangle; from then on the
  // stream getters return nullptr.
  void Close() override {
    info_.reset();
    report_.reset();
    day_.reset();
    min_.reset();
    min1_.reset();
  }
  data::FileStream* GetDayStream() override { return day_.get(); }
  data::FileStream* GetInfoStream() override { return info_.get(); }
  data::FileStream* GetMinStream() override { return min_.get(); }
  data::FileStream* GetMin1Stream() override { return min1_.get(); }
  std::string GetPath() override { return ""; }
  data::FileStream* GetReportStream() override { return report_.get(); }

 private:
  std::unique_ptr<platform::FileStream> info_, report_, day_, min_, min1_;
};

class FakeContext : public data::IBaseZiLiao {
 public:
  FakeContext(std::shared_ptr<data::IFiles> files, std::shared_ptr<data::ISetChuQuan> sw)
      : files_(std::move(files)), switch_(std::move(sw)) {}
  std::shared_ptr<data::IFiles> GetFiles() override { return files_; }
  std::shared_ptr<data::ISetChuQuan> GetChuQuanSwitch() override { return switch_; }
  std::string GetName() override { return name_; }
  // Session n is stored at index n - 1; a number outside 1..count reads as 0, as in the other
  // session getters.
  int32_t GetCloseTime(int32_t n) override { return In(n) ? s_[n - 1].close : 0; }
  int32_t GetSessionCount() override { return static_cast<int32_t>(s_.size()); }
  int32_t GetOpenTime(int32_t n) override { return In(n) ? s_[n - 1].open : 0; }
  int32_t GetCloseStamp(int32_t n) override { return In(n) ? s_[n - 1].close_stamp : 0; }
  int32_t GetWindowEnd(int32_t n) override { return In(n) ? s_[n - 1].window_end : 0; }
  int32_t GetOpenStamp(int32_t n) override { return In(n) ? s_[n - 1].open_stamp : 0; }
  int32_t GetWindowStart(int32_t n) override { return In(n) ? s_[n - 1].window_start : 0; }
  void SetFiles(std::shared_ptr<data::IFiles> files) override { files_ = std::move(files); }
  void SetChuQuanSwitch(std::shared_ptr<data::ISetChuQuan> v) override { switch_ = std::move(v); }
  void SetName(const std::string& name) override { name_ = name; }
  void SetCloseTime(int32_t n, int32_t v) override {
    if (In(n)) s_[n - 1].close = v;
  }
  void SetSessionCount(int32_t n) override {
    // Zero or a negative count is ignored. Growing keeps the present sessions and appends zeroed
    // ones; shrinking drops the last ones.
    if (n > 0) s_.resize(static_cast<size_t>(n));
  }
  void SetOpenTime(int32_t n, int32_t v) override {
    if (In(n)) s_[n - 1].open = v;
  }
  void SetCloseStamp(int32_t n, int32_t v) override {
    if (In(n)) s_[n - 1].close_stamp = v;
  }
  void SetWindowEnd(int32_t n, int32_t v) override {
    if (In(n)) s_[n - 1].window_end = v;
  }
  void SetOpenStamp(int32_t n, int32_t v) override {
    if (In(n)) s_[n - 1].open_stamp = v;
  }
  void SetWindowStart(int32_t n, int32_t v) override {
    if (In(n)) s_[n - 1].window_start = v;
  }

  // Sessions as (open, close) in hours*100+minutes.
  void SetSessions(const std::vector<std::pair<int32_t, int32_t>>& sessions) {
    // Replaces all rows, which also zeroes stamps and windows, so set those afterwards. With
    // {{930, 1130}, {1300, 1500}}, GetOpenTime(2) gives 1300.
    s_.assign(sessions.size(), Session{});
    for (size_t i = 0; i < sessions.size(); ++i) {
      s_[i].open = sessions[i].first;
      s_[i].close = sessions[i].second;
    }
  }

 private:
  struct Session {
    int32_t close = 0, open = 0, close_stamp = 0, window_end = 0, open_stamp = 0, window_start = 0;
  };
  // Must hold before s_[n - 1] is touched.
  bool In(int32_t n) const { return n >= 1 && n <= static_cast<int32_t>(s_.size()); }
  std::shared_ptr<data::IFiles> files_;
  std::shared_ptr<data::ISetChuQuan> switch_;
  std::string name_;
  std::vector<Session> s_;
};

}  // namespace vavazav::test
