// The loader's entry points, on every platform: GLEW keeps them in
// process-wide variables, so each is replaced by a recording function that
// forwards to the entry point glewInit stored there.
#include <GL/glew.h>

#include "gl_functions.h"
#include "recorder.h"

namespace {
#define REC_WRAPPER(ret, var, name, params, args) \
  decltype(var) real_##name = nullptr;            \
  ret GLAPIENTRY record_##name params {           \
    rec::detail::Rec{#name} args;                 \
    return real_##name args;                      \
  }
REC_LOADER_FUNCTIONS(REC_WRAPPER)
}  // namespace

void rec::wrap_loader() {
#define REC_WRAP(ret, var, name, params, args)  \
  if (var != nullptr && var != record_##name) { \
    real_##name = var;                          \
    var = record_##name;                        \
  }
  REC_LOADER_FUNCTIONS(REC_WRAP)
}
