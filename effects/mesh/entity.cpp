// Entity and surface records: making them and filling their slots.
#include "frame/frame.h"
#include "mesh/mesh.h"

namespace ofx::mesh {

Entity *make_entity() { return make_record<Entity>(); }

Surface *make_surface() { return make_record<Surface>(); }

// A slot at or past the end of the list appends, so the list grows only at
// its end. Replacing keeps the count; filling an emptied slot counts again.
void place_surface(Entity &e, Surface *s, int32_t slot) {
  if (slot < 0 || slot >= kSurfaceSlots) return;
  // A full list has no slot past its end: slot 2554 then names the last entry.
  if (slot > e.surfaceCount - 1) slot = e.surfaceCount;
  if (e.surfaces[slot] == nullptr) ++e.surfaceCount;
  e.surfaces[slot] = s;
}

Surface *surface_in_slot(const Entity &e, int32_t slot) {
  if (slot < 0 || slot >= kSurfaceSlots) return nullptr;
  return e.surfaces[slot];
}

void set_coords(Surface &s, const float *coords, int32_t set) {
  if (set < 0 || set >= kCoordSets) return;
  s.coordSets[set] = coords;
}

}  // namespace ofx::mesh
