// Per-format policy for image files and the structural checks of the formats
// whose FreeImage decoders read past damaged input.
#include "texture/image_check.h"

#include "texture/image_check_formats.h"

namespace ofx::texture {

FormatUse format_use(FREE_IMAGE_FORMAT format) {
  switch (format) {
    // The PICT decoder loops forever at the end of its input.
    case FIF_PICT: return FormatUse::refuse;
    // jxrlib's container parser asserts (aborts the host) on damaged
    // directory entries, and no valid JPEG XR file can be made to test a
    // check with: Debian's encoder fails and the container is a TIFF-like
    // directory of many optional entries.
    case FIF_JXR: return FormatUse::refuse;
    // FreeImage's TIFF reader sizes its line buffers from its own reading of
    // the directory and libtiff's strip sizes from libtiff's, per colour
    // layout; damaged directories overrun them. A check would have to
    // re-read all of TIFF (strips, tiles, sub-sampling, bit depths).
    case FIF_TIFF: return FormatUse::refuse;
    // Neither build of FreeImage this project tests against decodes G3 fax
    // (Debian leaves the decoder out), so no check could be tried on it.
    case FIF_FAXG3: return FormatUse::refuse;
    // OpenEXR allocates and walks what a damaged header declares (attribute
    // sizes, the data window, the line offset table) before it reads the
    // data; a check would have to re-read its whole header format. Float
    // pictures do not convert to a texture's pixels either.
    case FIF_EXR: return FormatUse::refuse;
    case FIF_CUT:
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
    case FIF_PFM:
    case FIF_HDR:
    case FIF_RAS:
    case FIF_SGI:
    case FIF_LBM:
    case FIF_XBM:
    case FIF_XPM:
    case FIF_GIF:
    case FIF_PNG:
    case FIF_MNG:
    case FIF_JNG:
    default: return FormatUse::load;
  }
}

bool check_image_bytes(FREE_IMAGE_FORMAT format, const uint8_t *data, size_t size) {
  if (data == nullptr || size == 0) return false;
  switch (format_use(format)) {
    case FormatUse::refuse: return false;
    case FormatUse::load: return true;
    case FormatUse::check: break;
  }
  switch (format) {
    case FIF_CUT: return cut_ok(data, size);
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW: return pnm_ok(data, size);
    case FIF_PFM: return pfm_ok(data, size);
    case FIF_HDR: return hdr_ok(data, size);
    case FIF_RAS: return ras_ok(data, size);
    case FIF_SGI: return sgi_ok(data, size);
    case FIF_LBM: return iff_ok(data, size);
    case FIF_XBM: return xbm_ok(data, size);
    case FIF_XPM: return xpm_ok(data, size);
    case FIF_GIF: return gif_ok(data, size);
    case FIF_PNG: return png_ok(data, size);
    case FIF_MNG:
    case FIF_JNG: return mng_ok(data, size);
    default: return true;
  }
}

}  // namespace ofx::texture
