/*
 * Prints messages to stderr, one line each, through a sink handed out as a shared MessageSink.
 */
#include "platform/messages.h"

#include <cstdio>

namespace vavazav::platform {

namespace {

class StderrMessageSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override {
    // Written by length, so a percent sign is no format and a NUL byte does not end the text.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
};

}  // namespace

std::shared_ptr<MessageSink> MakeStderrMessageSink() {
  return std::make_shared<StderrMessageSink>();
}

}  // namespace vavazav::platform
