#pragma once

// Bars written straight into the output text: the bytes AppendGrid writes for the grid the bar
// presenter fills, without building the grid's string cells first (a whole-market export formats
// some 76 million cells).

#include <memory>
#include <string>

#include "data/ivek.h"
#include "tools/export/table_format.h"
#include "view/request.h"

namespace vavazav::tools {

// Whether AppendDirectly covers the request: the bar kinds. Any other kind goes through a grid.
bool WritesDirectly(const view::Request& request);

// For a request WritesDirectly covers: appends exactly what AppendGrid(out, grid, format) appends
// after view::Present(request, catalog, grid) filled a fresh grid for this stock, and returns the
// label Present returns. The series is chosen, and the switch set, as the bar presenter does it.
// Raises what the presenter raises; `out` then holds a part of the text.
std::string AppendDirectly(std::string& out, data::IGuPiao& stock, const view::Request& request,
                           OutputFormat format);

}  // namespace vavazav::tools
