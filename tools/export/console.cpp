#include "tools/export/console.h"

#include <cstdio>
#include <thread>

#include "platform/text.h"

namespace vavazav::tools {

namespace {

// Texts from files and the registry can be that long (an InstPath of megabytes): a message keeps
// this many bytes of its start and of its end (the system's reason comes last) around a "…".
constexpr size_t kShownHead = 320;
constexpr size_t kShownTail = 160;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string Cut(std::string_view text) {
  if (text.size() <= kShownHead + kShownTail + kEllipsis.size()) return std::string(text);
  size_t head = kShownHead;
  while (head > 0 && IsUtf8Continuation(static_cast<unsigned char>(text[head]))) --head;
  size_t tail = text.size() - kShownTail;
  while (tail < text.size() && IsUtf8Continuation(static_cast<unsigned char>(text[tail]))) ++tail;
  std::string cut(text.substr(0, head));
  cut += kEllipsis;
  cut += text.substr(tail);
  return cut;
}

// Bytes that could move the terminal's cursor or start a control sequence are escaped: C0
// controls and DEL as \xNN, C1 controls (U+0080 to U+009F, two bytes in UTF-8) as \u00NN.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      const auto code = static_cast<unsigned char>(text[++i]);
      shown += "\\u00";
      shown += kHex[code >> 4];
      shown += kHex[code & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace

void Console::Wait(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

std::string Console::In() {
  std::string bytes;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, n);
  return bytes;
}

std::string OneLine(std::string_view text) {
  std::string line = Cut(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return Printable(line);
}

std::string SecondsText(std::chrono::steady_clock::duration span) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(span).count() / 100;
  return platform::IntText(tenths / 10) + "." + platform::IntText(tenths % 10);
}

void WriteUsageError(Console& console, std::string_view message) {
  console.Err(std::string(kProgramName) + ": " + std::string(message) +
              "\nRun with --help for more information.\n");
}

void WriteError(Console& console, std::string_view message) {
  console.Err(std::string(kProgramName) + ": " + std::string(message) + "\n");
}

void ConsoleMessageSink::ShowMessage(const std::string& text) {
  WriteError(console_, OneLine(text));
  ++shown_;
}

}  // namespace vavazav::tools
