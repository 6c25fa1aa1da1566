// The viewer's start-up for scripts/bench: the program of app/main.cpp, quitting once the shown
// window (catalog loaded) reaches the event loop, and telling how long that took from main.

#include <QApplication>
#include <chrono>
#include <cstdio>

#include "app/viewer.h"
#include "platform/keep_at_exit.h"

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  vavazav::platform::SkipTeardownAtExit();  // as app/main.cpp
  return vavazav::app::RunViewer(argc, argv, [started] {
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - started;
    std::fprintf(stderr, "vavazav: shown after %.1f ms\n", ms.count());
    QApplication::quit();
  });
}
