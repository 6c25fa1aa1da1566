#pragma once

// vavazav-export: runs the viewer's catalog and presenters without a window and prints the grid
// a freshly opened window would show, for scripts and spreadsheets.
//
// The parts: console.h (where it talks to, exit statuses), options.h (what is asked for and the
// rules on it), cli.cpp (the command line), naming.h (file names of --all), progress.h (its
// progress line), thread_pool.h (its threads), export_all.h (--all itself), change_detection.h
// (a stock list changing under the catalog), watch.h (--watch), table_format.h (csv/tsv of the
// typed tables), output_file.h (how a file is put into the folder).

#include <memory>

#include "platform/environment.h"
#include "tools/export/console.h"
#include "tools/export/export_all.h"
#include "tools/export/naming.h"
#include "tools/export/options.h"

namespace vavazav::tools {

// Parses the command line and runs. --help and --version print on Out and answer kExitOk.
int ExporterMain(int argc, const char* const* argv, Console& console);

// The registry and file system the options name: --registry FILE is read as a .reg file and
// "C:\..." paths map through FILE's folder; without it, the platform's own store.
platform::Environment EnvironmentForOptions(const ExportOptions& options);

// Runs parsed options against an environment (its message sink is replaced by one that writes
// discovery's messages to the console).
int RunExport(const ExportOptions& options, platform::Environment env, Console& console);

}  // namespace vavazav::tools
