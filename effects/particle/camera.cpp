// The host's six camera values. Kept for the host's own bookkeeping: nothing
// in the library reads them.
#include "particle/particle.h"

namespace ofx::particle {
namespace {

constinit float CameraState[6] = {};

}  // namespace

void set_camera(const float (&values)[6]) {
  for (int i = 0; i < 6; ++i) CameraState[i] = values[i];
}

}  // namespace ofx::particle
