// Valves and emitters: containers the host fills and keeps; the library
// interprets none of their fields and only copies an emitter's slots.
#include "particle/particle.h"

namespace ofx::particle {
namespace {

bool valid_slot(int slot) { return slot >= 0 && slot < kSlots; }

}  // namespace

// particleIndex is left for the host and starts at zero.
Valve *create_valve() {
  Valve *v = make_record<Valve>();
  if (v == nullptr) return nullptr;
  v->count = 10;
  v->third = {1.0f, 1.0f, 1.0f};
  v->spawnType = 1;
  return v;
}

void set_offset(Valve *v, float x, float y, float z) { v->offset = {x, y, z}; }

// Every slot starts empty (0).
Emitter *create_emitter() { return make_record<Emitter>(); }

void set_valve(Emitter *e, Valve *v, int slot) {
  if (valid_slot(slot)) e->valves[slot] = v;
}

void set_particle(Emitter *e, Particle *p, int slot) {
  if (valid_slot(slot)) e->particles[slot] = p;
}

// The handles are copied, not the records they name: both emitters then share
// the same valves and kinds.
Emitter *spawn_emitter(const Emitter &source) {
  Emitter *e = make_record<Emitter>();
  if (e == nullptr) return nullptr;
  *e = source;
  return e;
}

}  // namespace ofx::particle
