// The OpenEXR library's code for each compression the command offers (builds
// with OpenEXR only).
#pragma once

#include <ImfCompression.h>

#include "imageio/image_io.h"

namespace vh::img::detail {

Imf::Compression OpenExrCompression(ExrCompression compression);

}  // namespace vh::img::detail
