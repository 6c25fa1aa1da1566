#pragma once

// The Windows locale API writes date and time formats as pictures ("yyyy-MM-dd", "H:mm:ss");
// the text helpers use strftime conversions. Kept apart from the Windows code so that it is
// tested everywhere.

#include <string>
#include <string_view>

namespace vavazav::platform {

// yyyy -> %Y, yy -> %y, y -> %-y, MMMM -> %B, MMM -> %b, MM -> %m, M -> %-m, dddd -> %A,
// ddd -> %a, dd -> %d, d -> %-d, HH -> %H, H -> %-H, hh -> %I, h -> %-I, mm -> %M, m -> %-M,
// ss -> %S, s -> %-S, tt and t -> %p; 'quoted' text is literal ('' is a quote), the era (g) is
// dropped, '%' becomes "%%" and everything else stays.
std::string PatternFromWindowsPicture(std::string_view picture);

}  // namespace vavazav::platform
