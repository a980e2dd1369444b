// Linux backend of the recorder. The test executable is linked with
// -rdynamic, so its definitions of the GL and GLU entry points come first in
// the global symbol scope: the libraries' calls land here and are forwarded to
// the next definition (libGL, libGLU) found with RTLD_NEXT.
#include <GL/glew.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include "gl_functions.h"
#include "recorder.h"

#define REC_INTERPOSE(ret, name, params, args)                            \
  extern "C" ret GLAPIENTRY name params {                                 \
    using Fn = ret(GLAPIENTRY *) params;                                  \
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, #name)); \
    rec::detail::Rec{#name} args;                                         \
    return real args;                                                     \
  }
REC_GL_FUNCTIONS(REC_INTERPOSE)
REC_GLU_FUNCTIONS(REC_INTERPOSE)

// Interposition needs no set-up.
void rec::detail::install_hooks() {}
