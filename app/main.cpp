// vavazav: the viewer over the other application's market data.

#include "app/viewer.h"
#include "platform/keep_at_exit.h"

int main(int argc, char** argv) {
  // The catalog (tens of thousands of objects) goes with the process.
  vavazav::platform::SkipTeardownAtExit();
  return vavazav::app::RunViewer(argc, argv);
}
