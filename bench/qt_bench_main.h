#pragma once

// The main of a benchmark program that needs a QApplication (offscreen unless the caller chose
// another platform).

#include <benchmark/benchmark.h>

#include <QApplication>

namespace vavazav::bench {

inline int RunWithQt(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vavazav::bench
