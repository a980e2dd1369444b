// Thin forwarding of multitexture, buffer-object and compiled-vertex-array
// calls to the entry points GLEW found, and radial fog. Arguments pass through
// unchanged. An entry point stays null until glewInit has run (or when the
// driver lacks it); then the wrapper makes no call and a result is 0, rather
// than jumping through a null pointer.
#include <GL/glew.h>

#include "ZintuFx.h"

namespace {
template <class T>
inline T *address(intptr_t a) noexcept {
  return reinterpret_cast<T *>(a);
}
}  // namespace

extern "C" {

void ZFX_CALL glActiveTexUnit(uint32_t unit) noexcept {
  if (glActiveTextureARB != nullptr) glActiveTextureARB(unit);
}

void ZFX_CALL glClientActiveTexUnit(uint32_t unit) noexcept {
  if (glClientActiveTextureARB != nullptr) glClientActiveTextureARB(unit);
}

void ZFX_CALL glBindBufferObj(uint32_t target, uint32_t buffer) noexcept {
  if (glBindBufferARB != nullptr) glBindBufferARB(target, buffer);
}

void ZFX_CALL glGetBufferParObj(uint32_t target, uint32_t pname, intptr_t params) noexcept {
  if (glGetBufferParameterivARB != nullptr) glGetBufferParameterivARB(target, pname, address<GLint>(params));
}

void ZFX_CALL glBufferDataObj(uint32_t target, int32_t size, intptr_t data, uint32_t usage) noexcept {
  if (glBufferDataARB != nullptr) glBufferDataARB(target, size, address<const void>(data), usage);
}

// The core OpenGL 1.5 entry point, unlike the other buffer wrappers.
void ZFX_CALL glBufferSubDataObj(uint32_t target, int32_t offset, int32_t size, intptr_t data) noexcept {
  if (glBufferSubData != nullptr) glBufferSubData(target, offset, size, address<const void>(data));
}

void ZFX_CALL glDeleteBuffersObj(int32_t count, intptr_t buffers) noexcept {
  if (glDeleteBuffersARB != nullptr) glDeleteBuffersARB(count, address<const GLuint>(buffers));
}

void ZFX_CALL glGenBuffersObj(int32_t count, intptr_t buffers) noexcept {
  if (glGenBuffersARB != nullptr) glGenBuffersARB(count, address<GLuint>(buffers));
}

int32_t ZFX_CALL glIsBufferObj(uint32_t buffer) noexcept {
  return glIsBufferARB != nullptr && glIsBufferARB(buffer) ? 1 : 0;
}

intptr_t ZFX_CALL glMapBufferObj(uint32_t target, uint32_t access) noexcept {
  return glMapBufferARB != nullptr ? reinterpret_cast<intptr_t>(glMapBufferARB(target, access)) : 0;
}

int32_t ZFX_CALL glUnmapBufferObj(uint32_t target) noexcept {
  return glUnmapBufferARB != nullptr && glUnmapBufferARB(target) ? 1 : 0;
}

void ZFX_CALL glLockArrays(int32_t first, int32_t count) noexcept {
  if (glLockArraysEXT != nullptr) glLockArraysEXT(first, count);
}

// Takes two arguments so the host's 8-byte call stays balanced; GL's unlock
// takes none.
void ZFX_CALL glUnlockArrays(int32_t, int32_t) noexcept {
  if (glUnlockArraysEXT != nullptr) glUnlockArraysEXT();
}

// glFogi is GL 1.1 and always there; the values come from NV_fog_distance,
// which the library does not query first.
void ZFX_CALL glRadialFog() noexcept { glFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_RADIAL_NV); }

}  // extern "C"
