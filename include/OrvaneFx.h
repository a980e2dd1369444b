/* clang-format off */
/* OrvaneFx 1.1.0 public header. Generated from the library's export list; do not edit.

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
#ifndef ORVANEFX_H
#define ORVANEFX_H

#include <stdint.h>

/* The release this header belongs to; the library's soname carries the major number. */
#define ORVANEFX_VERSION_MAJOR 1
#define ORVANEFX_VERSION_MINOR 1
#define ORVANEFX_VERSION_PATCH 0

/* 32-bit Windows exports use stdcall and decorated names (_Name@bytes);
   elsewhere the platform's C convention applies. */
#if defined(_WIN32) && !defined(_WIN64)
#  define OFX_CALL __stdcall
#else
#  define OFX_CALL
#endif
#if defined(_WIN32)
#  define OFX_CDECL __cdecl
#  define OFX_API
#else
#  define OFX_CDECL
#  define OFX_API __attribute__((visibility("default")))
#endif
/* Each declaration's note ends with what must hold before the call:
   [C] the host's GL context is current on the calling thread,
   [L] the GL extension loader has been started (glInitExt of ZintuFx),
   [I] Texture_InitSystem has run. */
#ifdef __cplusplus
#  define OFX_NOEXCEPT noexcept
extern "C" {
#else
#  define OFX_NOEXCEPT
#endif

/* A record's address, as the host keeps it: 32 bits in the Windows DLL. */
typedef intptr_t ofx_handle;

/* ---- Render state and 2D/3D primitives ---- */

/* Sets GL's colour: r, g, b on a 0-255 scale, a on 0-1. [C] */
OFX_API void OFX_CALL Render_Color(float r, float g, float b, float a) OFX_NOEXCEPT;

/* Blend presets 0 (off) to 7; other modes do nothing. [C] */
OFX_API void OFX_CALL Render_BlendMode(int32_t mode) OFX_NOEXCEPT;

/* Alpha-test presets 0 (off) to 4; reference clamped to [0, 1]. [C] */
OFX_API void OFX_CALL Render_AlphaTest(int32_t mode, float reference) OFX_NOEXCEPT;

/* Opens a triangle list for the Fast primitives. [C] */
OFX_API void OFX_CALL Render_Begin(void) OFX_NOEXCEPT;

/* Closes the triangle list. [C] */
OFX_API void OFX_CALL Render_End(void) OFX_NOEXCEPT;

/* Sets the GL line width. [C] */
OFX_API void OFX_CALL Render_LineSize(float width) OFX_NOEXCEPT;

/* Draws one 2D line (host y grows downward). [C L] */
OFX_API void OFX_CALL Render_Line(float x1, float y1, float x2, float y2) OFX_NOEXCEPT;

/* Sets the GL point size. [C] */
OFX_API void OFX_CALL Render_PointSize(float size) OFX_NOEXCEPT;

/* Draws one 2D point. [C L] */
OFX_API void OFX_CALL Render_Point(float x, float y) OFX_NOEXCEPT;

/* One triangle inside Render_Begin/Render_End. [C L] */
OFX_API void OFX_CALL Render_TriFast(float x1, float y1, float x2, float y2, float x3, float y3) OFX_NOEXCEPT;

/* Two triangles inside Render_Begin/Render_End; texture upright. [C L] */
OFX_API void OFX_CALL Render_QuadFast(float x, float y, float width, float height) OFX_NOEXCEPT;

/* Draws a quad as its own triangle list; texture upside down. [C L] */
OFX_API void OFX_CALL Render_Quad(float x, float y, float width, float height) OFX_NOEXCEPT;

/* Draws one 3D point, coordinates unchanged. [C] */
OFX_API void OFX_CALL Render3D_Point(float x, float y, float z) OFX_NOEXCEPT;

/* One 3D vertex inside an open primitive. [C] */
OFX_API void OFX_CALL Render3D_PointFast(float x, float y, float z) OFX_NOEXCEPT;

/* Sets the colour (0-1 scale, alpha 1) and remembers it. [C] */
OFX_API void OFX_CALL Color_Rgb(float r, float g, float b) OFX_NOEXCEPT;

/* Re-sends the remembered colour with alpha a. [C] */
OFX_API void OFX_CALL Color_Alpha(float a) OFX_NOEXCEPT;

/* Enables depth writes. [C] */
OFX_API void OFX_CALL glDepthMaskOn(void) OFX_NOEXCEPT;

/* Disables depth writes. [C] */
OFX_API void OFX_CALL glDepthMaskOff(void) OFX_NOEXCEPT;

/* Pushes every GL attribute group. [C] */
OFX_API void OFX_CALL Zintu_PushState(void) OFX_NOEXCEPT;

/* Pops the GL attribute stack. [C] */
OFX_API void OFX_CALL Zintu_PopState(void) OFX_NOEXCEPT;

/* ---- Feedback projection ---- */

/* Enters feedback mode with room for size values; returns GL's render-mode result. [C] */
OFX_API int32_t OFX_CALL tForm_Begin(int32_t size, int32_t unused) OFX_NOEXCEPT;

/* Back to render mode; number of values recorded, negative on overflow. [C] */
OFX_API int32_t OFX_CALL tForm_End(void) OFX_NOEXCEPT;

/* Window x of recorded point index (0.0 outside the buffer). */
OFX_API float OFX_CALL tForm_X(int32_t index) OFX_NOEXCEPT;

/* Window y of recorded point index. */
OFX_API float OFX_CALL tForm_Y(int32_t index) OFX_NOEXCEPT;

/* Window depth of recorded point index. */
OFX_API float OFX_CALL tForm_Z(int32_t index) OFX_NOEXCEPT;

/* Releases the feedback buffer. */
OFX_API void OFX_CALL tForm_Free(void) OFX_NOEXCEPT;

/* 3x3 column-major product into the scratch point; returns vector. [I] */
OFX_API ofx_handle OFX_CALL tForm_PointI(ofx_handle vector, ofx_handle matrix) OFX_NOEXCEPT;

/* Accepts five values and does nothing. */
OFX_API void OFX_CALL tForm_Point(int32_t unused1, int32_t unused2, int32_t unused3, int32_t unused4, int32_t unused5) OFX_NOEXCEPT;

/* ---- Texture records and pixel data ---- */

/* Wraps an existing GL texture name; makes no GL call. */
OFX_API ofx_handle OFX_CALL Texture_Make(int32_t glName, int32_t width, int32_t height) OFX_NOEXCEPT;

/* New empty RGBA texture (cleared), 0 for an invalid size. [C] */
OFX_API ofx_handle OFX_CALL Texture_Create2D(float width, float height) OFX_NOEXCEPT;

/* Loads an image file, black as colour key; 0 on failure. [C I] */
OFX_API ofx_handle OFX_CALL Texture_Load(const char * fileName) OFX_NOEXCEPT;

/* As Texture_Load. [C I] */
OFX_API ofx_handle OFX_CALL Texture_LoadAdv(const char * fileName, int32_t unused) OFX_NOEXCEPT;

/* FreeImage bitmap to a new RGBA buffer turned by 180 degrees, or 0. */
OFX_API intptr_t OFX_CALL Convert_Bitmap(ofx_handle bitmap, uint32_t width, uint32_t height) OFX_NOEXCEPT;

/* Copies a frame-buffer rectangle into the texture (RGB). [C] */
OFX_API void OFX_CALL Texture_Grab(ofx_handle texture, float x, float y) OFX_NOEXCEPT;

/* Re-sends the upload buffer of a created texture. [C] */
OFX_API void OFX_CALL Texture_Upload(ofx_handle texture) OFX_NOEXCEPT;

/* Does nothing. */
OFX_API void OFX_CALL Texture_Download(ofx_handle texture) OFX_NOEXCEPT;

/* Width in pixels. */
OFX_API int32_t OFX_CALL Texture_Width(ofx_handle texture) OFX_NOEXCEPT;

/* Height in pixels. */
OFX_API int32_t OFX_CALL Texture_Height(ofx_handle texture) OFX_NOEXCEPT;

/* Red byte of the client copy, 0 outside it. */
OFX_API int32_t OFX_CALL Texture_PickRed(ofx_handle texture, int32_t x, int32_t y) OFX_NOEXCEPT;

/* Green byte of the client copy, 0 outside it. */
OFX_API int32_t OFX_CALL Texture_PickGreen(ofx_handle texture, int32_t x, int32_t y) OFX_NOEXCEPT;

/* Blue byte of the client copy, 0 outside it. */
OFX_API int32_t OFX_CALL Texture_PickBlue(ofx_handle texture, int32_t x, int32_t y) OFX_NOEXCEPT;

/* Always 1.0. */
OFX_API float OFX_CALL Texture_PickAlpha(ofx_handle texture, int32_t x, int32_t y) OFX_NOEXCEPT;

/* Stores the combine mode 0-6; returns it. */
OFX_API int32_t OFX_CALL Texture_Blend(ofx_handle texture, int32_t mode) OFX_NOEXCEPT;

/* Stores the filter mode 0-2; returns it. */
OFX_API int32_t OFX_CALL Texture_Filter(ofx_handle texture, int32_t mode) OFX_NOEXCEPT;

/* Stores the RGB scale; returns the texture. */
OFX_API ofx_handle OFX_CALL Texture_ColorScale(ofx_handle texture, float scale) OFX_NOEXCEPT;

/* Stores the texture-matrix scale; returns the texture. */
OFX_API ofx_handle OFX_CALL Texture_Scale(ofx_handle texture, float x, float y, float z) OFX_NOEXCEPT;

/* Stores the texture-matrix translation; returns the texture. */
OFX_API ofx_handle OFX_CALL Texture_Position(ofx_handle texture, float x, float y, float z) OFX_NOEXCEPT;

/* Stores the rotation in degrees about X, Y, Z; returns the texture. */
OFX_API ofx_handle OFX_CALL Texture_Rotate(ofx_handle texture, float x, float y, float z) OFX_NOEXCEPT;

/* 1 clamps to edge, anything else repeats; returns the texture. */
OFX_API ofx_handle OFX_CALL Texture_Clamp(ofx_handle texture, int32_t clampS, int32_t clampT) OFX_NOEXCEPT;

/* Stores a coordinate-set number for the host; returns it. */
OFX_API int32_t OFX_CALL Texture_SetCoordSet(ofx_handle texture, int32_t value) OFX_NOEXCEPT;

/* The stored coordinate-set number. */
OFX_API int32_t OFX_CALL Texture_GetCoordSet(ofx_handle texture) OFX_NOEXCEPT;

/* Stores an integer for the host; returns it. */
OFX_API int32_t OFX_CALL Texture_SetName(ofx_handle texture, int32_t value) OFX_NOEXCEPT;

/* The stored integer (0 until set). */
OFX_API int32_t OFX_CALL Texture_GetName(ofx_handle texture) OFX_NOEXCEPT;

/* ---- Texture units, binding stack and environment ---- */

/* Starts FreeImage, empties the binding stack; returns a new scratch point. */
OFX_API ofx_handle OFX_CALL Texture_InitSystem(void) OFX_NOEXCEPT;

/* Binds the texture on unit 0-7 and applies its settings. [C L I] */
OFX_API void OFX_CALL Texture_Activate(ofx_handle texture, int32_t unit) OFX_NOEXCEPT;

/* Unbinds unit 0-7 and disables texturing there. [C L I] */
OFX_API void OFX_CALL Texture_Off(ofx_handle texture, int32_t unit) OFX_NOEXCEPT;

/* Turns off every unit bound at the current level. [C L I] */
OFX_API void OFX_CALL Texture_AllOff(void) OFX_NOEXCEPT;

/* Saves the bindings on the stack; no GL call. */
OFX_API void OFX_CALL Texture_Push(void) OFX_NOEXCEPT;

/* Restores the saved bindings; returns the level now current. [C L I] */
OFX_API int32_t OFX_CALL Texture_Pop(void) OFX_NOEXCEPT;

/* Applies the texture's settings to the selected unit. Exported under its plain name with the C convention. [C] */
OFX_API void OFX_CDECL Texture_Setup(ofx_handle texture) OFX_NOEXCEPT;

/* ---- Particle kinds, valves and emitters ---- */

/* New particle kind: alpha 1, fade 0.05, weight 0.01. */
OFX_API ofx_handle OFX_CALL CreateParticle(ofx_handle texture) OFX_NOEXCEPT;

/* Sets opacity and fade per update; returns the particle. */
OFX_API ofx_handle OFX_CALL Particle_SetAlpha(ofx_handle particle, float alpha, float fade) OFX_NOEXCEPT;

/* Sets the weight added to vy per update; returns the particle. */
OFX_API ofx_handle OFX_CALL Particle_SetWeight(ofx_handle particle, float weight) OFX_NOEXCEPT;

/* The weight. */
OFX_API float OFX_CALL Particle_GetWeight(ofx_handle particle) OFX_NOEXCEPT;

/* New valve with its defaults. */
OFX_API ofx_handle OFX_CALL CreateValve(void) OFX_NOEXCEPT;

/* Sets the offset; returns the valve. */
OFX_API ofx_handle OFX_CALL ValveOffset(ofx_handle valve, float x, float y, float z) OFX_NOEXCEPT;

/* Sets the spawn type; returns it. */
OFX_API int32_t OFX_CALL Valve_spawnType(ofx_handle valve, int32_t type) OFX_NOEXCEPT;

/* Sets the particle index; returns it. */
OFX_API int32_t OFX_CALL Valve_particleIndex(ofx_handle valve, int32_t index) OFX_NOEXCEPT;

/* New emitter with 255 empty valve and particle slots. */
OFX_API ofx_handle OFX_CALL CreateEmitter(void) OFX_NOEXCEPT;

/* Stores a valve in slot 0-254; returns the slot. */
OFX_API int32_t OFX_CALL Emitter_setValve(ofx_handle emitter, ofx_handle valve, int32_t slot) OFX_NOEXCEPT;

/* Stores a particle in slot 0-254; returns the slot. */
OFX_API int32_t OFX_CALL Emitter_setParticle(ofx_handle emitter, ofx_handle particle, int32_t slot) OFX_NOEXCEPT;

/* Copies the emitter's slots into a new emitter. */
OFX_API ofx_handle OFX_CALL Emitter_Spawn(ofx_handle emitter, float unused1, float unused2, float unused3, float unused4, float unused5, float unused6) OFX_NOEXCEPT;

/* Stores six camera values. */
OFX_API void OFX_CALL Camera_Set(float value1, float value2, float value3, float value4, float value5, float value6) OFX_NOEXCEPT;

/* ---- Live particles ---- */

/* Spawns a live particle; 0 when the list is full. */
OFX_API ofx_handle OFX_CALL part(ofx_handle kind, float x, float y, float z, float vx, float vy, float vz) OFX_NOEXCEPT;

/* Advances, fades and removes live particles. */
OFX_API void OFX_CALL Particle_Update(void) OFX_NOEXCEPT;

/* Draws live particles as additive textured squares. [C L I] */
OFX_API void OFX_CALL Render_Particle2D(void) OFX_NOEXCEPT;

/* ---- Entities and surfaces ---- */

/* New empty entity. */
OFX_API ofx_handle OFX_CALL Entity_Make(void) OFX_NOEXCEPT;

/* Stores the position; returns the entity. */
OFX_API ofx_handle OFX_CALL Entity_Position(ofx_handle entity, float x, float y, float z) OFX_NOEXCEPT;

/* Stores the rotation; returns the entity. */
OFX_API ofx_handle OFX_CALL Entity_Rotate(ofx_handle entity, float x, float y, float z) OFX_NOEXCEPT;

/* Does nothing. */
OFX_API void OFX_CALL Entity_Move(ofx_handle entity, float x, float y, float z) OFX_NOEXCEPT;

/* Replaces slot or appends; returns the surface. */
OFX_API ofx_handle OFX_CALL Entity_Surface(ofx_handle entity, ofx_handle surface, int32_t slot) OFX_NOEXCEPT;

/* Surface in slot 0-2554, 0 if empty. */
OFX_API ofx_handle OFX_CALL Entity_GetSurface(ofx_handle entity, int32_t slot) OFX_NOEXCEPT;

/* New surface. */
OFX_API ofx_handle OFX_CALL Surface_Make(void) OFX_NOEXCEPT;

/* Host array of count x 3 floats; returns the surface. */
OFX_API ofx_handle OFX_CALL Surface_SetVerts(ofx_handle surface, intptr_t vertices, int32_t count) OFX_NOEXCEPT;

/* Host array of count x 3 ints; returns the surface. */
OFX_API ofx_handle OFX_CALL Surface_SetTris(ofx_handle surface, intptr_t triangles, int32_t count) OFX_NOEXCEPT;

/* Host array of unit normals; returns the address. */
OFX_API intptr_t OFX_CALL Surface_SetNormals(ofx_handle surface, intptr_t normals) OFX_NOEXCEPT;

/* Host colour array; returns the address. */
OFX_API intptr_t OFX_CALL Surface_SetColors(ofx_handle surface, intptr_t colors) OFX_NOEXCEPT;

/* Host array of 3 floats per vertex for set 0-127; returns the set. */
OFX_API int32_t OFX_CALL Surface_SetCoords(ofx_handle surface, intptr_t coords, int32_t set) OFX_NOEXCEPT;

/* Generates per-vertex tangents (x, y, z, handedness). */
OFX_API void OFX_CALL Surface_GenTangents(ofx_handle surface) OFX_NOEXCEPT;

/* Surface_GenTangents for each surface of the entity. */
OFX_API void OFX_CALL Entity_GenTangents(ofx_handle entity) OFX_NOEXCEPT;

/* Address of the tangent array (4 floats per vertex), 0 before generation; valid until the next generation. */
OFX_API intptr_t OFX_CALL Surface_GetTangents(ofx_handle surface) OFX_NOEXCEPT;

/* ---- View frustum ---- */

/* Takes the six planes from GL's projection and modelview matrices. [C] */
OFX_API void OFX_CALL GetFrustum(void) OFX_NOEXCEPT;

/* 1 inside, 0 outside. */
OFX_API int32_t OFX_CALL PointInFrustum(float x, float y, float z) OFX_NOEXCEPT;

/* 1 inside or intersecting, 0 outside. */
OFX_API int32_t OFX_CALL SphereInFrustum(float x, float y, float z, float radius) OFX_NOEXCEPT;

/* Near-plane distance plus radius, 0.0 outside. */
OFX_API float OFX_CALL SphereDistFrustum(float x, float y, float z, float radius) OFX_NOEXCEPT;

/* 1 inside or intersecting, 0 outside; size is half the edge. */
OFX_API int32_t OFX_CALL CubeInFrustum(float x, float y, float z, float size) OFX_NOEXCEPT;

/* 0 outside, 1 intersecting, 2 inside. */
OFX_API int32_t OFX_CALL SphereFrustumState(float x, float y, float z, float radius) OFX_NOEXCEPT;

/* 0 outside, 1 intersecting, 2 inside. */
OFX_API int32_t OFX_CALL CubeFrustumState(float x, float y, float z, float size) OFX_NOEXCEPT;

#ifdef __cplusplus
}
#endif
#endif
/* clang-format on */
