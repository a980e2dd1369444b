// Particle kinds: what part copies into every live particle.
#include "particle/particle.h"

namespace ofx::particle {

// Position and velocity mean nothing in a kind and start at zero.
Particle *create_kind(Texture *texture) {
  Particle *p = make_record<Particle>();
  if (p == nullptr) return nullptr;
  p->texture = texture;
  p->alpha = 1.0;
  p->fade = 0.05;
  p->weight = 0.01;
  return p;
}

void set_alpha(Particle *p, float alpha, float fade) {
  p->alpha = alpha;
  p->fade = fade;
}

void set_weight(Particle *p, float weight) { p->weight = weight; }

float weight(const Particle *p) { return static_cast<float>(p->weight); }

}  // namespace ofx::particle
