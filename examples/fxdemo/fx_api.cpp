/*
 * Loads the two effect libraries at run time and fills the global tables ofx and zfx with their
 * entry points. load_libraries builds a list of directories, opens the first file that loads for
 * each library, and then binds one pointer for each entry of the export lists. Calls through the
 * tables are valid only once it has returned true. The handles are neither stored nor closed, so
 * the libraries stay loaded until the process ends.
 */
#include "fx_api.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#  include <climits>
#endif

OrvaneApi ofx;
ZintuApi zfx;

namespace {

#ifdef _WIN32
const char *const kOrvaneNames[] = {"OrvaneFx.dll", "libOrvaneFx.dll"};
const char *const kZintuNames[] = {"ZintuFx.dll", "libZintuFx.dll"};
const char kSep = '\\';
#else
const char *const kOrvaneNames[] = {"libOrvaneFx.so.1", "libOrvaneFx.so"};
const char *const kZintuNames[] = {"libZintuFx.so.1", "libZintuFx.so"};
const char kSep = '/';
#endif

void *open_file(const std::string &path) {
#ifdef _WIN32
  return reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
#else
  // RTLD_NOW makes an unresolved symbol fail here, where the search can still go on to the next
  // name, instead of at a later call.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

// On Windows every export but Texture_Setup is found under its decorated
// stdcall name (_Name@bytes); elsewhere under its plain name.
void *find(void *library, const char *plain_name, const char *exported_name) {
#ifdef _WIN32
  (void)plain_name;
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), exported_name));
#else
  (void)exported_name;
  return dlsym(library, plain_name);
#endif
}

std::vector<std::string> search_dirs(const char *argv0) {
  std::vector<std::string> dirs;
  // This directory comes first and so overrides the others. An empty value counts as unset, which
  // also keeps back() off an empty string.
  if (const char *env = std::getenv("ORVANE_LIB_DIR"); env && *env) {
    std::string d = env;
    if (d.back() != kSep && d.back() != '/') d += kSep;
    dirs.push_back(d);
  }
  dirs.push_back(executable_dir(argv0));
#ifdef ORVANE_DEFAULT_LIB_DIR
  dirs.push_back(std::string(ORVANE_DEFAULT_LIB_DIR) + kSep);
#endif
  return dirs;
}

template <size_t N>
void *open_library(const std::vector<std::string> &dirs, const char *const (&names)[N], const char *label) {
  // Both names are tried in one directory before the next, so directory order outranks name order.
  for (const auto &dir : dirs)
    for (const char *name : names)
      if (void *lib = open_file(dir + name)) {
        std::printf("fxdemo: %s from %s%s\n", label, dir.c_str(), name);
        return lib;
      }
  std::fprintf(stderr, "fxdemo: cannot load %s; looked in:\n", label);
  for (const auto &dir : dirs) std::fprintf(stderr, "  %s\n", dir.c_str());
#ifndef _WIN32
  std::fprintf(stderr, "  (last error: %s)\n", dlerror());
#endif
  return nullptr;
}

template <class F>
bool bind(F &fn, void *library, const char *plain_name, const char *exported_name) {
  fn = reinterpret_cast<F>(find(library, plain_name, exported_name));
#ifdef _WIN32
  if (fn == nullptr) std::fprintf(stderr, "fxdemo: missing export %s\n", exported_name);
#else
  if (fn == nullptr) std::fprintf(stderr, "fxdemo: missing export %s\n", plain_name);
#endif
  return fn != nullptr;
}

}  // namespace

std::string executable_dir(const char *argv0) {
  std::string path;
#ifdef _WIN32
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  // A result equal to the buffer size means a truncated path; it is dropped and argv0 is used
  // instead.
  if (n > 0 && n < sizeof buf) path.assign(buf, n);
#else
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) path.assign(buf, static_cast<size_t>(n));
#endif
  if (path.empty() && argv0) path = argv0;
  size_t cut = path.find_last_of("/\\");
  // The separator is kept because callers append a file name directly: "/opt/demo/run" gives
  // "/opt/demo/", and a bare "run" gives "." plus the separator.
  return cut == std::string::npos ? std::string(".") + kSep : path.substr(0, cut + 1);
}

bool load_libraries(const char *argv0) {
  const auto dirs = search_dirs(argv0);
  void *orvane = open_library(dirs, kOrvaneNames, "OrvaneFx");
  void *zintu = open_library(dirs, kZintuNames, "ZintuFx");
  // Tested after both attempts, so one run reports both libraries if both fail.
  if (!orvane || !zintu) return false;
  bool ok = true;
// &= does not short-circuit, so every missing export is reported, not just the first.
#define OFX_EXPORT(ret, name, params, args, bytes, exported, plain) ok &= bind(ofx.name, orvane, #name, exported);
#include "OrvaneFx_exports.inc"
#undef OFX_EXPORT
#define ZFX_EXPORT(ret, name, params, args, bytes, exported, plain) ok &= bind(zfx.name, zintu, #name, exported);
#include "ZintuFx_exports.inc"
#undef ZFX_EXPORT
  return ok;
}
