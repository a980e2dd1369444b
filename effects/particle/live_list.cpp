// The live list: spawning, one update step and removal of faded particles.
//
// Live records come from a fixed pool rather than the general heap. The list
// is walked once per update, and records allocated one by one end up
// scattered over the heap in list order, which makes that walk several times
// slower than over packed records. The pool keeps them in one block; taking and
// returning a record is constant time and a record stays put (its address is
// the host's handle) until the particle is removed.
#include "particle/particle.h"

namespace ofx::particle {

constinit LiveParticleList live = {};

namespace {

struct Pool {
  Particle records[kMaxLive];
  Particle *free[kMaxLive];  // returned records, taken again last in first out
  int32_t free_count;
  int32_t fresh;             // records[fresh..] have never been handed out
};

constinit Pool pool = {};

Particle *take_record() {
  if (pool.free_count > 0) return pool.free[--pool.free_count];
  if (pool.fresh < kMaxLive) return &pool.records[pool.fresh++];
  return nullptr;
}

void return_record(Particle *p) { pool.free[pool.free_count++] = p; }

}  // namespace

Particle *spawn(const Particle &kind, float x, float y, float z, float vx, float vy, float vz) {
  // A full list takes no more particles: the host's limit is 50,000 alive.
  if (live.count >= kMaxLive) return nullptr;
  Particle *p = take_record();
  if (p == nullptr) return nullptr;
  // Opacity, fade, texture and weight from the kind; motion from the
  // arguments, widened.
  *p = Particle{kind.texture, kind.alpha, kind.fade, vx, vy, vz, x, y, z, kind.weight};
  live.entries[live.count++] = p;
  return p;
}

// Far enough ahead to cover a memory fetch with the arithmetic of the
// records in between.
constexpr int32_t kUpdateAhead = 16;

void update() {
  int32_t i = 0;
  while (i < live.count) {
    if (i + kUpdateAhead < live.count) fetch_ahead(live.entries[i + kUpdateAhead]);
    Particle *p = live.entries[i];
    // The position moves with the velocity from before this step.
    p->x += p->vx;
    p->y += p->vy;
    p->z += p->vz;
    p->vy += p->weight;
    p->alpha -= p->fade;
    // Strictly below: an alpha of exactly 0.02 stays, and NaN never leaves.
    if (p->alpha < 0.02) {
      // The last entry fills the gap and is examined next, in this same slot:
      // it has not been advanced yet in this call.
      live.entries[i] = live.entries[--live.count];
      return_record(p);
    } else {
      ++i;
    }
  }
}

}  // namespace ofx::particle
