#pragma once

// Where the exporter talks to, and how texts from files, the registry or the system are shown
// there: one short, harmless line each.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/messages.h"

namespace vavazav::tools {

// Exit statuses scripts rely on.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoStock = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 3;

inline constexpr std::string_view kProgramName = "vavazav-export";

// Where the program talks to; the program uses stdout and stderr, tests use strings.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(std::string_view bytes) = 0;
  virtual void Err(std::string_view bytes) = 0;
  // Progress lines are drawn only for a person watching.
  virtual bool ErrIsTerminal() = 0;
  // The pause between two checks of --watch; tests change the files here instead of sleeping.
  virtual void Wait(std::chrono::milliseconds span);
  // Hands what Out wrote so far on at once (a pipe or a file gets each --watch grid as it comes).
  virtual void Flush() {}
  // All of standard input (the keys of "-").
  virtual std::string In();
};

// A text from files, the registry or the system on one short stderr line: cut around a "…" when
// long, line breaks as blanks, bytes that could move the terminal's cursor escaped.
std::string OneLine(std::string_view text);

// Tenths of a second, without the C library's locale-dependent number formatting.
std::string SecondsText(std::chrono::steady_clock::duration span);

// "vavazav-export: MESSAGE" and the hint to --help, on stderr.
void WriteUsageError(Console& console, std::string_view message);

// "vavazav-export: MESSAGE" on stderr: an error or a warning of the run (MESSAGE already on one
// line, see OneLine).
void WriteError(Console& console, std::string_view message);

// Discovery's modal messages, one per line on the console; counting them tells whether the
// discovery in the catalog's constructor failed (it shows a message exactly when Load fails).
class ConsoleMessageSink : public platform::MessageSink {
 public:
  explicit ConsoleMessageSink(Console& console) : console_(console) {}
  void ShowMessage(const std::string& text) override;
  int shown() const { return shown_; }

 private:
  Console& console_;
  int shown_ = 0;
};

}  // namespace vavazav::tools
