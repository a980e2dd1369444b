// The two libraries as a host sees them: loaded at run time by file name and
// every export bound by name (the decorated name in the Windows build). Tests
// call fx::Render_Color(...) and so exercise the same path a host does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32) && !defined(_WIN64)
#  define FX_CONV_0 __stdcall
#  define FX_CONV_1 __cdecl
#else
#  define FX_CONV_0
#  define FX_CONV_1
#endif
#define FX_CONV(plain) FX_CONV_##plain

typedef intptr_t ofx_handle;

namespace fx {

#define OFX_EXPORT(ret, name, params, args, bytes, exported, plain) extern ret(FX_CONV(plain) * name) params;
#define ZFX_EXPORT OFX_EXPORT
#include "OrvaneFx_exports.inc"
#include "ZintuFx_exports.inc"
#undef OFX_EXPORT
#undef ZFX_EXPORT

struct ExportInfo {
  const char *library;
  const char *name;
  const char *exported_name;
  int arg_bytes;
  bool plain;  // exported under its plain name with the C convention
  void *address;
};

// Loads both libraries and binds every export; false when a library cannot be
// loaded. Exports that are not found stay null and are listed by missing().
bool load();
const std::vector<ExportInfo> &exports();
std::vector<std::string> missing();

}  // namespace fx
