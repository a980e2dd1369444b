// The live list: spawning, one update step and removal of faded particles.
//
// Live records come from a fixed pool rather than the general heap, so that
// they sit in one block; taking and returning a record is constant time and a
// record stays put (its address is the host's handle) until the particle is
// removed.
//
// Removals move entries around the list and records are reused in the order
// they were returned, so after a while the list reaches its records at
// addresses in no particular order: a walk in list order stalls on nearly every
// record. The update therefore advances the records in address order, which the
// hardware prefetcher streams, and only then removes the faded ones in list
// order. Each record's step reads and writes that record alone, so the order in
// which records are advanced changes nothing; the removal pass reproduces the
// list that a single walk in list order, moving the last entry into each gap,
// leaves behind.
#include <bit>
#include <cstring>

#include "particle/particle.h"

namespace ofx::particle {

constinit LiveParticleList live = {};

namespace {

constexpr int32_t kWords = (kMaxLive + 63) / 64;  // one bit per pool slot or list entry

// Records start on a cache line, so that each of them spans exactly two
// (a record is 80 bytes) wherever the loader places the library; from an
// address 8 bytes past a line, every fourth one would span three.
struct Pool {
  alignas(64) Particle records[kMaxLive];
  Particle *free[kMaxLive];  // returned records, taken again last in first out
  int32_t free_count;
  int32_t fresh;               // records[fresh..] have never been handed out
  uint64_t live_bits[kWords];  // bit s: records[s] is in the live list
  int32_t index_of[kMaxLive];  // list entry of the record in each live slot
};

constinit Pool pool = {};

// Bit i: list entry i faded out in the update under way; all clear outside one.
constinit uint64_t dead_at[kWords] = {};

constexpr uint64_t bit(int32_t i) { return uint64_t{1} << (i % 64); }

int32_t slot_of(const Particle *p) { return static_cast<int32_t>(p - pool.records); }

Particle *take_record() {
  Particle *p;
  if (pool.free_count > 0) {
    p = pool.free[--pool.free_count];
  } else if (pool.fresh < kMaxLive) {
    p = &pool.records[pool.fresh++];
  } else {
    return nullptr;
  }
  const int32_t s = slot_of(p);
  pool.live_bits[s / 64] |= bit(s);
  return p;
}

void return_record(Particle *p) {
  const int32_t s = slot_of(p);
  pool.live_bits[s / 64] &= ~bit(s);
  pool.free[pool.free_count++] = p;
}

bool dead(int32_t i) { return (dead_at[i / 64] & bit(i)) != 0; }

// One step of one record; true when it faded out. The position moves with
// the velocity from before this step.
inline bool step(Particle &p) {
  p.x += p.vx;
  p.y += p.vy;
  p.z += p.vz;
  p.vy += p.weight;
  p.alpha -= p.fade;
  // Strictly below: an alpha of exactly 0.02 stays, and NaN never leaves.
  return p.alpha < 0.02;
}

void mark(int32_t slot) {
  const int32_t i = pool.index_of[slot];
  dead_at[i / 64] |= bit(i);
}

// Advances every live record once, in address order, and marks the list
// entries of those that faded out. Returns how many did.
int32_t advance_all() {
  int32_t deaths = 0;
  const int32_t words = (pool.fresh + 63) / 64;
  for (int32_t w = 0; w < words; ++w) {
    const uint64_t word = pool.live_bits[w];
    Particle *const base = &pool.records[w * 64];
    if (word == ~uint64_t{0}) {
      // 64 records in the list, the common case in a busy pool, need no bit
      // search: a plain loop over them is as tight as one over an array.
      for (int32_t b = 0; b < 64; ++b) {
        if (step(base[b])) [[unlikely]] {
          mark(w * 64 + b);
          ++deaths;
        }
      }
      continue;
    }
    for (uint64_t bits = word; bits != 0; bits &= bits - 1) {
      const int32_t b = std::countr_zero(bits);
      if (step(base[b])) [[unlikely]] {
        mark(w * 64 + b);
        ++deaths;
      }
    }
  }
  return deaths;
}

// Removes the marked entries from a list of n as a walk from the head would:
// each dead entry d takes the last entry, and a last entry that is dead itself
// goes at once (the walk would move it into d, examine it there and remove
// it). Entries only ever move down from the tail, so the entry at the current
// last index is still the one that was there when the marks were made; the
// records go back to the pool in the walk's order. Returns the new count.
int32_t remove_marked(int32_t n) {
  Particle **const entries = live.entries;
  const int32_t words = (n + 63) / 64;
  for (int32_t w = 0; w < words; ++w) {
    for (uint64_t bits = dead_at[w]; bits != 0; bits &= bits - 1) {
      const int32_t d = w * 64 + std::countr_zero(bits);
      if (d >= n) return n;  // this and every later mark were in the removed tail
      return_record(entries[d]);
      for (;;) {
        if (--n == d) break;  // d was the last entry
        if (dead(n)) {
          return_record(entries[n]);
          continue;
        }
        entries[d] = entries[n];
        pool.index_of[slot_of(entries[d])] = d;
        break;
      }
    }
  }
  return n;
}

}  // namespace

Particle *spawn(const Particle &kind, float x, float y, float z, float vx, float vy, float vz) {
  // A full list takes no more particles: the host's limit is 50,000 alive.
  if (live.count >= kMaxLive) return nullptr;
  Particle *p = take_record();
  if (p == nullptr) return nullptr;
  // Opacity, fade, texture and weight from the kind; motion from the
  // arguments, widened.
  *p = Particle{kind.texture, kind.alpha, kind.fade, vx, vy, vz, x, y, z, kind.weight};
  pool.index_of[slot_of(p)] = live.count;
  live.entries[live.count++] = p;
  return p;
}

void update() {
  if (advance_all() == 0) return;
  const int32_t count = live.count;
  live.count = remove_marked(count);
  std::memset(dead_at, 0, static_cast<size_t>((count + 63) / 64) * sizeof dead_at[0]);
}

}  // namespace ofx::particle
