// Which image formats the loader hands to FreeImage, and structural checks of
// a file's bytes ahead of the decoders that do not survive damaged input.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>

namespace ofx::texture {

// What the loader does with a file of a format: decode it as it is, decode it
// only when check_image_bytes accepts it, or refuse it outright.
enum class FormatUse { load, check, refuse };

FormatUse format_use(FREE_IMAGE_FORMAT format);

// Whether the whole file `data` (of `size` bytes) may be handed to FreeImage's
// decoder for `format`: true for formats used as they are, false for refused
// ones, and for checked ones the result of that format's own header and
// structure checks (sizes the data can hold, counts within the file, ...).
bool check_image_bytes(FREE_IMAGE_FORMAT format, const uint8_t *data, size_t size);

}  // namespace ofx::texture
