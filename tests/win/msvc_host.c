/* A host built the way Microsoft's tools build one: compiled for the MSVC
 * ABI (clang --target=i686-pc-windows-msvc) with the public headers and
 * linked by lld-link with OrvaneFx.lib and ZintuFx.lib alone. It takes the
 * address of every export, so the link must resolve each one through the
 * import libraries; msvc_link.cmake then reads the imports of the exe. */
#include "OrvaneFx.h"
#include "ZintuFx.h"

#define OFX_EXPORT(ret, name, params, args, bytes, exported, plain) (const void *)&name,
#define ZFX_EXPORT OFX_EXPORT
const void *const every_export[] = {
#include "OrvaneFx_exports.inc"
#include "ZintuFx_exports.inc"
};

int __stdcall entry(void) { return every_export[0] != 0; }
