// Exports of particle kinds, valves, emitters, the camera values and the live
// particle list.
#include "frame/frame.h"
#include "particle/particle.h"

using namespace ofx;

extern "C" {

ofx_handle OFX_CALL CreateParticle(ofx_handle texture) noexcept {
  return to_handle(particle::create_kind(from_handle<Texture>(texture)));
}

// spawn copies the kind, so a change made here does not reach particles already spawned from it.
ofx_handle OFX_CALL Particle_SetAlpha(ofx_handle p, float alpha, float fade) noexcept {
  particle::set_alpha(from_handle<Particle>(p), alpha, fade);
  return p;
}

ofx_handle OFX_CALL Particle_SetWeight(ofx_handle p, float weight) noexcept {
  particle::set_weight(from_handle<Particle>(p), weight);
  return p;
}

float OFX_CALL Particle_GetWeight(ofx_handle p) noexcept { return particle::weight(from_handle<Particle>(p)); }

ofx_handle OFX_CALL CreateValve() noexcept { return to_handle(particle::create_valve()); }

ofx_handle OFX_CALL ValveOffset(ofx_handle valve, float x, float y, float z) noexcept {
  particle::set_offset(from_handle<Valve>(valve), x, y, z);
  return valve;
}

int32_t OFX_CALL Valve_spawnType(ofx_handle valve, int32_t type) noexcept {
  from_handle<Valve>(valve)->spawnType = type;
  return type;
}

int32_t OFX_CALL Valve_particleIndex(ofx_handle valve, int32_t index) noexcept {
  from_handle<Valve>(valve)->particleIndex = index;
  return index;
}

ofx_handle OFX_CALL CreateEmitter() noexcept { return to_handle(particle::create_emitter()); }

// The slot comes back as passed, so the result does not tell whether the valve was stored.
int32_t OFX_CALL Emitter_setValve(ofx_handle emitter, ofx_handle valve, int32_t slot) noexcept {
  particle::set_valve(from_handle<Emitter>(emitter), from_handle<Valve>(valve), slot);
  return slot;
}

int32_t OFX_CALL Emitter_setParticle(ofx_handle emitter, ofx_handle p, int32_t slot) noexcept {
  particle::set_particle(from_handle<Emitter>(emitter), from_handle<Particle>(p), slot);
  return slot;
}

// The six floats are accepted and not used.
ofx_handle OFX_CALL Emitter_Spawn(ofx_handle emitter, float, float, float, float, float, float) noexcept {
  return to_handle(particle::spawn_emitter(*from_handle<Emitter>(emitter)));
}

void OFX_CALL Camera_Set(float a, float b, float c, float d, float e, float f) noexcept {
  // The braces build a temporary array of exactly six floats, which set_camera copies before it
  // ends.
  particle::set_camera({a, b, c, d, e, f});
}

// The handle is the pool record's own address, good until an update removes the particle; a later
// spawn may then reuse that record. z is the square's side: x 100 and z 20 start the quad at 90.
ofx_handle OFX_CALL part(ofx_handle kind, float x, float y, float z, float vx, float vy, float vz) noexcept {
  return to_handle(particle::spawn(*from_handle<Particle>(kind), x, y, z, vx, vy, vz));
}

// Position moves before weight is added: from vy 0 and weight 0.01, y first changes on the second
// update.
void OFX_CALL Particle_Update() noexcept { particle::update(); }

void OFX_CALL Render_Particle2D() noexcept { particle::render_2d(); }

}  // extern "C"
