/* clang-format off */
/* ZintuFx 1.1.0 public header. Generated from the library's export list; do not edit.

   Copyright (c) 2026 the OrvaneFx authors

   This software is provided 'as-is', without any express or implied
   warranty. In no event will the authors be held liable for any damages
   arising from the use of this software.

   Permission is granted to anyone to use this software for any purpose,
   including commercial applications, and to alter it and redistribute it
   freely, subject to the following restrictions:

   1. The origin of this software must not be misrepresented; you must not
      claim that you wrote the original software. If you use this software
      in a product, an acknowledgment in the product documentation would be
      appreciated but is not required.
   2. Altered source versions must be plainly marked as such, and must not be
      misrepresented as being the original software.
   3. This notice may not be removed or altered from any source distribution.
*/
#ifndef ZINTUFX_H
#define ZINTUFX_H

#include <stdint.h>

/* The release this header belongs to; the library's soname carries the major number. */
#define ZINTUFX_VERSION_MAJOR 1
#define ZINTUFX_VERSION_MINOR 1
#define ZINTUFX_VERSION_PATCH 0

/* 32-bit Windows exports use stdcall and decorated names (_Name@bytes);
   elsewhere the platform's C convention applies. */
#if defined(_WIN32) && !defined(_WIN64)
#  define ZFX_CALL __stdcall
#else
#  define ZFX_CALL
#endif
#if defined(_WIN32)
#  define ZFX_CDECL __cdecl
#  define ZFX_API
#else
#  define ZFX_CDECL
#  define ZFX_API __attribute__((visibility("default")))
#endif
/* Each declaration's note ends with what must hold before the call:
   [C] the host's GL context is current on the calling thread,
   [L] the GL extension loader has been started (glInitExt of ZintuFx),
   [I] Texture_InitSystem has run. */
#ifdef __cplusplus
#  define ZFX_NOEXCEPT noexcept
extern "C" {
#else
#  define ZFX_NOEXCEPT
#endif

/* ---- Loader start-up and capability queries (0 until glInitExt has run) ---- */

/* Starts GLEW; 1 if it started and texture compression or depth textures exist. [C] */
ZFX_API int32_t ZFX_CALL glInitExt(void) ZFX_NOEXCEPT;

/* 1 if ARB_depth_texture is offered. */
ZFX_API int32_t ZFX_CALL vv(void) ZFX_NOEXCEPT;

/* 1 if S3_s3tc is offered. */
ZFX_API int32_t ZFX_CALL glSupportsS3TC(void) ZFX_NOEXCEPT;

/* 1 if SGIS_generate_mipmap is offered. */
ZFX_API int32_t ZFX_CALL glSupportsNiceMip(void) ZFX_NOEXCEPT;

/* 1 if ARB_multitexture is offered. */
ZFX_API int32_t ZFX_CALL glSupportsMultiTexture(void) ZFX_NOEXCEPT;

/* 1 if NV_point_sprite is offered. */
ZFX_API int32_t ZFX_CALL glSupportsNVPoint(void) ZFX_NOEXCEPT;

/* 1 if NV_element_array is offered. */
ZFX_API int32_t ZFX_CALL glSupportsNVA(void) ZFX_NOEXCEPT;

/* 1 if ARB_vertex_buffer_object is offered. */
ZFX_API int32_t ZFX_CALL glSupportsVBO(void) ZFX_NOEXCEPT;

/* Second name of glSupportsVBO. */
ZFX_API int32_t ZFX_CALL glVertexObjectSupport(void) ZFX_NOEXCEPT;

/* 1 if ARB_vertex_blend is offered. */
ZFX_API int32_t ZFX_CALL glSupportsVertexBlend(void) ZFX_NOEXCEPT;

/* Always 0. */
ZFX_API int32_t ZFX_CALL glComp1(void) ZFX_NOEXCEPT;

/* ---- GL forwarding wrappers (no call when the loader has not filled the entry point) ---- */

/* glActiveTextureARB(unit); unit is GL_TEXTURE0 + n. [C L] */
ZFX_API void ZFX_CALL glActiveTexUnit(uint32_t unit) ZFX_NOEXCEPT;

/* glClientActiveTextureARB(unit). [C L] */
ZFX_API void ZFX_CALL glClientActiveTexUnit(uint32_t unit) ZFX_NOEXCEPT;

/* glBindBufferARB. [C L] */
ZFX_API void ZFX_CALL glBindBufferObj(uint32_t target, uint32_t buffer) ZFX_NOEXCEPT;

/* glGetBufferParameterivARB. [C L] */
ZFX_API void ZFX_CALL glGetBufferParObj(uint32_t target, uint32_t pname, intptr_t params) ZFX_NOEXCEPT;

/* glBufferDataARB. [C L] */
ZFX_API void ZFX_CALL glBufferDataObj(uint32_t target, int32_t size, intptr_t data, uint32_t usage) ZFX_NOEXCEPT;

/* glBufferSubData (OpenGL 1.5 core). [C L] */
ZFX_API void ZFX_CALL glBufferSubDataObj(uint32_t target, int32_t offset, int32_t size, intptr_t data) ZFX_NOEXCEPT;

/* glDeleteBuffersARB. [C L] */
ZFX_API void ZFX_CALL glDeleteBuffersObj(int32_t count, intptr_t buffers) ZFX_NOEXCEPT;

/* glGenBuffersARB. [C L] */
ZFX_API void ZFX_CALL glGenBuffersObj(int32_t count, intptr_t buffers) ZFX_NOEXCEPT;

/* glIsBufferARB as 0 or 1. [C L] */
ZFX_API int32_t ZFX_CALL glIsBufferObj(uint32_t buffer) ZFX_NOEXCEPT;

/* glMapBufferARB; the mapped address. [C L] */
ZFX_API intptr_t ZFX_CALL glMapBufferObj(uint32_t target, uint32_t access) ZFX_NOEXCEPT;

/* glUnmapBufferARB as 0 or 1. [C L] */
ZFX_API int32_t ZFX_CALL glUnmapBufferObj(uint32_t target) ZFX_NOEXCEPT;

/* glLockArraysEXT. [C L] */
ZFX_API void ZFX_CALL glLockArrays(int32_t first, int32_t count) ZFX_NOEXCEPT;

/* glUnlockArraysEXT; both arguments ignored. [C L] */
ZFX_API void ZFX_CALL glUnlockArrays(int32_t unused1, int32_t unused2) ZFX_NOEXCEPT;

/* Fog by radial eye distance (NV_fog_distance). [C] */
ZFX_API void ZFX_CALL glRadialFog(void) ZFX_NOEXCEPT;

/* ---- Utilities (no GL context needed) ---- */

/* Always 53. */
ZFX_API int32_t ZFX_CALL speed(void) ZFX_NOEXCEPT;

/* Copy with every byte exchanged in turn with byte 3 (strings under 3 bytes unchanged; null as empty); owned by the library until the next call. */
ZFX_API const char * ZFX_CALL ShuffleString(const char * text) ZFX_NOEXCEPT;

/* Copies up to count bytes (none if count < 1) of a regular file into buffer; 1 if it opened, 0 if not, if it is no regular file, or fileName is null or buffer is null with count > 0. */
ZFX_API int32_t ZFX_CALL streamFile(const char * fileName, intptr_t buffer, int32_t count) ZFX_NOEXCEPT;

#ifdef __cplusplus
}
#endif
#endif
/* clang-format on */
