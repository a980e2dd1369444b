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

// Records start on a cache line, so that each of them spans exactly two
// (a record is 80 bytes) wherever the loader places the library; from an
// address 8 bytes past a line, every fourth one would span three.
struct Pool {
  alignas(64) Particle records[kMaxLive];
  Particle *free[kMaxLive];  // returned records, taken again last in first out
  int32_t free_count;
  int32_t fresh;  // records[fresh..] have never been handed out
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
// records in between, also when other work shares the memory: on a busy
// 15-core EPYC the scattered walk took 1.51x the packed one at 24 entries,
// 1.50x at 32, 1.46x at 48 and 1.44x at 64 (medians of four runs). 64
// records are 8 KB of lines in flight, well inside the first-level cache.
constexpr int32_t kUpdateAhead = 64;

// A record spawned right after its list predecessor usually sits right after
// it in the pool, so its address is known before its entry is read. Walking
// by that address, once the entry has confirmed it, lets the record's loads
// start without waiting for the entry's; the empty asm keeps the compiler
// from merging the two equal pointers back into the loaded one.
inline Particle *as_computed(Particle *p) {
#if defined(__GNUC__)
  asm("" : "+r"(p));
#endif
  return p;
}

void update() {
  Particle **const entries = live.entries;
  int32_t n = live.count;    // nothing else changes the list during the walk
  Particle *next = nullptr;  // where a record adjacent to the last one would be
  int32_t i = 0;
  while (i < n) {
    Particle *p = entries[i];
    // Packed records that survive are the common case: the hints keep their
    // path free of taken branches but the loop's own, which is what a loop
    // over a plain array costs.
    if (p == next) [[likely]] {
      p = as_computed(next);
    } else if (i + kUpdateAhead < n) {
      // Records out of memory order: the hardware cannot guess the next ones,
      // so ask for one further down the list.
      fetch_ahead(entries[i + kUpdateAhead]);
    }
    // The position moves with the velocity from before this step.
    p->x += p->vx;
    p->y += p->vy;
    p->z += p->vz;
    p->vy += p->weight;
    p->alpha -= p->fade;
    // Strictly below: an alpha of exactly 0.02 stays, and NaN never leaves.
    if (p->alpha < 0.02) [[unlikely]] {
      // The last entry fills the gap and is examined next, in this same slot:
      // it has not been advanced yet in this call.
      entries[i] = entries[--n];
      return_record(p);
      next = nullptr;
      continue;
    }
    ++i;
    next = p + 1;
  }
  live.count = n;
}

}  // namespace ofx::particle
