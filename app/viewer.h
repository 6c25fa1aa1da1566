#pragma once

#include <functional>

namespace vavazav::app {

// The program: the application, the one window, its loop, and the catalog released after the
// window is gone. `after_show`, when set, runs from the loop once the shown window reached it
// (the start-up benchmark quits there).
int RunViewer(int argc, char** argv, const std::function<void()>& after_show = {});

}  // namespace vavazav::app
