// Particle kinds, valves, emitters and the live particle list. A kind and a
// live particle are the same record: part copies a kind into a record of the
// live pool, and the Particle_ setters work on either.
#pragma once

#include <cstdint>

#include "frame/frame.h"
#include "frame/vec3.h"

namespace ofx {

struct Texture;

// Opacity, motion and weight are doubles although the host passes floats:
// stored values are widened, and only Particle_GetWeight narrows one back.
struct Particle {
  Texture *texture;  // bound on unit 0 when drawn, null for none
  double alpha;      // opacity, lowered by fade on each update
  double fade;
  double vx, vy, vz;
  double x, y, z;  // centre of the drawn square (x, y) and its side (z)
  double weight;   // added to vy on each update
};

// Spawn settings the host keeps with an emitter; the library reads none of them.
struct Valve {
  Vec3 offset;
  Vec3 second;
  int32_t count;
  Vec3 third;
  Vec3 fourth;
  int32_t spawnType;
  int32_t particleIndex;
};

namespace particle {

constexpr int kSlots = 255;      // valve and particle slots of an emitter
constexpr int kMaxLive = 50000;  // capacity of the live list

}  // namespace particle

struct Emitter {
  Valve *valves[particle::kSlots];
  Particle *particles[particle::kSlots];
};

namespace particle {

// Kinds, valves and emitters; each returns null when allocation fails.
Particle *create_kind(Texture *texture);
void set_alpha(Particle *p, float alpha, float fade);
void set_weight(Particle *p, float weight);
float weight(const Particle *p);

Valve *create_valve();
void set_offset(Valve *v, float x, float y, float z);

Emitter *create_emitter();
void set_valve(Emitter *e, Valve *v, int slot);  // slots outside 0-254 change nothing
void set_particle(Emitter *e, Particle *p, int slot);
Emitter *spawn_emitter(const Emitter &source);

void set_camera(const float (&values)[6]);

// The live list: entries 0 to count - 1 in use, in spawn order except where a
// removal moved the last entry into the gap.
struct LiveParticleList {
  Particle *entries[kMaxLive];
  int32_t count;
};
extern constinit LiveParticleList live;

// A new live particle copied from kind, appended to the list; null when the
// list is full.
Particle *spawn(const Particle &kind, float x, float y, float z, float vx, float vy, float vz);
void update();
void render_2d();

// Removals scramble the list against the order of the records in memory, so
// the draw, which goes in list order, reaches records at addresses in no
// particular order. Asking for a record some entries ahead lets its fetch
// overlap the work on the ones before instead of stalling on it. A record
// spans two cache lines.
inline void fetch_ahead(const Particle *p) {
#if defined(__GNUC__)
  __builtin_prefetch(p, 1);
  __builtin_prefetch(reinterpret_cast<const char *>(p) + sizeof(Particle) - 1, 1);
#else
  (void)p;
#endif
}

}  // namespace particle
}  // namespace ofx
