// Texture records, image loading and pixel read-back; texture units and the
// binding stack.
#include "ops/family.h"

#include <algorithm>
#include <cmath>

namespace fuzz {
namespace {

// Written as !(v >= 0) so that NaN fails along with the negatives. The upper bound is 2^31, the
// first float an int32_t cannot hold, so a size that passes can be cast to int32_t. Zero passes,
// and so does 0.5, which the cast turns into 0.
bool is_bad_size(float v) { return !(v >= 0.0f) || std::isinf(v) || v >= 2147483648.0f; }

// Whether GL takes a level of this size (its maximum is asked once per process).
bool fits_gl(int32_t w, int32_t h) {
  // The first call does the query, so it needs a current GL context. If GL writes nothing, v stays
  // 0 and the test below treats the limit as unknown.
  static const GLint max = [] {
    GLint v = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    return v;
  }();
  // With an unknown limit every size counts as fitting; otherwise both sides must be within it.
  return max <= 0 || (w <= max && h <= max);
}

// Records the texture a creator returned and checks its size against what was asked.
void texture_made(Executor &x, intptr_t t, int32_t w, int32_t h, bool pixels, bool cleared) {
  // The handle is registered before the size is checked, so the model knows the texture even when
  // the check reports a mismatch.
  x.m.add(x.key, t, HTexture);
  TextureModel tm;
  tm.width = fx::Texture_Width(t);
  tm.height = fx::Texture_Height(t);
  x.expect(tm.width == w && tm.height == h, "size", "texture is %d x %d, expected %d x %d", tm.width, tm.height, w, h);
  tm.pixels = pixels;
  tm.cleared = cleared;
  // The record is keyed by this call's key, the same value later calls carry as their texture ref.
  // It holds the size the library reported, not the one asked for, so later getter and pick checks
  // compare with what the texture really has.
  x.m.textures[x.key] = tm;
}

// Takes a model key, not a library handle. Null and a key without a record both give nullptr, and
// the getters below expect 0 for either.
const TextureModel *texture_of(const Executor &x, uint64_t ref) {
  if (ref == kNull) return nullptr;
  auto it = x.m.textures.find(ref);
  return it == x.m.textures.end() ? nullptr : &it->second;
}

// Shared by the red, green and blue picks. The library gets the coordinates unfiltered, even those
// off the image, since the answer there is fixed at 0. The handle comes from the resolved r, the
// record from the ref in c.
void pick(Executor &x, const Call &c, const Arg *r, int (*fn)(ofx_handle, int32_t, int32_t), const char *channel) {
  const int v = fn(r[0].h, r[1].i, r[2].i);
  const TextureModel *t = texture_of(x, c.a[0].ref);
  const int xx = r[1].i, yy = r[2].i;
  // The null test comes first because the later terms read the record. Coordinates count from 0:
  // on an 8 x 4 image (7, 3) is inside and (8, 3) is outside.
  const bool outside = t == nullptr || !t->pixels || xx < 0 || yy < 0 || xx >= t->width || yy >= t->height;
  // When outside is false, t is not null, so reading t->cleared is fine. Inside an image that was
  // loaded from a file the exact colour is not modelled, and only the range 0-255 is checked.
  if (outside || t->cleared)
    x.expect(v == 0, "pick", "%s pick (%d, %d) gave %d, expected 0 (%s)", channel, xx, yy, v,
             t == nullptr ? "null texture"
             : !t->pixels ? "no client pixels"
             : outside    ? "outside the image"
                          : "cleared");
  else x.expect(v >= 0 && v <= 255, "pick range", "%s pick gave %d, outside 0-255", channel, v);
}

}  // namespace

// In each entry the generator fills c.a with raw values and refs, and the run part gets them
// resolved in r, calls the library and compares the answer with the model in x.m. The string gives
// one letter per argument, such as T for a texture or f for a float, and must agree with the
// fields both parts use. A generator returns false when it has no usable texture for a call that
// needs one.
void add_texture_ops(OpTable &op) {
  // -- texture records and pixel data
  op(
      "Texture_Make", FN(Texture_Make), "iii", Anywhere, 3,
      GEN {
        c.a[0].i = g.chance(0.8) ? g.range(0, 30) : g.i();
        c.a[1].i = g.chance(0.8) ? g.range(1, 64) : g.i();
        c.a[2].i = g.chance(0.8) ? g.range(1, 64) : g.i();
        return true;
      },
      RUN {
        const intptr_t t = fx::Texture_Make(r[0].i, r[1].i, r[2].i);
        x.expect(t != 0, "make", "returned 0");
        texture_made(x, t, r[1].i, r[2].i, false, false);
      },
      HTexture);
  // Sides are cut to whole numbers, so 47.9 by 0.5 should give 47 x 0, and that still has to
  // produce a texture. The area is computed in double to avoid float rounding: 3000 x 3000 is
  // 9000000, above the limit of 4194304, so the height becomes 0.5. The new texture is recorded as
  // having client pixels that are all cleared, which makes every pick from it expect 0.
  op(
      "Texture_Create2D", FN(Texture_Create2D), "ff", Outside, 3,
      GEN {
        for (int k = 0; k < 2; ++k) c.a[k].f = g.chance(0.85) ? static_cast<float>(g.unit() * 48) : g.f();
        // A valid but enormous pair would allocate gigabytes; keep one side small.
        if (!is_bad_size(c.a[0].f) && !is_bad_size(c.a[1].f) && static_cast<double>(c.a[0].f) * c.a[1].f > 1 << 22)
          c.a[1].f = 0.5f;
        return true;
      },
      RUN {
        const intptr_t t = fx::Texture_Create2D(r[0].f, r[1].f);
        // Sizes that are no GL size, and sides beyond GL's maximum, which GL
        // refuses.
        if (is_bad_size(r[0].f) || is_bad_size(r[1].f) ||
            !fits_gl(static_cast<int32_t>(r[0].f), static_cast<int32_t>(r[1].f))) {
          // The bad-size tests stand before fits_gl in the condition, so that its casts run only
          // on values an int32_t can hold.
          x.expect(t == 0, "bad size", "Texture_Create2D(%g, %g) returned a texture, expected 0",
                   static_cast<double>(r[0].f), static_cast<double>(r[1].f));
          // No record is made for a refused size.
          return;
        }
        // Small ones must come; a huge one may meet an allocation failure.
        if (static_cast<double>(r[0].f) * r[1].f < (1 << 24))
          x.expect(t != 0, "create", "Texture_Create2D(%g, %g) returned 0", static_cast<double>(r[0].f),
                   static_cast<double>(r[1].f));
        if (t == 0) return;
        texture_made(x, t, static_cast<int32_t>(r[0].f), static_cast<int32_t>(r[1].f), true, true);
      },
      HTexture);
  // Judges the result of both loaders. A sound file must load exactly when it holds an image that
  // fits GL; a damaged one may go either way.
  auto load = [](Executor &x, const Call &c, const Arg *, intptr_t t) {
    const FileInput &f = file_of(x, c.a[0]);
    // An image wider or taller than GL takes is refused like an unreadable one.
    const bool loadable = f.image && fits_gl(f.width, f.height);
    // No texture means there is nothing to record, so the branch ends here whatever the verdict.
    if (t == 0) {
      x.expect(!loadable || f.damaged, "load", "loading \"%s\" (%d x %d) returned 0", f.name.c_str(), f.width,
               f.height);
      return;
    }
    x.expect(loadable || f.damaged, "load", "loading \"%s\" (%s) returned a texture", f.name.c_str(),
             f.image ? "larger than GL takes" : "no image");
    // The size in the file's description cannot be relied on here, so the library's own answer is
    // passed to texture_made as the expected size, after a check that both sides are positive.
    if (f.damaged) {
      // Whatever size FreeImage made of it; the picks are then checked against that.
      const int32_t w = fx::Texture_Width(t), h = fx::Texture_Height(t);
      x.expect(w > 0 && h > 0, "size", "a damaged file gave a %d x %d texture", w, h);
      texture_made(x, t, w, h, true, false);
      return;
    }
    // Pixels are present but not cleared, which limits later picks to the range check.
    texture_made(x, t, f.width, f.height, true, false);
  };
  // A static function pointer can be used inside the run bodies without being captured, which a
  // local lambda object could not. The conversion works only while load itself captures nothing.
  static void (*loaded)(Executor &, const Call &, const Arg *, intptr_t) = load;
  // Draws up to four times. A file of at most 4096 pixels, such as 64 x 64, is taken at once and a
  // larger one with a chance of 0.15. If all four draws are turned down, the last one stays.
  auto gen_file = [](Generator &g, Call &c) -> bool {
    // Large images cost milliseconds each (mipmaps in software): rarer.
    for (int tries = 0; tries < 4; ++tries) {
      // The ref carries the kPool mark, which has to be masked off before it can serve as an index
      // into the files.
      c.a[0].ref = g.pool(g.in.files.size());
      const FileInput &f = g.in.files[c.a[0].ref & ~kPool];
      if (static_cast<double>(f.width) * f.height <= 4096 || g.chance(0.15)) break;
    }
    // Used by Texture_LoadAdv only; Texture_Load takes a single argument and does not read it.
    c.a[1].i = g.i();
    return true;
  };
  op(
      "Texture_Load", FN(Texture_Load), "F", Outside, 3, gen_file, RUN { loaded(x, c, r, fx::Texture_Load(r[0].s)); },
      HTexture);
  op(
      "Texture_LoadAdv", FN(Texture_LoadAdv), "Fi", Outside, 2, gen_file,
      RUN { loaded(x, c, r, fx::Texture_LoadAdv(r[0].s, r[1].i)); }, HTexture);
  // Only a null bitmap or a zero width or height has a fixed answer, 0. For proper arguments
  // either outcome is accepted, and a buffer that does come back is stored in the model.
  op(
      "Convert_Bitmap", FN(Convert_Bitmap), "Buu", Anywhere, 2,
      GEN {
        c.a[0].ref = g.chance(0.08) ? kNull : g.pool(pools().bitmaps.size());
        c.a[1].u = static_cast<uint32_t>(g.chance(0.1) ? 0 : g.range(1, 12));
        c.a[2].u = static_cast<uint32_t>(g.chance(0.1) ? 0 : g.range(1, 12));
        return true;
      },
      RUN {
        const intptr_t b = fx::Convert_Bitmap(r[0].h, r[1].u, r[2].u);
        if (r[0].h == 0 || r[1].u == 0 || r[2].u == 0)
          x.expect(b == 0, "convert", "returned a buffer for a null bitmap or a zero size");
        if (b != 0) x.m.converted.push_back(b);  // the host's now; kept reachable
      });
  op(
      "Texture_Grab", FN(Texture_Grab), "Tff", Outside, 2,
      GEN {
        c.a[0].ref = g.tex(false);
        c.a[1].f = g.coord();
        c.a[2].f = g.coord();
        return c.a[0].ref != kNull;
      },
      RUN { fx::Texture_Grab(r[0].h, r[1].f, r[2].f); });
  // Needs a real texture, unlike Texture_Download below, which is also tried with null. Neither
  // returns anything to compare.
  op(
      "Texture_Upload", FN(Texture_Upload), "T", Outside, 2,
      GEN {
        c.a[0].ref = g.tex(false);
        return c.a[0].ref != kNull;
      },
      RUN { fx::Texture_Upload(r[0].h); });
  op(
      "Texture_Download", FN(Texture_Download), "T", Anywhere, 1,
      GEN {
        c.a[0].ref = g.tex(true);
        return true;
      },
      RUN { fx::Texture_Download(r[0].h); });
  // A null texture must report 0, so the generator allows it and the expectation falls back to 0
  // when there is no record.
  op(
      "Texture_Width", FN(Texture_Width), "T", Anywhere, 2,
      GEN {
        c.a[0].ref = g.tex(true);
        return true;
      },
      RUN {
        const TextureModel *t = texture_of(x, c.a[0].ref);
        const int v = fx::Texture_Width(r[0].h);
        x.expect(v == (t ? t->width : 0), "getter", "gave %d, expected %d", v, t ? t->width : 0);
      });
  op(
      "Texture_Height", FN(Texture_Height), "T", Anywhere, 2,
      GEN {
        c.a[0].ref = g.tex(true);
        return true;
      },
      RUN {
        const TextureModel *t = texture_of(x, c.a[0].ref);
        const int v = fx::Texture_Height(r[0].h);
        x.expect(v == (t ? t->height : 0), "getter", "gave %d, expected %d", v, t ? t->height : 0);
      });
  auto gen_pick = [](Generator &g, Call &c) -> bool {
    c.a[0].ref = g.tex(true);
    int w = 8, h = 8;
    if (c.a[0].ref != kNull) {
      auto it = g.m.textures.find(c.a[0].ref);
      if (it != g.m.textures.end()) {
        // Clamped to 1-5000: a texture with a zero side still gives index_near a positive size,
        // and a very wide one does not stretch the range.
        w = std::max(1, std::min(it->second.width, 5000));
        h = std::max(1, std::min(it->second.height, 5000));
      }
    }
    c.a[1].i = g.index_near(w);
    c.a[2].i = g.index_near(h);
    return true;
  };
  op(
      "Texture_PickRed", FN(Texture_PickRed), "Tii", Anywhere, 3, gen_pick,
      RUN { pick(x, c, r, fx::Texture_PickRed, "red"); });
  op(
      "Texture_PickGreen", FN(Texture_PickGreen), "Tii", Anywhere, 3, gen_pick,
      RUN { pick(x, c, r, fx::Texture_PickGreen, "green"); });
  op(
      "Texture_PickBlue", FN(Texture_PickBlue), "Tii", Anywhere, 3, gen_pick,
      RUN { pick(x, c, r, fx::Texture_PickBlue, "blue"); });
  // Alpha is a constant 1.0 here, for null textures and for coordinates off the image too, so no
  // record is looked up and the exact float comparison is sound.
  op(
      "Texture_PickAlpha", FN(Texture_PickAlpha), "Tii", Anywhere, 1, gen_pick, RUN {
        const float v = fx::Texture_PickAlpha(r[0].h, r[1].i, r[2].i);
        x.expect(v == 1.0f, "alpha", "gave %g, expected 1.0", static_cast<double>(v));
      });
  // The setter must hand back the mode it was given, whatever its value. The model does not keep
  // it, so no later check depends on it.
  op(
      "Texture_Blend", FN(Texture_Blend), "Ti", Anywhere, 2,
      GEN {
        c.a[0].ref = g.tex(false);
        c.a[1].i = g.mode(7);
        return c.a[0].ref != kNull;
      },
      RUN { x.expect(fx::Texture_Blend(r[0].h, r[1].i) == r[1].i, "result", "did not return the mode"); });
  op(
      "Texture_Filter", FN(Texture_Filter), "Ti", Anywhere, 2,
      GEN {
        c.a[0].ref = g.tex(false);
        c.a[1].i = g.mode(3);
        return c.a[0].ref != kNull;
      },
      RUN { x.expect(fx::Texture_Filter(r[0].h, r[1].i) == r[1].i, "result", "did not return the mode"); });
  // Mostly 1, 2 or 4, from 1 shifted by 0 to 2; the rest are arbitrary floats. The result is the
  // texture handle, not the factor, so even a NaN argument leaves the comparison valid.
  op(
      "Texture_ColorScale", FN(Texture_ColorScale), "Tf", Anywhere, 2,
      GEN {
        c.a[0].ref = g.tex(false);
        c.a[1].f = g.chance(0.7) ? static_cast<float>(1 << g.range(0, 2)) : g.f();
        return c.a[0].ref != kNull;
      },
      RUN { x.expect(fx::Texture_ColorScale(r[0].h, r[1].f) == r[0].h, "result", "did not return the texture"); });
  // Shared by scale, position and rotate. Slot 0 holds the texture, so the loop fills slots 1 to
  // 3, mostly with values between -1 and 3.
  auto gen_tex3 = [](Generator &g, Call &c) -> bool {
    c.a[0].ref = g.tex(false);
    for (int k = 1; k < 4; ++k) c.a[k].f = g.chance(0.6) ? static_cast<float>(g.unit() * 4 - 1) : g.f();
    return c.a[0].ref != kNull;
  };
  op(
      "Texture_Scale", FN(Texture_Scale), "Tfff", Anywhere, 2, gen_tex3, RUN {
        x.expect(fx::Texture_Scale(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the texture");
      });
  op(
      "Texture_Position", FN(Texture_Position), "Tfff", Anywhere, 2, gen_tex3, RUN {
        x.expect(fx::Texture_Position(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result",
                 "did not return the texture");
      });
  op(
      "Texture_Rotate", FN(Texture_Rotate), "Tfff", Anywhere, 2, gen_tex3, RUN {
        x.expect(fx::Texture_Rotate(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the texture");
      });
  op(
      "Texture_Clamp", FN(Texture_Clamp), "Tii", Anywhere, 2,
      GEN {
        c.a[0].ref = g.tex(false);
        c.a[1].i = g.mode(2);
        c.a[2].i = g.mode(2);
        return c.a[0].ref != kNull;
      },
      RUN { x.expect(fx::Texture_Clamp(r[0].h, r[1].i, r[2].i) == r[0].h, "result", "did not return the texture"); });
  // The value is stored in the model after the call, and Texture_GetCoordSet is checked against
  // it. Any change to what the setter accepts has to be made in both places.
  op(
      "Texture_SetCoordSet", FN(Texture_SetCoordSet), "Ti", Anywhere, 1,
      GEN {
        c.a[0].ref = g.tex(false);
        c.a[1].i = g.i();
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Texture_SetCoordSet(r[0].h, r[1].i) == r[1].i, "result", "did not return the value");
        x.m.textures[c.a[0].ref].coord_set = r[1].i;
      });
  op(
      "Texture_GetCoordSet", FN(Texture_GetCoordSet), "T", Anywhere, 1,
      GEN {
        c.a[0].ref = g.tex(true);
        return true;
      },
      RUN {
        const TextureModel *t = texture_of(x, c.a[0].ref);
        const int v = fx::Texture_GetCoordSet(r[0].h);
        x.expect(v == (t ? t->coord_set : 0), "getter", "gave %d, expected %d", v, t ? t->coord_set : 0);
      });
  // Works as a pair with Texture_GetName in the same way: any int is accepted, returned and
  // remembered.
  op(
      "Texture_SetName", FN(Texture_SetName), "Ti", Anywhere, 1,
      GEN {
        c.a[0].ref = g.tex(false);
        c.a[1].i = g.i();
        return c.a[0].ref != kNull;
      },
      RUN {
        x.expect(fx::Texture_SetName(r[0].h, r[1].i) == r[1].i, "result", "did not return the value");
        x.m.textures[c.a[0].ref].name = r[1].i;
      });
  op(
      "Texture_GetName", FN(Texture_GetName), "T", Anywhere, 1,
      GEN {
        c.a[0].ref = g.tex(true);
        return true;
      },
      RUN {
        const TextureModel *t = texture_of(x, c.a[0].ref);
        const int v = fx::Texture_GetName(r[0].h);
        x.expect(v == (t ? t->name : 0), "getter", "gave %d, expected %d", v, t ? t->name : 0);
      });

  // -- texture units and the binding stack
  op(
      "Texture_InitSystem", FN(Texture_InitSystem), "", Anywhere, 1, NOGEN,
      RUN {
        const intptr_t s = fx::Texture_InitSystem();
        x.expect(s != 0, "scratch", "returned no ScratchPoint");
        x.m.add(x.key, s, HScratch);
        x.m.scratch = x.key;
        x.m.init = true;
        x.m.top = 0;
      },
      HScratch);
  // Units 0 to 3 most of the time, otherwise any int, so calls with units that do not exist are
  // made as well. The texture may be null.
  auto gen_unit = [](Generator &g, Call &c) -> bool {
    c.a[0].ref = g.tex(true);
    c.a[1].i = g.chance(0.85) ? g.range(0, 3) : g.i();
    return true;
  };
  op(
      "Texture_Activate", FN(Texture_Activate), "Ti", Outside, 8, gen_unit,
      RUN { fx::Texture_Activate(r[0].h, r[1].i); });
  op(
      "Texture_Off", FN(Texture_Off), "Ti", Outside, 5, gen_unit, RUN { fx::Texture_Off(r[0].h, r[1].i); });
  op(
      "Texture_AllOff", FN(Texture_AllOff), "", Outside, 3, NOGEN, RUN { fx::Texture_AllOff(); });
  // About one call in two thousand gets a repeat count of 2540 to 2600, for a long run of pushes.
  // The model's level stops at kLevels - 1, so pushes on a full stack leave it unchanged.
  op(
      "Texture_Push", FN(Texture_Push), "", Anywhere, 3,
      GEN {
        if (g.chance(0.0005)) c.repeat = static_cast<uint32_t>(g.range(2540, 2600));
        return true;
      },
      RUN {
        fx::Texture_Push();
        if (x.m.top < kLevels - 1) ++x.m.top;
      });
  // The library returns the level after the pop, so the model is lowered before the comparison.
  // From level 3 the answer must be 2; from level 0 it must stay 0. Texture_InitSystem sets the
  // level back to 0.
  op(
      "Texture_Pop", FN(Texture_Pop), "", Outside, 4,
      GEN {
        if (g.chance(0.0005)) c.repeat = static_cast<uint32_t>(g.range(2, 2600));
        return true;
      },
      RUN {
        const int v = fx::Texture_Pop();
        if (x.m.top > 0) --x.m.top;
        x.expect(v == x.m.top, "level", "returned level %d, expected %d", v, x.m.top);
      });
  op(
      "Texture_Setup", FN(Texture_Setup), "T", Outside, 3,
      GEN {
        c.a[0].ref = g.tex(true);
        return true;
      },
      RUN { fx::Texture_Setup(r[0].h); });
}

}  // namespace fuzz
