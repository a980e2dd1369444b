// Linux backend of the recorder. The test executable is linked with
// -rdynamic, so its definitions of the GL and GLU entry points come first in
// the global symbol scope: the libraries' calls land here and are forwarded to
// the next definition (libGL, libGLU) found with RTLD_NEXT.
#include <GL/glew.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include "gl_functions.h"
#include "recorder.h"

#define REC_INTERPOSE(ret, name, params, args)                                           \
  extern "C" ret GLAPIENTRY name params {                                                \
    using Fn = ret(GLAPIENTRY *) params;                                                 \
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, #name));                \
    rec::detail::Rec{#name} args;                                                        \
    return real args;                                                                    \
  }
REC_GL_FUNCTIONS(REC_INTERPOSE)
REC_GLU_FUNCTIONS(REC_INTERPOSE)

// Interposition needs no set-up.
void rec::detail::install_hooks() {}

namespace {
#define REC_WRAPPER(ret, var, name, params, args)                                        \
  decltype(var) real_##name = nullptr;                                                   \
  ret GLAPIENTRY record_##name params {                                                  \
    rec::detail::Rec{#name} args;                                                        \
    return real_##name args;                                                             \
  }
REC_LOADER_FUNCTIONS(REC_WRAPPER)
}  // namespace

void rec::wrap_loader() {
#define REC_WRAP(ret, var, name, params, args)                                           \
  if (var != nullptr && var != record_##name) {                                          \
    real_##name = var;                                                                   \
    var = record_##name;                                                                 \
  }
  REC_LOADER_FUNCTIONS(REC_WRAP)
}
