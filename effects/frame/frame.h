// What every subsystem of OrvaneFx shares: the public declarations, the GL
// headers in the one order that works (GLEW before gl.h) and the translation
// between the host's integer handles and the library's records.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <new>

#include "OrvaneFx.h"

namespace ofx {

// A handle is a record's address carried in a pointer-sized integer; the host
// keeps it and passes it back unchanged. Nothing here validates it.
template <class T>
inline T *from_handle(ofx_handle h) noexcept {
  return reinterpret_cast<T *>(h);
}

template <class T>
inline ofx_handle to_handle(T *p) noexcept {
  return reinterpret_cast<ofx_handle>(p);
}

// Records come from the general allocator and never throw across the export
// boundary: an allocation failure gives a null pointer, which the export turns
// into a 0 handle.
template <class T>
inline T *make_record() noexcept {
  return new (std::nothrow) T{};
}

}  // namespace ofx
