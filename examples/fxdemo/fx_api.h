// The two libraries as this host binds them: opened at run time by file name
// and every export looked up by name, the way the product's hosts do it. The
// public headers supply the prototypes (and so the calling conventions); the
// generated export tables supply the list of names, so a new export needs no
// edit here.
#pragma once

#include <OrvaneFx.h>
#include <ZintuFx.h>

#include <string>

struct OrvaneApi {
#define OFX_EXPORT(ret, name, params, args, bytes, exported, plain) decltype(&::name) name = nullptr;
#include "OrvaneFx_exports.inc"
#undef OFX_EXPORT
};

struct ZintuApi {
#define ZFX_EXPORT(ret, name, params, args, bytes, exported, plain) decltype(&::name) name = nullptr;
#include "ZintuFx_exports.inc"
#undef ZFX_EXPORT
};

extern OrvaneApi ofx;
extern ZintuApi zfx;

// Opens both libraries and binds every export. Looks in $ORVANE_LIB_DIR, then
// next to the executable, then in the build tree the demo was built in.
// On failure prints what is missing to stderr and returns false.
bool load_libraries(const char *argv0);

// The directory the executable lives in, with a trailing separator.
std::string executable_dir(const char *argv0);
