// The text `sample` prints for its points: each colour as three numbers, each
// the shortest text that reads back to the same double, one point a line;
// with --echo the point (U,V,W) first; or JSON, where a value without digits
// (an infinity, NaN) is the string scene files use.
#pragma once

#include <cstddef>

#include "host_abi.h"
#include "scene/cli_values.h"

namespace vh::command {

enum class SampleTextForm { kColours, kEcho, kJson };

// The most bytes one point's text takes.
std::size_t MostSampleTextBytes(SampleTextForm form);

// Writes the text of points [first, last) at `out`, which has room for
// MostSampleTextBytes(form) a point, and answers where it ends. The JSON text
// is the list's items: what comes before the first and after the last is
// the caller's.
char* WriteSampleText(SampleTextForm form, const vh::cli::UvPoint* points, const VhVector* colours,
                      std::size_t first, std::size_t last, char* out);

}  // namespace vh::command
