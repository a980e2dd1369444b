// Render state, 2D and 3D primitives, and projection through GL feedback
// mode.
#include "ops/family.h"

#include <cmath>
#include <cstring>

namespace fuzz {

// Registers the operations for render state, 2D and 3D primitives, and projection through GL
// feedback. Each entry pairs a GEN step that draws arguments with a RUN step that issues the
// export and then brings the model up to date. Render_Begin and Render_End move the in_begin flag,
// while tForm_Begin, tForm_End and tForm_Free maintain the model of the feedback buffer. The
// coordinate accessors are judged against that buffer model, so its fields must follow each of
// those calls.
void add_draw_ops(OpTable &op) {
  // -- render state and primitives
  op(
      "Render_Color", FN(Render_Color), "ffff", Anywhere, 6,
      GEN {
        for (int k = 0; k < 4; ++k) c.a[k].f = k < 3 ? g.f() * 1 : g.unit_f();
        return true;
      },
      RUN { fx::Render_Color(r[0].f, r[1].f, r[2].f, r[3].f); });
  op(
      "Render_BlendMode", FN(Render_BlendMode), "i", Outside, 4,
      GEN {
        c.a[0].i = g.mode(8);
        return true;
      },
      RUN { fx::Render_BlendMode(r[0].i); });
  op(
      "Render_AlphaTest", FN(Render_AlphaTest), "if", Outside, 4,
      GEN {
        c.a[0].i = g.mode(5);
        c.a[1].f = g.unit_f();
        return true;
      },
      RUN { fx::Render_AlphaTest(r[0].i, r[1].f); });
  // The flag is set once the export has returned. Render_End clears it the same way, so the model
  // agrees with GL between calls.
  op(
      "Render_Begin", FN(Render_Begin), "", Outside, 8, NOGEN, RUN {
        fx::Render_Begin();
        x.m.in_begin = true;
      });
  op(
      "Render_End", FN(Render_End), "", Inside, 6, NOGEN, RUN {
        fx::Render_End();
        x.m.in_begin = false;
      });
  // Four draws in five give a whole size from 1 to 4; the rest take any float, specials included.
  op(
      "Render_LineSize", FN(Render_LineSize), "f", Outside, 3,
      GEN {
        c.a[0].f = g.chance(0.8) ? static_cast<float>(g.range(1, 4)) : g.f();
        return true;
      },
      RUN { fx::Render_LineSize(r[0].f); });
  op(
      "Render_Line", FN(Render_Line), "ffff", Outside, 4,
      GEN {
        for (int k = 0; k < 4; ++k) c.a[k].f = g.coord();
        return true;
      },
      RUN { fx::Render_Line(r[0].f, r[1].f, r[2].f, r[3].f); });
  op(
      "Render_PointSize", FN(Render_PointSize), "f", Outside, 3,
      GEN {
        c.a[0].f = g.chance(0.8) ? static_cast<float>(g.range(1, 4)) : g.f();
        return true;
      },
      RUN { fx::Render_PointSize(r[0].f); });
  op(
      "Render_Point", FN(Render_Point), "ff", Outside, 4,
      GEN {
        c.a[0].f = g.coord();
        c.a[1].f = g.coord();
        return true;
      },
      RUN { fx::Render_Point(r[0].f, r[1].f); });
  op(
      "Render_TriFast", FN(Render_TriFast), "ffffff", Inside, 10,
      GEN {
        for (int k = 0; k < 6; ++k) c.a[k].f = g.coord();
        return true;
      },
      RUN { fx::Render_TriFast(r[0].f, r[1].f, r[2].f, r[3].f, r[4].f, r[5].f); });
  // The last two arguments are a quarter of a drawn coordinate, so a draw of 200 gives 50.
  // Render_Quad draws its arguments the same way.
  op(
      "Render_QuadFast", FN(Render_QuadFast), "ffff", Inside, 10,
      GEN {
        for (int k = 0; k < 4; ++k) c.a[k].f = k < 2 ? g.coord() : g.coord() / 4;
        return true;
      },
      RUN { fx::Render_QuadFast(r[0].f, r[1].f, r[2].f, r[3].f); });
  op(
      "Render_Quad", FN(Render_Quad), "ffff", Outside, 4,
      GEN {
        for (int k = 0; k < 4; ++k) c.a[k].f = k < 2 ? g.coord() : g.coord() / 4;
        return true;
      },
      RUN { fx::Render_Quad(r[0].f, r[1].f, r[2].f, r[3].f); });
  // Seven components in ten fall in -1 to 1, since a unit draw of 0.25 becomes -0.5. The others
  // are arbitrary floats.
  op(
      "Render3D_Point", FN(Render3D_Point), "fff", Outside, 5,
      GEN {
        for (int k = 0; k < 3; ++k) c.a[k].f = g.chance(0.7) ? static_cast<float>(g.unit() * 2 - 1) : g.f();
        return true;
      },
      RUN { fx::Render3D_Point(r[0].f, r[1].f, r[2].f); });
  op(
      "Render3D_PointFast", FN(Render3D_PointFast), "fff", Inside, 10,
      GEN {
        for (int k = 0; k < 3; ++k) c.a[k].f = g.chance(0.7) ? static_cast<float>(g.unit() * 2 - 1) : g.f();
        return true;
      },
      RUN { fx::Render3D_PointFast(r[0].f, r[1].f, r[2].f); });
  op(
      "Color_Rgb", FN(Color_Rgb), "fff", Anywhere, 5,
      GEN {
        for (int k = 0; k < 3; ++k) c.a[k].f = g.unit_f();
        return true;
      },
      RUN { fx::Color_Rgb(r[0].f, r[1].f, r[2].f); });
  op(
      "Color_Alpha", FN(Color_Alpha), "f", Anywhere, 5,
      GEN {
        c.a[0].f = g.unit_f();
        return true;
      },
      RUN { fx::Color_Alpha(r[0].f); });
  op(
      "glDepthMaskOn", FN(glDepthMaskOn), "", Outside, 2, NOGEN, RUN { fx::glDepthMaskOn(); });
  op(
      "glDepthMaskOff", FN(glDepthMaskOff), "", Outside, 2, NOGEN, RUN { fx::glDepthMaskOff(); });
  // Neither this entry nor Zintu_PopState records a depth in the model, so pushes and pops are
  // drawn without being paired.
  op(
      "Zintu_PushState", FN(Zintu_PushState), "", Outside, 2, NOGEN, RUN { fx::Zintu_PushState(); });
  op(
      "Zintu_PopState", FN(Zintu_PopState), "", Outside, 2, NOGEN, RUN { fx::Zintu_PopState(); });

  // -- feedback projection
  op(
      "tForm_Begin", FN(tForm_Begin), "ii", Outside, 3,
      GEN {
        c.a[0].i = g.chance(0.85) ? g.range(1, 64) : g.i();
        if (c.a[0].i > (1 << 20) && g.chance(0.9)) c.a[0].i = g.range(-3, 0);  // huge ones are rare: they are slow
        c.a[1].i = g.i();
        return true;
      },
      RUN {
        const int32_t size = r[0].i;
        // Errors earlier calls left are the host's; this call must add none,
        // whatever the size.
        for (int k = 0; k < 16 && glGetError() != GL_NO_ERROR; ++k) {
        }
        fx::tForm_Begin(size, r[1].i);
        const GLenum error = glGetError();
        x.expect(error == GL_NO_ERROR, "GL error", "tForm_Begin(%d) left GL error 0x%x", size, error);
        x.m.in_feedback = true;
        if (size >= 1 && size <= (1 << 20)) {
          // Capacity counts floats, four per index: size 64 gives 256, and index 63 ends at float
          // 255.
          x.m.fb_capacity = 4 * static_cast<int64_t>(size);
          // From here the accessors may rely on fb_exists as well as on the capacity.
          x.m.fb_known = true;
          x.m.fb_exists = true;
        } else {
          // The widening matters here: a size of 2147483647 gives 8589934588, beyond 32 bits. A
          // size below 1 keeps the earlier capacity.
          if (size >= 1) x.m.fb_capacity = 4 * static_cast<int64_t>(size);
          // With this false the accessor check ignores fb_exists, which may be stale, and goes by
          // the index and the capacity alone.
          x.m.fb_known = false;
        }
      });
  // The render mode is read before the call, because ending feedback can change it. Only a call
  // made in GL_RENDER has a predicted result; a count returned from another mode is not compared.
  op(
      "tForm_End", FN(tForm_End), "", Outside, 3, NOGEN, RUN {
        GLint mode = 0;
        glGetIntegerv(GL_RENDER_MODE, &mode);
        const int v = fx::tForm_End();
        if (mode == GL_RENDER)
          x.expect(v == 0, "end while rendering", "returned %d while GL was rendering, expected 0", v);
        x.m.in_feedback = false;
      });
  // Shared by tForm_X, tForm_Y and tForm_Z. It checks only indexes the model knows to be outside;
  // a value read from inside the buffer passes unexamined.
  auto accessor = [](Executor &x, const Arg *r, float v) {
    // Widened so that 4 * i + 3 cannot overflow for an extreme index.
    const int64_t i = r[0].i;
    // The whole group of four floats must fit, whichever coordinate is read. With a capacity of
    // 256, index 63 ends at 255 and is inside, while 64 ends at 259 and is outside.
    const bool outside = i < 0 || 4 * i + 3 >= x.m.fb_capacity || (x.m.fb_known && !x.m.fb_exists);
    // Negative zero compares equal to 0.0f, so the sign bit is tested separately.
    if (outside)
      x.expect(v == 0.0f && !std::signbit(v), "accessor outside",
               "index %lld gave %g, expected 0.0 (outside the buffer)", static_cast<long long>(i),
               static_cast<double>(v));
  };
  // RUN lambdas capture nothing, as they must convert to plain function pointers. A static pointer
  // can be used inside them without a capture; an ordinary local could not.
  static void (*acc)(Executor &, const Arg *, float) = accessor;
  // The common range of -1 to 70 straddles both ends of the usual buffer sizes, 1 to 64.
  op(
      "tForm_X", FN(tForm_X), "i", Anywhere, 2,
      GEN {
        c.a[0].i = g.chance(0.7) ? g.range(-1, 70) : g.i();
        return true;
      },
      RUN { acc(x, r, fx::tForm_X(r[0].i)); });
  op(
      "tForm_Y", FN(tForm_Y), "i", Anywhere, 2,
      GEN {
        c.a[0].i = g.chance(0.7) ? g.range(-1, 70) : g.i();
        return true;
      },
      RUN { acc(x, r, fx::tForm_Y(r[0].i)); });
  op(
      "tForm_Z", FN(tForm_Z), "i", Anywhere, 2,
      GEN {
        c.a[0].i = g.chance(0.7) ? g.range(-1, 70) : g.i();
        return true;
      },
      RUN { acc(x, r, fx::tForm_Z(r[0].i)); });
  // The capacity is left alone, since a buffer known to be absent already makes each index count
  // as outside.
  op(
      "tForm_Free", FN(tForm_Free), "", Outside, 2, NOGEN, RUN {
        fx::tForm_Free();
        x.m.in_feedback = false;
        x.m.fb_known = true;
        x.m.fb_exists = false;
      });
  // The vector is copied before the call so the expected product uses its original contents. The
  // product is compared only when the model has a ScratchPoint and the vector is not that same
  // record.
  op(
      "tForm_PointI", FN(tForm_PointI), "vm", Anywhere, 3,
      GEN {
        c.a[0].ref = g.vec();
        c.a[1].ref = g.pool(pools().mats.size());
        return true;
      },
      RUN {
        float v[3];
        std::memcpy(v, reinterpret_cast<const float *>(r[0].h), sizeof v);
        const float *mm = reinterpret_cast<const float *>(r[1].h);
        float *scratch = nullptr;
        if (x.m.scratch != kNull) scratch = reinterpret_cast<float *>(x.m.handles[x.m.scratch].value);
        const intptr_t out = fx::tForm_PointI(r[0].h, r[1].h);
        x.expect(out == r[0].h, "result", "returned another handle than the vector");
        if (scratch != nullptr && reinterpret_cast<float *>(r[0].h) != scratch) {
          // Component k takes elements k, 3 + k and 6 + k. With a matrix holding 0 to 8 and the
          // vector (1, 2, 3), component 1 is 1*1 + 4*2 + 7*3 = 30.
          for (int k = 0; k < 3; ++k) {
            // The sum is formed in double, in this order, and rounded to float once. Another
            // grouping or an earlier rounding could change the last bit and fail the exact
            // comparison.
            const float e =
                static_cast<float>((static_cast<double>(mm[k]) * v[0] + static_cast<double>(mm[3 + k]) * v[1]) +
                                   static_cast<double>(mm[6 + k]) * v[2]);
            // Comparing bytes tells 0.0 from -0.0. Two NaNs are accepted whatever their bits.
            x.expect(std::memcmp(&e, &scratch[k], sizeof e) == 0 || (std::isnan(e) && std::isnan(scratch[k])),
                     "product", "component %d of the product is %g, expected %g", k, static_cast<double>(scratch[k]),
                     static_cast<double>(e));
          }
        }
      });
  // Nothing is checked beyond the call returning, and the model is not touched.
  op(
      "tForm_Point", FN(tForm_Point), "iiiii", Anywhere, 1,
      GEN {
        for (int k = 0; k < 5; ++k) c.a[k].i = g.i();
        return true;
      },
      RUN { fx::tForm_Point(r[0].i, r[1].i, r[2].i, r[3].i, r[4].i); });
}

}  // namespace fuzz
