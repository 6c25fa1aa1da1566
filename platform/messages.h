#pragma once

#include <memory>
#include <string>

namespace vavazav::platform {

// The modal message of the data layer ("无Korvel路径", "无市场"). Texts are UTF-8. The window
// shows a modal box; headless programs print the text on stderr.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(const std::string& text) = 0;
};

std::shared_ptr<MessageSink> MakeStderrMessageSink();

}  // namespace vavazav::platform
