// Loader start-up and the capability queries. Everything read here lives in
// GLEW and is process-wide: the flags are false until glewInit has run.
#include <GL/glew.h>

#include <cstring>

#if !defined(_WIN32) && !defined(__APPLE__)
#  include <dlfcn.h>

#  include <initializer_list>
#endif

#include "ZintuFx.h"

namespace {

// GLEW 2 dropped its NV_element_array flag, so glInitExt takes that answer
// from the driver's extension list itself and keeps it here, false at load
// like GLEW's own flags.
constinit bool nv_element_array = false;

// GLEW's flags are GLboolean; the host is promised exactly 0 or 1.
inline int32_t truth(GLboolean flag) noexcept { return flag ? 1 : 0; }

// Whether name is one whole entry of the space-separated extension list, or of
// the indexed list a core-profile context offers instead.
bool driver_offers(const char *name) noexcept {
  const std::size_t length = std::strlen(name);
  if (const auto *list = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS))) {
    for (const char *p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
      const bool starts = p == list || p[-1] == ' ';
      const bool ends = p[length] == ' ' || p[length] == '\0';
      if (starts && ends) return true;
    }
    return false;
  }
  if (glGetStringi == nullptr) return false;
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto *entry = reinterpret_cast<const char *>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (entry != nullptr && std::strcmp(entry, name) == 0) return true;
  }
  return false;
}

// Whether glewInit's result means the loader has started for the current
// context. A GLEW built for GLX, as Debian's is, fills the context's entry
// points and extension flags first and only then asks GLX for the current
// display; with an EGL context (Wayland, headless servers) there is none, and
// it answers GLEW_ERROR_NO_GLX_DISPLAY although everything the libraries use
// was loaded. That answer counts as started when EGL reports a current
// context. EGL is looked up in the process, never loaded here: a host with an
// EGL context has libEGL loaded already, and ZintuFx does not link it.
#if defined(_WIN32) || defined(__APPLE__)
bool loader_started(GLenum result) noexcept { return result == GLEW_OK; }
#else
bool egl_context_current() noexcept {
  using GetCurrentContext = void *(*)();
  if (void *f = dlsym(RTLD_DEFAULT, "eglGetCurrentContext")) {
    return reinterpret_cast<GetCurrentContext>(f)() != nullptr;  // EGL_NO_CONTEXT is null
  }
  // A host that opened libEGL itself (RTLD_LOCAL) is found by its soname;
  // RTLD_NOLOAD only takes another reference to a library already loaded.
  for (const char *name : {"libEGL.so.1", "libEGL.so"}) {
    void *egl = dlopen(name, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (egl == nullptr) continue;
    void *f = dlsym(egl, "eglGetCurrentContext");
    const bool current = f != nullptr && reinterpret_cast<GetCurrentContext>(f)() != nullptr;
    dlclose(egl);
    return current;
  }
  return false;
}

bool loader_started(GLenum result) noexcept {
  return result == GLEW_OK || (result == GLEW_ERROR_NO_GLX_DISPLAY && egl_context_current());
}
#endif

}  // namespace

extern "C" {

// Runs glewInit on every call; the answer covers texture compression or depth
// textures, the two features the host's texture path cares about first.
int32_t ZFX_CALL glInitExt() noexcept {
  if (!loader_started(glewInit())) {
    nv_element_array = false;
    return 0;
  }
  nv_element_array = driver_offers("GL_NV_element_array");
  if (GLEW_ARB_texture_compression) return 1;
  return truth(GLEW_ARB_depth_texture);
}

int32_t ZFX_CALL vv() noexcept { return truth(GLEW_ARB_depth_texture); }
int32_t ZFX_CALL glSupportsS3TC() noexcept { return truth(GLEW_S3_s3tc); }
int32_t ZFX_CALL glSupportsNiceMip() noexcept { return truth(GLEW_SGIS_generate_mipmap); }
int32_t ZFX_CALL glSupportsMultiTexture() noexcept { return truth(GLEW_ARB_multitexture); }
int32_t ZFX_CALL glSupportsNVPoint() noexcept { return truth(GLEW_NV_point_sprite); }
int32_t ZFX_CALL glSupportsNVA() noexcept { return nv_element_array ? 1 : 0; }
int32_t ZFX_CALL glSupportsVBO() noexcept { return truth(GLEW_ARB_vertex_buffer_object); }
int32_t ZFX_CALL glSupportsVertexBlend() noexcept { return truth(GLEW_ARB_vertex_blend); }
int32_t ZFX_CALL glComp1() noexcept { return 0; }

// glVertexObjectSupport is the same function under a second name. The Windows
// .def file exports that name for glSupportsVBO; elsewhere the linker makes
// the second symbol point at the same code.
#ifndef _WIN32
int32_t ZFX_CALL glVertexObjectSupport() noexcept __attribute__((alias("glSupportsVBO")));
#endif

}  // extern "C"
