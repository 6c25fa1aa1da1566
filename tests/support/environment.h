#pragma once

// The environment a catalog root needs, over a written installation.

#include <memory>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "tests/support/installation.h"

namespace vavazav::test {

class RecordingMessageSink : public platform::MessageSink {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// Registry from w.registry_file, files mapped through w.prefix_dir, messages recorded in `sink`
// (a fresh recording sink when null).
platform::Environment EnvironmentFor(const WrittenInstallation& w,
                                     std::shared_ptr<platform::MessageSink> sink = nullptr);

}  // namespace vavazav::test
