// Where the loader's image formats meet FreeImage's: the one mapping between
// ImageFormat and FREE_IMAGE_FORMAT. The enum is numbered as FreeImage numbers
// its formats, which the assertions below hold it to.
#pragma once

#include <FreeImage.h>

#include "texture/formats/format.h"

namespace ofx::texture {

#define OFX_SAME_FORMAT(ours, theirs) static_assert(static_cast<int>(ImageFormat::ours) == theirs, #ours)
OFX_SAME_FORMAT(unknown, FIF_UNKNOWN);
OFX_SAME_FORMAT(bmp, FIF_BMP);
OFX_SAME_FORMAT(ico, FIF_ICO);
OFX_SAME_FORMAT(jpeg, FIF_JPEG);
OFX_SAME_FORMAT(jng, FIF_JNG);
OFX_SAME_FORMAT(koala, FIF_KOALA);
OFX_SAME_FORMAT(lbm, FIF_LBM);
OFX_SAME_FORMAT(mng, FIF_MNG);
OFX_SAME_FORMAT(pbm, FIF_PBM);
OFX_SAME_FORMAT(pbmraw, FIF_PBMRAW);
OFX_SAME_FORMAT(pcd, FIF_PCD);
OFX_SAME_FORMAT(pcx, FIF_PCX);
OFX_SAME_FORMAT(pgm, FIF_PGM);
OFX_SAME_FORMAT(pgmraw, FIF_PGMRAW);
OFX_SAME_FORMAT(png, FIF_PNG);
OFX_SAME_FORMAT(ppm, FIF_PPM);
OFX_SAME_FORMAT(ppmraw, FIF_PPMRAW);
OFX_SAME_FORMAT(ras, FIF_RAS);
OFX_SAME_FORMAT(targa, FIF_TARGA);
OFX_SAME_FORMAT(tiff, FIF_TIFF);
OFX_SAME_FORMAT(wbmp, FIF_WBMP);
OFX_SAME_FORMAT(psd, FIF_PSD);
OFX_SAME_FORMAT(cut, FIF_CUT);
OFX_SAME_FORMAT(xbm, FIF_XBM);
OFX_SAME_FORMAT(xpm, FIF_XPM);
OFX_SAME_FORMAT(dds, FIF_DDS);
OFX_SAME_FORMAT(gif, FIF_GIF);
OFX_SAME_FORMAT(hdr, FIF_HDR);
OFX_SAME_FORMAT(faxg3, FIF_FAXG3);
OFX_SAME_FORMAT(sgi, FIF_SGI);
OFX_SAME_FORMAT(exr, FIF_EXR);
OFX_SAME_FORMAT(j2k, FIF_J2K);
OFX_SAME_FORMAT(jp2, FIF_JP2);
OFX_SAME_FORMAT(pfm, FIF_PFM);
OFX_SAME_FORMAT(pict, FIF_PICT);
OFX_SAME_FORMAT(raw, FIF_RAW);
OFX_SAME_FORMAT(webp, FIF_WEBP);
OFX_SAME_FORMAT(jxr, FIF_JXR);
#undef OFX_SAME_FORMAT

inline FREE_IMAGE_FORMAT freeimage_format(ImageFormat format) { return static_cast<FREE_IMAGE_FORMAT>(format); }

// Formats FreeImage has beyond the enum's (a plugin registered at run time)
// are unknown to the loader.
inline ImageFormat image_format(FREE_IMAGE_FORMAT format) {
  if (format < FIF_UNKNOWN || format > FIF_JXR) return ImageFormat::unknown;
  return static_cast<ImageFormat>(format);
}

}  // namespace ofx::texture
