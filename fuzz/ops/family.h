// What the operation families share: the table each family adds its
// operations to, and the shorthands the entries are written in.
//
//   op("Texture_Blend", FN(Texture_Blend), "Ti", Anywhere, 2,
//      GEN { c.a[0].ref = g.tex(false); c.a[1].i = g.mode(7); return c.a[0].ref != kNull; },
//      RUN { x.expect(fx::Texture_Blend(r[0].h, r[1].i) == r[1].i, "result", "did not return the mode"); });
//
// GEN fills a Call's arguments from the Generator `g` (false: nothing fits
// now); RUN issues the call with the resolved arguments `r` and checks it
// against the Executor `x` and its model. The argument letters are listed in
// ops.h.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "fx.h"
#include "ops.h"

namespace fuzz {

// The operations in the order they are added. The order numbers them, and a
// seed draws by number: reordering changes every seed's sequence.
class OpTable {
 public:
  explicit OpTable(std::vector<Op> &ops) : ops_(ops) {}
  void operator()(const char *name, void **fn, const char *sig, Where where, int weight,
                  bool (*gen)(Generator &, Call &), void (*run)(Executor &, const Call &, const Arg *),
                  HandleKind creates = HCount, bool (*allowed)(const Model &, const Call &) = nullptr) {
    ops_.push_back(Op{name, fn, sig, where, weight, gen, run, allowed, creates});
  }

 private:
  std::vector<Op> &ops_;
};

// One function per family, each in its own file under ops/.
void add_draw_ops(OpTable &op);        // render state, primitives, feedback projection
void add_texture_ops(OpTable &op);     // texture records, pixel data, units, binding stack
void add_particle_ops(OpTable &op);    // kinds, valves, emitters, live particles
void add_mesh_ops(OpTable &op);        // entities, surfaces, tangents
void add_visibility_ops(OpTable &op);  // the view frustum
void add_zintu_ops(OpTable &op);       // ZintuFx: loader, queries, wrappers, utilities
void add_host_ops(OpTable &op);        // host actions between calls

// The file a file-name argument names.
inline const FileInput &file_of(const Executor &x, const Value &v) {
  return x.in.files[(v.ref & ~kPool) % x.in.files.size()];
}

#define FN(name) reinterpret_cast<void **>(&fx::name)
#define GEN []([[maybe_unused]] Generator & g, [[maybe_unused]] Call & c) -> bool
#define RUN []([[maybe_unused]] Executor & x, [[maybe_unused]] const Call &c, [[maybe_unused]] const Arg *r)
#define NOGEN [](Generator &, Call &) -> bool { return true; }

}  // namespace fuzz
