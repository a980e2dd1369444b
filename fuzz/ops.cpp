// The operation table: the families in a fixed order (see ops/family.h).
#include "ops.h"

#include "ops/family.h"

namespace fuzz {

const std::vector<Op> &ops() {
  static const std::vector<Op> table = [] {
    std::vector<Op> t;
    OpTable op(t);
    add_draw_ops(op);
    add_texture_ops(op);
    add_particle_ops(op);
    add_mesh_ops(op);
    add_visibility_ops(op);
    add_zintu_ops(op);
    add_host_ops(op);
    return t;
  }();
  return table;
}

}  // namespace fuzz
