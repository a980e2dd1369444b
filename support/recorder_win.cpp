// Windows backend of the recorder. The libraries import their GL 1.1 and GLU
// entry points from opengl32.dll and glu32.dll through their import tables,
// so each table slot is pointed at a recording function that forwards to the
// real entry point. Only the two libraries' tables are patched: the test's
// own GL calls and GLU's internal ones go straight to the driver.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>

#include "gl_functions.h"
#include "iat_hook.h"
#include "recorder.h"

namespace {

#define REC_HOOK(ret, name, params, args)        \
  ret(GLAPIENTRY *real_##name) params = nullptr; \
  ret GLAPIENTRY hook_##name params {            \
    rec::detail::Rec{#name} args;                \
    return real_##name args;                     \
  }
REC_GL_FUNCTIONS(REC_HOOK)
REC_GLU_FUNCTIONS(REC_HOOK)

template <class F>
void hook(HMODULE module, const char *dll, const char *name, F &real, F recorder) {
  if (real == nullptr)
    real = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA(dll), name)));
  void *old = iat_hook(module, dll, name, reinterpret_cast<void *>(recorder));
  // A module that does not import the function leaves it alone.
  if (old != nullptr && old != reinterpret_cast<void *>(recorder)) real = reinterpret_cast<F>(old);
}

}  // namespace

void rec::detail::install_hooks() {
  static bool done = false;
  if (done) return;
  for (const char *library : {"OrvaneFx.dll", "ZintuFx.dll"}) {
    const HMODULE module = GetModuleHandleA(library);
    if (module == nullptr) {
      std::fprintf(stderr, "recorder: %s is not loaded\n", library);
      continue;
    }
#define REC_INSTALL_GL(ret, name, params, args) hook(module, "opengl32.dll", #name, real_##name, hook_##name);
#define REC_INSTALL_GLU(ret, name, params, args) hook(module, "glu32.dll", #name, real_##name, hook_##name);
    REC_GL_FUNCTIONS(REC_INSTALL_GL)
    REC_GLU_FUNCTIONS(REC_INSTALL_GLU)
    done = true;
  }
}
