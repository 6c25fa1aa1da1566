// The viewer's start-up for scripts/bench: the program of app/main.cpp until the first paint of
// its window (catalog loaded), telling how long that took from main.

#include <QApplication>

#include "app/viewer.h"
#include "bench/first_paint.h"
#include "platform/keep_at_exit.h"

int main(int argc, char** argv) {
  vavazav::bench::StartedAt();
  vavazav::platform::SkipTeardownAtExit();  // as app/main.cpp
  return vavazav::app::RunViewer(argc, argv);
}
