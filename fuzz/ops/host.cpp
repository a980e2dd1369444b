// What a host does between calls: loading the matrices GetFrustum and the
// feedback projection read.
#include "ops/family.h"

#include <cmath>

namespace fuzz {

void add_host_ops(OpTable &op) {
  // -- host actions: the matrices GetFrustum and feedback read
  op(
      "host_matrices", nullptr, "i", Outside, 2,
      GEN {
        c.a[0].i = g.range(0, 4);
        return true;
      },
      RUN {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        switch (r[0].i) {
          case 0: break;
          case 1: glOrtho(0, 256, -256, 0, -1, 1); break;
          case 2: glFrustum(-1, 1, -1, 1, 1, 100); break;
          case 3: {
            const float z[16] = {};
            glLoadMatrixf(z);
            break;
          }
          default: {
            float n[16] = {};
            n[0] = std::nanf("");
            n[5] = 1;
            n[10] = 1;
            n[15] = 1;
            glLoadMatrixf(n);
            break;
          }
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (r[0].i == 2) glTranslatef(0, 0, -5);
      });
}

}  // namespace fuzz
