// Shared by the particle tests: the records as the library lays them out, the
// host's way of keeping handles reachable, and what a draw of the live list
// shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fx.h"
#include "held.h"
#include "recorder.h"

namespace particle_test {

// Records in declaration order; a handle is the record's address.
struct ParticleRecord {
  ofx_handle texture;
  double alpha, fade;
  double vx, vy, vz;
  double x, y, z;
  double weight;
};
struct Vec3 {
  float x, y, z;
};
struct ValveRecord {
  Vec3 offset, second;
  int32_t count;
  Vec3 third, fourth;
  int32_t spawnType, particleIndex;
};
struct EmitterRecord {
  ofx_handle valves[255];
  ofx_handle particles[255];
};

inline const ParticleRecord &particle(ofx_handle h) { return *reinterpret_cast<const ParticleRecord *>(h); }
inline const ValveRecord &valve(ofx_handle h) { return *reinterpret_cast<const ValveRecord *>(h); }
inline const EmitterRecord &emitter(ofx_handle h) { return *reinterpret_cast<const EmitterRecord *>(h); }

using fxtest::held;

// A kind with the given opacity and fade and no texture.
inline ofx_handle kind(float alpha, float fade, float weight = 0.0f, ofx_handle texture = 0) {
  const ofx_handle k = held(fx::CreateParticle(texture));
  fx::Particle_SetAlpha(k, alpha, fade);
  fx::Particle_SetWeight(k, weight);
  return k;
}

// One particle of a Render_Particle2D call: its colour's alpha and the square
// its first and fifth vertices span, in host coordinates.
struct Drawn {
  float alpha;
  float left, top, right, bottom;
};

inline bool starts_with(const std::string &s, const char *head) { return s.rfind(head, 0) == 0; }

// Parses a recorded draw: each glColor4f opens a particle, and its square's
// vertices follow as Render_QuadFast sends them (GL y is the negated host y).
inline std::vector<Drawn> parse_drawn(const rec::Calls &calls) {
  std::vector<Drawn> out;
  int vertex = 0;
  for (const auto &c : calls) {
    float a = 0, b = 0, d = 0, e = 0;
    if (std::sscanf(c.c_str(), "glColor4f(%f, %f, %f, %f)", &a, &b, &d, &e) == 4) {
      out.push_back({a, 0, 0, 0, 0});
      vertex = 0;
    } else if (!out.empty() && std::sscanf(c.c_str(), "glVertex2f(%f, %f)", &a, &b) == 2) {
      if (vertex == 0) out.back().left = a, out.back().top = -b;
      if (vertex == 4) out.back().right = a, out.back().bottom = -b;
      ++vertex;
    }
  }
  return out;
}

// Draws the live list and returns what was drawn, in list order.
inline std::vector<Drawn> drawn() {
  rec::start();
  fx::Render_Particle2D();
  return parse_drawn(rec::take());
}

// The left edges of the drawn squares: with a side of 0 that is each
// particle's x, which the tests use to tell particles apart.
inline std::vector<float> drawn_x() {
  std::vector<float> xs;
  for (const Drawn &d : drawn()) xs.push_back(d.left);
  return xs;
}

}  // namespace particle_test
