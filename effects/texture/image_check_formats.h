// Structural checks of single formats, one function each: whether the whole
// file `data` of `size` bytes may be handed to FreeImage's decoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ofx::texture {

bool cut_ok(const uint8_t *data, size_t size);
bool pnm_ok(const uint8_t *data, size_t size);
bool pfm_ok(const uint8_t *data, size_t size);
bool hdr_ok(const uint8_t *data, size_t size);
bool ras_ok(const uint8_t *data, size_t size);
bool sgi_ok(const uint8_t *data, size_t size);
bool iff_ok(const uint8_t *data, size_t size);
bool xbm_ok(const uint8_t *data, size_t size);
bool xpm_ok(const uint8_t *data, size_t size);
bool png_ok(const uint8_t *data, size_t size);
bool mng_ok(const uint8_t *data, size_t size);
bool gif_ok(const uint8_t *data, size_t size);
bool jpeg_ok(const uint8_t *data, size_t size);

// Exif metadata as FreeImage reads it from JPEG and PSD files: a TIFF
// header and directories, `length` bytes at `tiff`.
bool exif_ok(const uint8_t *tiff, uint64_t length);

// IPTC records as FreeImage reads them from PSD and JPEG files, `length`
// bytes at `iptc`.
bool iptc_ok(const uint8_t *iptc, uint64_t length);

}  // namespace ofx::texture
