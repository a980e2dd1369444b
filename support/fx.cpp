/*
 * Loads the two libraries at run time and points one function pointer per export-list entry at its
 * address. The lists are expanded first to define the pointers as null, then in load() to fill
 * them and record each result in the table that exports() and missing() read. Call load() before
 * using a pointer.
 */
#include "fx.h"

#include <cstdio>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace fx {

#define OFX_EXPORT(ret, name, params, args, bytes, exported, plain) ret(FX_CONV(plain) * name) params = nullptr;
#define ZFX_EXPORT OFX_EXPORT
#include "OrvaneFx_exports.inc"
#include "ZintuFx_exports.inc"
#undef OFX_EXPORT
#undef ZFX_EXPORT

namespace {

std::vector<ExportInfo> table;

void *open_library(const char *path) {
#ifdef _WIN32
  return reinterpret_cast<void *>(LoadLibraryA(path));
#else
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

void *find(void *lib, const char *plain_name, const char *exported_name) {
#ifdef _WIN32
  (void)plain_name;
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(lib), exported_name));
#else
  (void)exported_name;
  return dlsym(lib, plain_name);
#endif
}

template <class F>
void bind(F &fn, void *lib, const char *library, const char *name, const char *exported, int bytes, bool plain) {
  // A null handle must not reach dlsym, which on glibc would search the whole process.
  void *p = lib ? find(lib, name, exported) : nullptr;
  fn = reinterpret_cast<F>(p);
  table.push_back({library, name, exported, bytes, plain, p});
}

}  // namespace

bool load() {
  void *orvane = open_library(ORVANE_LIBRARY_PATH);
  void *zintu = open_library(ZINTU_LIBRARY_PATH);
  if (!orvane) std::fprintf(stderr, "cannot load %s\n", ORVANE_LIBRARY_PATH);
  if (!zintu) std::fprintf(stderr, "cannot load %s\n", ZINTU_LIBRARY_PATH);
  // Keeps a repeated load() from listing exports twice.
  table.clear();
#define OFX_EXPORT(ret, name, params, args, bytes, exported, plain) \
  bind(name, orvane, "OrvaneFx", #name, exported, bytes, plain != 0);
#define ZFX_EXPORT(ret, name, params, args, bytes, exported, plain) \
  bind(name, zintu, "ZintuFx", #name, exported, bytes, plain != 0);
#include "OrvaneFx_exports.inc"
#include "ZintuFx_exports.inc"
#undef OFX_EXPORT
#undef ZFX_EXPORT
  // Unbound exports don't affect this result; check missing() too.
  return orvane && zintu;
}

const std::vector<ExportInfo> &exports() { return table; }

std::vector<std::string> missing() {
  std::vector<std::string> out;
  // Before load() the table is empty, so nothing is reported.
  for (const auto &e : table)
    if (!e.address) out.push_back(std::string(e.library) + ":" + e.exported_name);
  return out;
}

}  // namespace fx
