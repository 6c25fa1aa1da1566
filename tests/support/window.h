#pragma once

// What the viewer's window opens over in the window tests and the window benchmark: an
// installation written into a temporary folder. Header only: the support library itself has no
// Qt; the programs that include this link the window's library.

#include <memory>

#include "app/main_window.h"
#include "data/catalog/zong_li.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"

namespace vavazav::test {

// The installation's folder and the catalog slot the program would hold over it: the window
// creates the catalog root, over the written registry and files. A window over it is declared
// after it, so that the window goes before the catalog root, as in the program.
struct InstalledCatalog {
  explicit InstalledCatalog(const Installation& described)
      : written(WriteInstallation(described, dir.path() + "/prefix")) {
    const platform::Environment env = EnvironmentFor(written);
    catalog.create = [env] { return std::make_shared<data::catalog::TZongLi>(env); };
    catalog.files = env.files;
  }

  TempDir dir;
  WrittenInstallation written;
  app::CatalogSlot catalog;
};

}  // namespace vavazav::test
