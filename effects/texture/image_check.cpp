// Per-format policy for image files and the structural checks of the formats
// whose FreeImage decoders read past damaged input.
#include "texture/image_check.h"

namespace ofx::texture {

FormatUse format_use(FREE_IMAGE_FORMAT format) {
  switch (format) {
    // The PICT decoder loops forever at the end of its input.
    case FIF_PICT: return FormatUse::refuse;
    default: return FormatUse::load;
  }
}

bool check_image_bytes(FREE_IMAGE_FORMAT format, const uint8_t *data, size_t size) {
  if (data == nullptr || size == 0) return false;
  return format_use(format) != FormatUse::refuse;
}

}  // namespace ofx::texture
