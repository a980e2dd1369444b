// Particle kinds, valves and emitters; the live particle list.
#include "ops/family.h"

#include <cstring>

namespace fuzz {
namespace {

// Registers the operations on particle kinds, valves, emitters and live particles, and predicts
// how the live list evolves. Kinds and live particles share one map of ParticleModel records, so
// the setters work on both. Spawning copies the source's record and appends its key to the live
// list; each update then subtracts the fade and drops the particles that have become too faint.
// The model's list has to stay in step with the library's, because its length decides whether the
// next spawn must succeed.
ParticleModel *particle_of(Executor &x, uint64_t ref) {
  auto it = x.m.particles.find(ref);
  return it == x.m.particles.end() ? nullptr : &it->second;
}

// Removes in constant time by moving the last live particle into the gap, so order is not kept.
// The position must be below the size of the list.
void live_remove(Model &m, size_t pos) {
  // Saved first, because the next step overwrites this slot.
  const uint64_t key = m.lives[pos];
  m.lives[pos] = m.lives.back();
  // The moved particle must learn its new place. Removing position 0 from A, B, C leaves C, B, and
  // C now records 0.
  m.particles[m.lives[pos]].live_pos = pos;
  m.lives.pop_back();
  // Has to follow the live_pos write: when the last particle is removed, the moved key is this
  // same key, and indexing the map after the erase would create the record again.
  m.particles.erase(key);
  m.kill(key);
}

}  // namespace

// Entries that create something register the handle under the key of the current repetition, so a
// repeated call yields distinct objects. Most others check only that the export returns the
// argument it is expected to echo.
void add_particle_ops(OpTable &op) {
  // -- particle kinds, valves and emitters
  op(
      "CreateParticle", FN(CreateParticle), "T", Anywhere, 2,
      GEN {
        c.a[0].ref = g.tex(true);
        return true;
      },
      RUN {
        const intptr_t p = fx::CreateParticle(r[0].h);
        x.expect(p != 0, "create", "returned 0");
        x.m.add(x.key, p, HParticle);
        x.m.particles[x.key] = ParticleModel{};
      },
      HParticle);
  // Half the fades are 0.05, which takes a particle from alpha 1 below the 0.02 limit on the 20th
  // update. Another 30% lie between 0 and 0.3, 5% are exactly 0 and never fade, and the rest are
  // any float.
  op(
      "Particle_SetAlpha", FN(Particle_SetAlpha), "Pff", Anywhere, 3,
      GEN {
        c.a[0].ref = g.particle();
        c.a[1].f = g.unit_f();
        const double p = g.unit();
        c.a[2].f = p < 0.5 ? 0.05f : p < 0.8 ? static_cast<float>(g.unit() * 0.3) : p < 0.85 ? 0.0f : g.f();
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Particle_SetAlpha(r[0].h, r[1].f, r[2].f) == r[0].h, "result", "did not return the particle");
        ParticleModel *p = particle_of(x, c.a[0].ref);
        p->alpha = r[1].f;
        p->fade = r[2].f;
      });
  // The weight is kept in the model for Particle_GetWeight, and particles spawned from this one
  // later inherit it.
  op(
      "Particle_SetWeight", FN(Particle_SetWeight), "Pf", Anywhere, 2,
      GEN {
        c.a[0].ref = g.particle();
        c.a[1].f = g.chance(0.7) ? static_cast<float>(g.unit() * 0.1) : g.f();
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Particle_SetWeight(r[0].h, r[1].f) == r[0].h, "result", "did not return the particle");
        particle_of(x, c.a[0].ref)->weight = r[1].f;
      });
  // Compared bit for bit after conversion to float, so the sign of zero counts; any two NaNs
  // match.
  op(
      "Particle_GetWeight", FN(Particle_GetWeight), "P", Anywhere, 2,
      GEN {
        c.a[0].ref = g.particle();
        return c.a[0].ref != kNull;
      },
      RUN {
        const float v = fx::Particle_GetWeight(r[0].h);
        const float e = static_cast<float>(particle_of(x, c.a[0].ref)->weight);
        x.expect(std::memcmp(&v, &e, sizeof v) == 0 || (std::isnan(v) && std::isnan(e)), "weight",
                 "gave %g, expected %g", static_cast<double>(v), static_cast<double>(e));
      });
  op(
      "CreateValve", FN(CreateValve), "", Anywhere, 1, NOGEN,
      RUN {
        const intptr_t v = fx::CreateValve();
        x.expect(v != 0, "create", "returned 0");
        x.m.add(x.key, v, HValve);
      },
      HValve);
  op(
      "ValveOffset", FN(ValveOffset), "Vfff", Anywhere, 1,
      GEN {
        c.a[0].ref = g.pick(HValve);
        for (int k = 1; k < 4; ++k) c.a[k].f = g.f();
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::ValveOffset(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the valve");
      });
  // Returns the type it was given, not the valve as ValveOffset does.
  op(
      "Valve_spawnType", FN(Valve_spawnType), "Vi", Anywhere, 1,
      GEN {
        c.a[0].ref = g.pick(HValve);
        c.a[1].i = g.i();
        return c.a[0].ref != kNull;
      },
      RUN { x.expect(fx::Valve_spawnType(r[0].h, r[1].i) == r[1].i, "result", "did not return the type"); });
  op(
      "Valve_particleIndex", FN(Valve_particleIndex), "Vi", Anywhere, 1,
      GEN {
        c.a[0].ref = g.pick(HValve);
        c.a[1].i = g.i();
        return c.a[0].ref != kNull;
      },
      RUN { x.expect(fx::Valve_particleIndex(r[0].h, r[1].i) == r[1].i, "result", "did not return the index"); });
  op(
      "CreateEmitter", FN(CreateEmitter), "", Anywhere, 1, NOGEN,
      RUN {
        const intptr_t e = fx::CreateEmitter();
        x.expect(e != 0, "create", "returned 0");
        x.m.add(x.key, e, HEmitter);
      },
      HEmitter);
  // The slot must come back unchanged even when index_near draws one outside the range.
  op(
      "Emitter_setValve", FN(Emitter_setValve), "EVi", Anywhere, 2,
      GEN {
        c.a[0].ref = g.pick(HEmitter);
        c.a[1].ref = g.pick(HValve);
        c.a[2].i = g.index_near(255);
        return c.a[0].ref != kNull && c.a[1].ref != kNull;
      },
      RUN { x.expect(fx::Emitter_setValve(r[0].h, r[1].h, r[2].i) == r[2].i, "result", "did not return the slot"); });
  // The particle may be a kind or a live one. The model does not record the assignment.
  op(
      "Emitter_setParticle", FN(Emitter_setParticle), "EPi", Anywhere, 2,
      GEN {
        c.a[0].ref = g.pick(HEmitter);
        c.a[1].ref = g.particle();
        c.a[2].i = g.index_near(255);
        return c.a[0].ref != kNull && c.a[1].ref != kNull;
      },
      RUN {
        x.expect(fx::Emitter_setParticle(r[0].h, r[1].h, r[2].i) == r[2].i, "result", "did not return the slot");
      });
  // The result must differ from the source emitter. It joins the model as an emitter of its own,
  // so later calls can configure it or spawn from it.
  op(
      "Emitter_Spawn", FN(Emitter_Spawn), "Effffff", Anywhere, 1,
      GEN {
        c.a[0].ref = g.pick(HEmitter);
        for (int k = 1; k < 7; ++k) c.a[k].f = g.f();
        return c.a[0].ref != kNull;
      },
      RUN {
        const intptr_t e = fx::Emitter_Spawn(r[0].h, r[1].f, r[2].f, r[3].f, r[4].f, r[5].f, r[6].f);
        x.expect(e != 0 && e != r[0].h, "spawn", "returned no new emitter");
        x.m.add(x.key, e, HEmitter);
      },
      HEmitter);
  op(
      "Camera_Set", FN(Camera_Set), "ffffff", Anywhere, 1,
      GEN {
        for (int k = 0; k < 6; ++k) c.a[k].f = g.f();
        return true;
      },
      RUN { fx::Camera_Set(r[0].f, r[1].f, r[2].f, r[3].f, r[4].f, r[5].f); });

  // -- live particles
  op(
      "part", FN(part), "Pffffff", Anywhere, 8,
      GEN {
        c.a[0].ref = g.particle();
        c.a[1].f = g.coord();
        c.a[2].f = g.coord();
        c.a[3].f = g.chance(0.9) ? static_cast<float>(g.unit() * 12) : g.f();
        for (int k = 4; k < 7; ++k) c.a[k].f = g.chance(0.9) ? static_cast<float>(g.unit() * 4 - 2) : g.f();
        if (g.chance(0.0001)) c.repeat = static_cast<uint32_t>(kMaxLive + 2);  // fill the list
        return c.a[0].ref != kNull;
      },
      RUN {
        const ParticleModel from = *particle_of(x, c.a[0].ref);
        const bool full = x.m.lives.size() >= static_cast<size_t>(kMaxLive);
        const intptr_t p = fx::part(r[0].h, r[1].f, r[2].f, r[3].f, r[4].f, r[5].f, r[6].f);
        if (full) {
          // Fullness is decided before the call. A refused spawn must return 0, and returning here
          // keeps it out of the model. In a run of kMaxLive + 2 spawns from an empty list, the
          // last two land here.
          x.expect(p == 0, "full list", "spawned a particle with %d already alive", kMaxLive);
          return;
        }
        x.expect(p != 0, "spawn", "returned 0 with %zu alive", x.m.lives.size());
        x.m.add(x.key, p, HLive);
        ParticleModel pm = from;
        pm.live_pos = x.m.lives.size();
        x.m.particles[x.key] = pm;
        x.m.lives.push_back(x.key);
      },
      HLive);
  // The index advances only when the particle survives. After a removal the former last particle
  // sits at the same index and still needs its fade, so advancing would skip it.
  op(
      "Particle_Update", FN(Particle_Update), "", Anywhere, 6, NOGEN, RUN {
        fx::Particle_Update();
        for (size_t i = 0; i < x.m.lives.size();) {
          // This reference dies with the record when live_remove runs, so it must not be used
          // after that.
          ParticleModel &p = x.m.particles[x.m.lives[i]];
          // A negative fade raises alpha, so such a particle can outlive its neighbours.
          p.alpha -= p.fade;
          // The test follows the subtraction and is strict. A NaN alpha compares false, which
          // leaves the particle alive in the model.
          if (p.alpha < 0.02) live_remove(x.m, i);
          else ++i;
        }
      });
  // Drawing a full list is slow in a software renderer: rarer when it is long.
  op(
      "Render_Particle2D", FN(Render_Particle2D), "", Outside, 1,
      GEN { return g.m.lives.size() < 300 || g.chance(0.02); }, RUN { fx::Render_Particle2D(); });
}

}  // namespace fuzz
