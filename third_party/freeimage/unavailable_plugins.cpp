// The formats whose codec libraries (OpenEXR, OpenJPEG, LibRaw, ...) have no
// Windows build here. Each still registers under its usual format number and
// file extensions, so that FreeImage_GetFIFFromFilename answers as the full
// DLL does, but has no loader: FreeImage_Load of such a file returns null.
// The loader's format table says the same (a row's `decodes_on` without
// Windows); the Windows lane's TheTableSaysWhatThisFreeImageNamesAndDecodes
// holds the two together.
#include "FreeImage.h"
#include "Plugin.h"

#define FI_UNAVAILABLE(init, format, description, extensions, mime)                      \
  namespace init##_unavailable {                                                         \
  const char *DLL_CALLCONV Format() { return format; }                                   \
  const char *DLL_CALLCONV Description() { return description; }                         \
  const char *DLL_CALLCONV Extension() { return extensions; }                            \
  const char *DLL_CALLCONV MimeType() { return mime; }                                   \
  }                                                                                      \
  void DLL_CALLCONV init(Plugin *plugin, int) {                                          \
    plugin->format_proc = init##_unavailable::Format;                                    \
    plugin->description_proc = init##_unavailable::Description;                          \
    plugin->extension_proc = init##_unavailable::Extension;                              \
    plugin->mime_proc = init##_unavailable::MimeType;                                    \
  }

FI_UNAVAILABLE(InitG3, "G3", "Raw fax format CCITT G.3", "g3", "image/fax-g3")
FI_UNAVAILABLE(InitEXR, "EXR", "ILM OpenEXR", "exr", "image/x-exr")
FI_UNAVAILABLE(InitJ2K, "J2K", "JPEG-2000 codestream", "j2k,j2c", "image/j2k")
FI_UNAVAILABLE(InitJP2, "JP2", "JPEG-2000 File Format", "jp2", "image/jp2")
// PluginRAW.cpp's own list, so that every camera extension names RAW here too.
FI_UNAVAILABLE(InitRAW, "RAW", "RAW camera image",
               "3fr,arw,bay,bmq,cap,cine,cr2,crw,cs1,dc2,dcr,drf,dsc,dng,erf,fff,ia,iiq,k25,kc2,kdc,mdc,mef,mos,mrw,nef,"
               "nrw,orf,pef,ptx,pxn,qtk,raf,raw,rdc,rw2,rwl,rwz,sr2,srf,srw,sti,x3f",
               "image/x-dcraw")
FI_UNAVAILABLE(InitJXR, "JPEG-XR", "JPEG XR image format", "jxr,wdp,hdp", "image/vnd.ms-photo")
