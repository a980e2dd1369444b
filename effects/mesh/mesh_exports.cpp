// Exports of entities, surfaces and tangent generation.
#include "frame/frame.h"
#include "mesh/mesh.h"

using namespace ofx;

namespace {

// Turns the host's handles back into records, then writes their fields directly or forwards to the
// mesh functions. The host makes records, attaches its arrays to surfaces and the surfaces to
// entities, generates tangents and then fetches their address. Setters keep only an array's
// address, so the array must outlive the generation that reads it.
Entity *entity(ofx_handle h) { return from_handle<Entity>(h); }
Surface *surface(ofx_handle h) { return from_handle<Surface>(h); }

}  // namespace

extern "C" {

ofx_handle OFX_CALL Entity_Make() noexcept { return to_handle(mesh::make_entity()); }

ofx_handle OFX_CALL Entity_Position(ofx_handle e, float x, float y, float z) noexcept {
  entity(e)->position = {x, y, z};
  return e;
}

ofx_handle OFX_CALL Entity_Rotate(ofx_handle e, float x, float y, float z) noexcept {
  entity(e)->rotation = {x, y, z};
  return e;
}

void OFX_CALL Entity_Move(ofx_handle, float, float, float) noexcept {}

// Returns the surface even when the slot is out of range and nothing was stored. The slot used can
// differ from the one asked for: with slots 0 and 1 filled, asking for 10 stores in 2.
ofx_handle OFX_CALL Entity_Surface(ofx_handle e, ofx_handle s, int32_t slot) noexcept {
  mesh::place_surface(*entity(e), surface(s), slot);
  return s;
}

// An empty or out-of-range slot gives a 0 handle.
ofx_handle OFX_CALL Entity_GetSurface(ofx_handle e, int32_t slot) noexcept {
  return to_handle(mesh::surface_in_slot(*entity(e), slot));
}

ofx_handle OFX_CALL Surface_Make() noexcept { return to_handle(mesh::make_surface()); }

ofx_handle OFX_CALL Surface_SetVerts(ofx_handle s, intptr_t vertices, int32_t count) noexcept {
  surface(s)->vertices = reinterpret_cast<const float *>(vertices);
  surface(s)->vertexCount = count;
  return s;
}

ofx_handle OFX_CALL Surface_SetTris(ofx_handle s, intptr_t triangles, int32_t count) noexcept {
  surface(s)->triangles = reinterpret_cast<const int32_t *>(triangles);
  surface(s)->triangleCount = count;
  return s;
}

intptr_t OFX_CALL Surface_SetNormals(ofx_handle s, intptr_t normals) noexcept {
  surface(s)->normals = reinterpret_cast<const float *>(normals);
  return normals;
}

intptr_t OFX_CALL Surface_SetColors(ofx_handle s, intptr_t colors) noexcept {
  surface(s)->colors = colors;
  return colors;
}

int32_t OFX_CALL Surface_SetCoords(ofx_handle s, intptr_t coords, int32_t set) noexcept {
  mesh::set_coords(*surface(s), reinterpret_cast<const float *>(coords), set);
  return set;
}

void OFX_CALL Surface_GenTangents(ofx_handle s) noexcept { mesh::gen_tangents(*surface(s)); }

void OFX_CALL Entity_GenTangents(ofx_handle e) noexcept { mesh::gen_tangents(*entity(e)); }

// Gives 0 until a generation has succeeded. Fetch it again after generating with a changed vertex
// count, because the array is then replaced.
intptr_t OFX_CALL Surface_GetTangents(ofx_handle s) noexcept {
  return reinterpret_cast<intptr_t>(surface(s)->tangents);
}

}  // extern "C"
