// The view frustum and the tests against it.
#include "ops/family.h"

#include <cmath>

namespace fuzz {

// The tests share one flag, x.m.frustum, which GetFrustum sets. Until then the point and cube
// tests have a known answer for finite input.
void add_visibility_ops(OpTable &op) {
  // -- view frustum
  op(
      "GetFrustum", FN(GetFrustum), "", Outside, 2, NOGEN, RUN {
        fx::GetFrustum();
        x.m.frustum = true;
      });
  // Fills four slots for every test, though PointInFrustum reads three. Values lie mostly between
  // -2 and 2; the others are arbitrary floats.
  auto gen4 = [](Generator &g, Call &c) -> bool {
    for (int k = 0; k < 4; ++k) c.a[k].f = g.chance(0.7) ? static_cast<float>(g.unit() * 4 - 2) : g.f();
    return true;
  };
  op(
      "PointInFrustum", FN(PointInFrustum), "fff", Anywhere, 2, gen4, RUN {
        const int v = fx::PointInFrustum(r[0].f, r[1].f, r[2].f);
        x.expect(v == 0 || v == 1, "truth", "gave %d", v);
        // Zero planes give distance 0 for a finite point (an infinite one gives NaN).
        const bool finite = std::isfinite(r[0].f) && std::isfinite(r[1].f) && std::isfinite(r[2].f);
        if (!x.m.frustum && finite) x.expect(v == 0, "before GetFrustum", "gave %d before any GetFrustum", v);
      });
  // Only the 0 or 1 form of the answer is checked, before GetFrustum as well.
  op(
      "SphereInFrustum", FN(SphereInFrustum), "ffff", Anywhere, 2, gen4, RUN {
        const int v = fx::SphereInFrustum(r[0].f, r[1].f, r[2].f, r[3].f);
        x.expect(v == 0 || v == 1, "truth", "gave %d", v);
      });
  // Run for any input without judging the distance it returns.
  op(
      "SphereDistFrustum", FN(SphereDistFrustum), "ffff", Anywhere, 2, gen4,
      RUN { fx::SphereDistFrustum(r[0].f, r[1].f, r[2].f, r[3].f); });
  // The size has to be finite along with the centre, since an infinite one multiplied by a zero
  // plane gives NaN.
  op(
      "CubeInFrustum", FN(CubeInFrustum), "ffff", Anywhere, 2, gen4, RUN {
        const int v = fx::CubeInFrustum(r[0].f, r[1].f, r[2].f, r[3].f);
        x.expect(v == 0 || v == 1, "truth", "gave %d", v);
        const bool finite =
            std::isfinite(r[0].f) && std::isfinite(r[1].f) && std::isfinite(r[2].f) && std::isfinite(r[3].f);
        if (!x.m.frustum && finite) x.expect(v == 0, "before GetFrustum", "gave %d before any GetFrustum", v);
      });
  // Three states, 0 to 2, are allowed; which one applies is not modelled.
  op(
      "SphereFrustumState", FN(SphereFrustumState), "ffff", Anywhere, 2, gen4, RUN {
        const int v = fx::SphereFrustumState(r[0].f, r[1].f, r[2].f, r[3].f);
        x.expect(v >= 0 && v <= 2, "state", "gave %d", v);
      });
  op(
      "CubeFrustumState", FN(CubeFrustumState), "ffff", Anywhere, 2, gen4, RUN {
        const int v = fx::CubeFrustumState(r[0].f, r[1].f, r[2].f, r[3].f);
        x.expect(v >= 0 && v <= 2, "state", "gave %d", v);
      });
}

}  // namespace fuzz
