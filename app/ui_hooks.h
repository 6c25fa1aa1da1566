#pragma once

#include <functional>
#include <string>

class QWidget;

namespace vavazav::app {

// How the window shows its boxes. Both default to modal QMessageBoxes in plain text; tests
// replace them to record the texts instead of blocking.
struct UiHooks {
  // A message of the system's own ("无数据Korvel").
  std::function<void(QWidget* parent, const std::string& text)> show_message;
  // The standard error box for an error raised inside a handler.
  std::function<void(QWidget* parent, const std::string& text)> show_error;
};

UiHooks DefaultUiHooks();

// The modal boxes themselves, also used for the data layer's messages.
void ShowMessageBox(QWidget* parent, const std::string& text);
void ShowErrorBox(QWidget* parent, const std::string& text);

}  // namespace vavazav::app
