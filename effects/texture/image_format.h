// Whether a file's bytes are the image format its name gives, so that no
// decoder is handed another format's file.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>

namespace ofx::texture {

// True when `data` (the whole file, `size` bytes) begins as a file of format
// `named` does. Formats with a signature must carry it; the PBM, PGM and PPM
// variants share one decoder and accept each other's; formats without one
// (TARGA, CUT, KOALA, PCD, G3, RAW, WBMP) accept anything that does not carry
// the signature of another format, and are left to their structural checks.
bool content_is(FREE_IMAGE_FORMAT named, const uint8_t *data, size_t size);

}  // namespace ofx::texture
