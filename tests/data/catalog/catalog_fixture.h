/*
 * Describes markets in memory, writes them to temporary folders and opens a catalog on the result,
 * with wrappers that let a test steer what the registry and file system answer. In CatalogTest the
 * usual path is Describe, then Write, then Open, which also installs the message sink that the
 * test reads back. Both wrappers forward to the object they hold, so real behaviour stays
 * underneath.
 */
#pragma once

// Installations and environment decorators shared by the catalog tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/catalog/zong_li.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "tests/support/catalog.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"

namespace vavazav::test {

inline StockData Stock(std::string code, std::string name_gbk = "") {
  StockData s;
  s.code = std::move(code);
  s.name_gbk = std::move(name_gbk);
  return s;
}

inline MarketData Market(std::string name, const std::vector<std::string>& codes) {
  MarketData m;
  m.name = std::move(name);
  for (const auto& code : codes) m.stocks.push_back(Stock(code));
  return m;
}

// Lets a test change the registry between two discoveries of one root, and counts sessions.
class SwappableRegistry : public platform::RegistryStore {
 public:
  explicit SwappableRegistry(std::shared_ptr<platform::RegistryStore> store)
      : store_(std::move(store)) {}
  std::unique_ptr<platform::RegistrySession> OpenSession() override {
    // Counted before forwarding, so an attempt that throws in the inner store still counts.
    ++sessions_;
    return store_->OpenSession();
  }
  // Affects sessions opened from now on; the count runs on across the swap.
  void Swap(std::shared_ptr<platform::RegistryStore> store) { store_ = std::move(store); }
  int sessions() const { return sessions_; }

 private:
  std::shared_ptr<platform::RegistryStore> store_;
  int sessions_ = 0;
};

// Serves the names an empty InstPath produces ("\data\SZ\day.dat") from a real installation.
class RebasingFileSystem : public platform::FileSystem {
 public:
  RebasingFileSystem(std::shared_ptr<platform::FileSystem> inner, std::string inst_dir)
      : inner_(std::move(inner)), inst_dir_(std::move(inst_dir)) {}
  std::unique_ptr<platform::FileStream> OpenReadShared(const std::string& name) override {
    return inner_->OpenReadShared(Map(name));
  }
  bool FileExists(const std::string& name) override { return inner_->FileExists(Map(name)); }
  std::string MapName(const std::string& name) override { return inner_->MapName(Map(name)); }

 private:
  std::string Map(const std::string& name) const {
    // A search that must match at position 0 is a prefix test. With inst_dir_ "C:\tdx",
    // "\data\SZ\day.dat" becomes "C:\tdx\data\SZ\day.dat"; a name that already has a folder in
    // front passes unchanged.
    return name.rfind("\\data\\", 0) == 0 ? inst_dir_ + name : name;
  }
  std::shared_ptr<platform::FileSystem> inner_;
  std::string inst_dir_;
};

class CatalogTest : public ::testing::Test {
 protected:
  // Each call writes into a fresh folder, so a test can hold several installations.
  WrittenInstallation Write(const Installation& described) {
    // The fixture owns the folder object, so it outlives this call and the catalog opened on it
    // within the test.
    dirs_.push_back(std::make_unique<TempDir>());
    return WriteInstallation(described, dirs_.back()->path());
  }
  static Installation Describe(std::vector<MarketData> markets) {
    Installation described;
    described.markets = std::move(markets);
    return described;
  }
  std::shared_ptr<data::IZongLi> Open(const WrittenInstallation& w) {
    // A new sink for each call: messages() shows what the latest Open reported, without leftovers
    // from an earlier one.
    sink_ = std::make_shared<RecordingMessageSink>();
    return OpenCatalog(w, sink_);
  }
  const std::vector<std::string>& messages() const { return sink_->messages; }

  // Set from the start, so messages() can be called before the first Open.
  std::shared_ptr<RecordingMessageSink> sink_ = std::make_shared<RecordingMessageSink>();

 private:
  std::vector<std::unique_ptr<TempDir>> dirs_;
};

}  // namespace vavazav::test
