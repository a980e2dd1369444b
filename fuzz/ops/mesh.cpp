// Entities and surfaces over harness-owned arrays, and tangent generation.
#include "ops/family.h"

namespace fuzz {
namespace {

// What Surface_GenTangents does with a surface as the model holds it.
enum class Tangents {
  Forbidden,  // it would read beyond an array the host gave: the host must not call it
  Nothing,    // it reads nothing and changes nothing
  Generated,  // it replaces the tangents with one per vertex
};

// Without coordinate set 0 it returns at once; a count without the array its
// pass reads (never set, or set to 0) leaves nothing to read. Otherwise every
// array it reads must be as long as the counts, and every triangle index below
// the vertex count.
Tangents tangents_of(const Model &m, uint64_t key) {
  auto it = m.surfaces.find(key);
  // A surface the model does not know cannot be judged, so generation is refused.
  if (it == m.surfaces.end()) return Tangents::Forbidden;
  const SurfaceModel &s = it->second;
  // Tested before the counts, so a surface without coordinate set 0 is harmless whatever else it
  // holds.
  if (s.coords0 < 0) return Tangents::Nothing;
  // Must precede the lookups below, where tcount serves as an array index.
  if (s.vcount < 0 || s.tcount < 0) return Tangents::Forbidden;
  // The triangle pass needs both indexes and vertices, the vertex pass needs normals. One missing
  // input is enough: five triangles with a null index array give Nothing even when the normals are
  // present.
  if ((s.tcount > 0 && (s.tris < 0 || s.verts < 0)) || (s.vcount > 0 && s.normals < 0)) return Tangents::Nothing;
  const Pools &p = pools();
  // The tests above guarantee that coords0 and, with a positive vertex count, normals are not -1,
  // so both can index the pool here.
  if (s.vcount > 0) {
    if (p.floats[s.normals].n3 < s.vcount || p.floats[s.coords0].n3 < s.vcount) return Tangents::Forbidden;
    // Vertices may still be absent when there are no triangles, hence the separate test for -1.
    if (s.verts >= 0 && p.floats[s.verts].n3 < s.vcount) return Tangents::Forbidden;
  }
  if (s.tcount > 0) {
    // Comes before the prefix_max lookup, which is only meaningful for a count the array really
    // holds.
    if (p.ints[s.tris].ntri < s.tcount) return Tangents::Forbidden;
    // The maximum covers just the triangles in use, so a bad index further along does no harm.
    // With 4 vertices a maximum of 3 passes and 4 is refused.
    if (p.ints[s.tris].prefix_max[s.tcount] >= s.vcount) return Tangents::Forbidden;
  }
  // Two zero counts also end here, giving a generation of zero tangents.
  return Tangents::Generated;
}

// Nothing is allowed as well as Generated, so the early returns of the export get exercised too.
bool may_generate(const Model &m, uint64_t key) { return tangents_of(m, key) != Tangents::Forbidden; }

// Called after the generation the host asked for.
void generated(Model &m, uint64_t key, Tangents what) {
  // After a call that did nothing, the surface keeps the flag and count of its last real
  // generation.
  if (what != Tangents::Generated) return;
  SurfaceModel &s = m.surfaces[key];
  s.generated = true;
  // The count is frozen here because a later Surface_SetVerts changes vcount without regenerating
  // the tangents.
  s.generated_n = s.vcount;
}

// Strips the pool tag, so kPool | 5 gives 5. Null becomes -1, which tangents_of reads as an absent
// array.
int pool_index(const Value &v) { return v.ref == kNull ? -1 : static_cast<int>(v.ref & ~kPool); }

uint64_t floats_or_null(Generator &g) { return g.chance(0.08) ? kNull : g.pool(pools().floats.size()); }

}  // namespace

// Adds the entity and surface operations. The Surface_Set entries record which pool arrays and
// counts a surface holds, tangents_of turns that record into a verdict, and the two GenTangents
// entries use the verdict both to permit the call and to update the model. Surface_GetTangents
// then checks against what was recorded.
void add_mesh_ops(OpTable &op) {
  // -- entities and surfaces
  op(
      "Entity_Make", FN(Entity_Make), "", Anywhere, 1, NOGEN,
      RUN {
        const intptr_t e = fx::Entity_Make();
        x.expect(e != 0, "create", "returned 0");
        x.m.add(x.key, e, HEntity);
        x.m.entities[x.key] = EntityModel{};
      },
      HEntity);
  op(
      "Entity_Position", FN(Entity_Position), "Nfff", Anywhere, 1,
      GEN {
        c.a[0].ref = g.pick(HEntity);
        for (int k = 1; k < 4; ++k) c.a[k].f = g.f();
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Entity_Position(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the entity");
      });
  op(
      "Entity_Rotate", FN(Entity_Rotate), "Nfff", Anywhere, 1,
      GEN {
        c.a[0].ref = g.pick(HEntity);
        for (int k = 1; k < 4; ++k) c.a[k].f = g.f();
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Entity_Rotate(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the entity");
      });
  // A null entity is a valid argument here: one draw in five passes it on purpose, and so does an
  // empty pool of entities. No result is checked.
  op(
      "Entity_Move", FN(Entity_Move), "Nfff", Anywhere, 1,
      GEN {
        c.a[0].ref = g.chance(0.2) ? kNull : g.pick(HEntity);
        for (int k = 1; k < 4; ++k) c.a[k].f = g.f();
        return true;
      },
      RUN { fx::Entity_Move(r[0].h, r[1].f, r[2].f, r[3].f); });
  // The model keeps the surfaces packed: a slot past the end appends. With three surfaces, slot 7
  // becomes slot 3 and is pushed, while slot 1 replaces. A slot outside 0 to kSlots - 1 leaves the
  // list alone, and its result is not checked.
  op(
      "Entity_Surface", FN(Entity_Surface), "NSi", Anywhere, 3,
      GEN {
        c.a[0].ref = g.pick(HEntity);
        c.a[1].ref = g.pick(HSurface);
        int n = 0;
        if (c.a[0].ref != kNull) n = static_cast<int>(g.m.entities.at(c.a[0].ref).surfaces.size());
        c.a[2].i = g.index_near(n + 1);
        if (g.chance(0.001)) {  // fill the entity to its last slot and beyond
          // Asking for the last slot each time appends until the list is full; the repetitions
          // after that replace the last entry, so the list stays within kSlots.
          c.repeat = kSlots + 2;
          c.a[2].i = kSlots - 1;
        }
        return c.a[0].ref != kNull && c.a[1].ref != kNull;
      },
      RUN {
        auto &list = x.m.entities[c.a[0].ref].surfaces;
        const intptr_t v = fx::Entity_Surface(r[0].h, r[1].h, r[2].i);
        int slot = r[2].i;
        if (slot < 0 || slot >= kSlots) return;
        x.expect(v == r[1].h, "result", "did not return the surface");
        if (slot > static_cast<int>(list.size()) - 1) slot = static_cast<int>(list.size());
        if (slot == static_cast<int>(list.size())) list.push_back(c.a[1].ref);
        else list[static_cast<size_t>(slot)] = c.a[1].ref;
      });
  // The draw centres on 0 to n, so it includes the first empty slot, where 0 is expected.
  op(
      "Entity_GetSurface", FN(Entity_GetSurface), "Ni", Anywhere, 3,
      GEN {
        c.a[0].ref = g.pick(HEntity);
        int n = 0;
        if (c.a[0].ref != kNull) n = static_cast<int>(g.m.entities.at(c.a[0].ref).surfaces.size());
        c.a[1].i = g.index_near(n + 1);
        return c.a[0].ref != kNull;
      },
      RUN {
        const auto &list = x.m.entities[c.a[0].ref].surfaces;
        const intptr_t v = fx::Entity_GetSurface(r[0].h, r[1].i);
        const int slot = r[1].i;
        intptr_t e = 0;
        if (slot >= 0 && slot < static_cast<int>(list.size())) e = x.m.handles[list[static_cast<size_t>(slot)]].value;
        x.expect(v == e, "slot", "slot %d gave %s, expected %s", slot, v ? "a surface" : "0",
                 e == 0 ? "0"
                 : v    ? "another surface"
                        : "its surface");
      });
  op(
      "Surface_Make", FN(Surface_Make), "", Anywhere, 1, NOGEN,
      RUN {
        const intptr_t s = fx::Surface_Make();
        x.expect(s != 0, "create", "returned 0");
        x.m.add(x.key, s, HSurface);
        x.m.surfaces[x.key] = SurfaceModel{};
      },
      HSurface);
  // The count never exceeds the chosen array, but later calls can still pair it with shorter
  // normals or coordinates. tangents_of catches that.
  op(
      "Surface_SetVerts", FN(Surface_SetVerts), "SAi", Anywhere, 2,
      GEN {
        c.a[0].ref = g.pick(HSurface);
        c.a[1].ref = floats_or_null(g);
        // A count without its array is one of the bad inputs: nothing reads it.
        const int n = c.a[1].ref == kNull ? 300 : pools().floats[c.a[1].ref & ~kPool].n3;
        c.a[2].i = g.range(0, n);
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Surface_SetVerts(r[0].h, r[1].h, r[2].i) == r[0].h, "result", "did not return the surface");
        SurfaceModel &s = x.m.surfaces[c.a[0].ref];
        s.verts = pool_index(c.a[1]);
        s.vcount = r[2].i;
        s.verts_set = true;
      });
  // Indexes are not compared with the vertex count here, because either may change before
  // generation.
  op(
      "Surface_SetTris", FN(Surface_SetTris), "SIi", Anywhere, 2,
      GEN {
        c.a[0].ref = g.pick(HSurface);
        c.a[1].ref = g.chance(0.08) ? kNull : g.pool(pools().ints.size());
        const int n = c.a[1].ref == kNull ? 100 : pools().ints[c.a[1].ref & ~kPool].ntri;
        c.a[2].i = g.range(0, n);
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Surface_SetTris(r[0].h, r[1].h, r[2].i) == r[0].h, "result", "did not return the surface");
        SurfaceModel &s = x.m.surfaces[c.a[0].ref];
        s.tris = pool_index(c.a[1]);
        s.tcount = r[2].i;
        s.tris_set = true;
      });
  // No length is passed, so the array is measured against the vertex count only when tangents are
  // about to be generated. The result is the array's address, not the surface.
  op(
      "Surface_SetNormals", FN(Surface_SetNormals), "SA", Anywhere, 2,
      GEN {
        c.a[0].ref = g.pick(HSurface);
        c.a[1].ref = floats_or_null(g);
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Surface_SetNormals(r[0].h, r[1].h) == r[1].h, "result", "did not return the address");
        SurfaceModel &s = x.m.surfaces[c.a[0].ref];
        s.normals = pool_index(c.a[1]);
        s.normals_set = true;
      });
  // Colours are not recorded, as tangents_of has no use for them.
  op(
      "Surface_SetColors", FN(Surface_SetColors), "SA", Anywhere, 1,
      GEN {
        c.a[0].ref = g.pick(HSurface);
        c.a[1].ref = floats_or_null(g);
        return c.a[0].ref != kNull;
      },
      RUN { x.expect(fx::Surface_SetColors(r[0].h, r[1].h) == r[1].h, "result", "did not return the address"); });
  // Set 0 gets 60% of the draws, sets 1 to 127 get 28%, and any integer the remaining 12%. Only
  // set 0 enters the model, being the one tangent generation depends on.
  op(
      "Surface_SetCoords", FN(Surface_SetCoords), "SAi", Anywhere, 3,
      GEN {
        c.a[0].ref = g.pick(HSurface);
        c.a[1].ref = floats_or_null(g);
        c.a[2].i = g.chance(0.6) ? 0 : g.chance(0.7) ? g.range(1, 127) : g.i();
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Surface_SetCoords(r[0].h, r[1].h, r[2].i) == r[2].i, "result", "did not return the set");
        if (r[2].i == 0) x.m.surfaces[c.a[0].ref].coords0 = pool_index(c.a[1]);
      });
  // GEN picks a surface without judging it; the last argument is what keeps a forbidden one from
  // being called. HCount is spelled out only to reach that parameter.
  op(
      "Surface_GenTangents", FN(Surface_GenTangents), "S", Anywhere, 3,
      GEN {
        c.a[0].ref = g.pick(HSurface);
        return c.a[0].ref != kNull;
      },
      RUN {
        const Tangents what = tangents_of(x.m, c.a[0].ref);
        fx::Surface_GenTangents(r[0].h);
        generated(x.m, c.a[0].ref, what);
      },
      HCount, [](const Model &m, const Call &c) { return may_generate(m, c.a[0].ref); });
  // Verdicts for the whole list are taken before the call, then applied by position.
  op(
      "Entity_GenTangents", FN(Entity_GenTangents), "N", Anywhere, 2,
      GEN {
        c.a[0].ref = g.pick(HEntity);
        return c.a[0].ref != kNull;
      },
      RUN {
        const std::vector<uint64_t> &list = x.m.entities[c.a[0].ref].surfaces;
        std::vector<Tangents> what;
        for (uint64_t s : list) what.push_back(tangents_of(x.m, s));
        fx::Entity_GenTangents(r[0].h);
        for (size_t k = 0; k < list.size(); ++k) generated(x.m, list[k], what[k]);
      },
      HCount,
      [](const Model &m, const Call &c) {
        // The model is const here, so the entity is looked up without creating an entry.
        auto it = m.entities.find(c.a[0].ref);
        if (it == m.entities.end()) return false;
        // One forbidden surface rules out the whole entity, since the export works through its
        // surfaces itself.
        for (uint64_t s : it->second.surfaces)
          if (!may_generate(m, s)) return false;
        // An entity without surfaces is allowed.
        return true;
      });
  // Each tangent has four floats and the fourth must be exactly 1 or -1; for tangent 2 that is
  // element 11. The loop uses generated_n rather than the current vertex count.
  op(
      "Surface_GetTangents", FN(Surface_GetTangents), "S", Anywhere, 2,
      GEN {
        c.a[0].ref = g.pick(HSurface);
        return c.a[0].ref != kNull;
      },
      RUN {
        const SurfaceModel &s = x.m.surfaces[c.a[0].ref];
        const intptr_t a = fx::Surface_GetTangents(r[0].h);
        if (!s.generated) {
          // The flag is set only by generated(), so a call that was made but had nothing to do
          // still expects 0 here.
          x.expect(a == 0, "before generation", "gave an array before any generation");
          return;
        }
        if (s.generated_n == 0) return;
        x.expect(a != 0, "after generation", "gave no array after generating %d tangents", s.generated_n);
        const float *t = reinterpret_cast<const float *>(a);
        for (int k = 0; k < s.generated_n; ++k)
          x.expect(t[4 * k + 3] == 1.0f || t[4 * k + 3] == -1.0f, "handedness", "tangent %d has handedness %g", k,
                   static_cast<double>(t[4 * k + 3]));
      });
}

}  // namespace fuzz
