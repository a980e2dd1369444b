// ZintuFx: the extension loader and queries, the forwarding wrappers and the
// utilities.
#include "ops/family.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {
namespace {

// GL_ARRAY_BUFFER stands twice and so comes up in two of five draws. The last two entries are no
// buffer targets.
const uint32_t kTargets[] = {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, 0, 0x1234};
// The range includes both ends, so its upper bound must follow the length of the table.
uint32_t target(Generator &g) { return kTargets[g.range(0, 4)]; }
// Four times in five a name GL has handed out, if there is one; otherwise 0 to 40, which can hit
// zero or a name that was not generated.
uint32_t buffer_name(Generator &g) {
  // The emptiness test must come first, or the range below would run from 0 to -1.
  if (!g.m.buffers.empty() && g.chance(0.8))
    return g.m.buffers[static_cast<size_t>(g.range(0, static_cast<int>(g.m.buffers.size()) - 1))];
  return static_cast<uint32_t>(g.range(0, 40));
}

}  // namespace

// Many entries depend on x.m.loader, which glInitExt sets whether it answers 0 or 1. Before that
// the queries must give 0 and several wrappers must have no visible effect.
void add_zintu_ops(OpTable &op) {
  // -- ZintuFx: loader and queries
  op(
      "glInitExt", FN(glInitExt), "", Outside, 1, NOGEN, RUN {
        const int v = fx::glInitExt();
        x.expect(v == 0 || v == 1, "truth", "gave %d", v);
        x.m.loader = true;
      });
  // One support query, so that all of them can share a single run body.
  struct Query {
    const char *name;
    void **fn;
    // The address of the function pointer, not its value. The pointer is read at the moment of the
    // call, so the table stays right if it is assigned later.
    int32_t (**call)();
  };
  // Static, so the run body can reach the table without capturing it.
  static const Query queries[] = {
      {"vv", FN(vv), &fx::vv},
      {"glSupportsS3TC", FN(glSupportsS3TC), &fx::glSupportsS3TC},
      {"glSupportsNiceMip", FN(glSupportsNiceMip), &fx::glSupportsNiceMip},
      {"glSupportsMultiTexture", FN(glSupportsMultiTexture), &fx::glSupportsMultiTexture},
      {"glSupportsNVPoint", FN(glSupportsNVPoint), &fx::glSupportsNVPoint},
      {"glSupportsNVA", FN(glSupportsNVA), &fx::glSupportsNVA},
      {"glSupportsVBO", FN(glSupportsVBO), &fx::glSupportsVBO},
      {"glVertexObjectSupport", FN(glVertexObjectSupport), &fx::glVertexObjectSupport},
      {"glSupportsVertexBlend", FN(glSupportsVertexBlend), &fx::glSupportsVertexBlend},
  };
  // Registers one entry per query. The run body does not use q; it finds its row by comparing
  // names with x.op->name, which means the names in the table must be unique.
  for (const Query &q : queries) {
    op(
        q.name, q.fn, "", Anywhere, 1, NOGEN, RUN {
          for (const Query &qq : queries)
            if (std::strcmp(qq.name, x.op->name) == 0) {
              const int v = (*qq.call)();
              x.expect(v == 0 || v == 1, "truth", "gave %d", v);
              if (!x.m.loader) x.expect(v == 0, "before the loader", "gave %d before glInitExt", v);
            }
        });
  }
  op(
      "glComp1", FN(glComp1), "", Anywhere, 1, NOGEN,
      RUN { x.expect(fx::glComp1() == 0, "constant", "did not return 0"); });

  // -- ZintuFx: forwarding wrappers
  auto gen_unit_enum = [](Generator &g, Call &c) -> bool {
    // Units 0 to 7 as GL enums in most calls, otherwise any bit pattern.
    c.a[0].u = g.chance(0.85) ? GL_TEXTURE0 + static_cast<uint32_t>(g.range(0, 7)) : static_cast<uint32_t>(g.i());
    return true;
  };
  op(
      "glActiveTexUnit", FN(glActiveTexUnit), "u", Outside, 2, gen_unit_enum, RUN { fx::glActiveTexUnit(r[0].u); });
  op(
      "glClientActiveTexUnit", FN(glClientActiveTexUnit), "u", Outside, 2, gen_unit_enum,
      RUN { fx::glClientActiveTexUnit(r[0].u); });
  op(
      "glBindBufferObj", FN(glBindBufferObj), "uu", Outside, 2,
      GEN {
        c.a[0].u = target(g);
        c.a[1].u = buffer_name(g);
        return true;
      },
      RUN { fx::glBindBufferObj(r[0].u, r[1].u); });
  // The value starts at -7 as a marker. Before glInitExt the wrapper must leave it alone;
  // afterwards the content is not judged, since a bad target or name may also leave it unwritten.
  op(
      "glGetBufferParObj", FN(glGetBufferParObj), "uu", Outside, 1,
      GEN {
        static const uint32_t names[] = {GL_BUFFER_SIZE, GL_BUFFER_USAGE, GL_BUFFER_ACCESS, GL_BUFFER_MAPPED, 0x1234};
        c.a[0].u = target(g);
        c.a[1].u = names[g.range(0, 4)];
        return true;
      },
      RUN {
        int32_t *value = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
        *value = -7;
        fx::glGetBufferParObj(r[0].u, r[1].u, reinterpret_cast<intptr_t>(value));
        if (!x.m.loader) x.expect(*value == -7, "no loader", "wrote a value before glInitExt");
        std::free(value);
      });
  // Whether data is passed is decided first because the size depends on it. With data the size is
  // at most 4096, or negative, so pools().bytes must hold at least 4096 bytes. Without data
  // nothing is read from the harness, and sizes up to 1 << 20 are tried.
  op(
      "glBufferDataObj", FN(glBufferDataObj), "uibu", Outside, 2,
      GEN {
        static const uint32_t usages[] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, 0x1234};
        c.a[0].u = target(g);
        c.a[2].i = g.chance(0.8) ? 1 : 0;  // data: the harness's bytes, or none
        c.a[1].i = g.chance(0.85) ? g.range(0, 4096) : c.a[2].i ? -g.range(1, 9) : g.range(-9, 1 << 20);
        c.a[3].u = usages[g.range(0, 3)];
        return true;
      },
      RUN {
        fx::glBufferDataObj(r[0].u, r[1].i, r[2].i ? reinterpret_cast<intptr_t>(pools().bytes.data()) : 0, r[3].u);
      });
  // The offset may be any int, but the size is at most 4096 because that many bytes are read from
  // pools().bytes. Negative sizes are passed on as they are.
  op(
      "glBufferSubDataObj", FN(glBufferSubDataObj), "uiib", Outside, 2,
      GEN {
        c.a[0].u = target(g);
        c.a[1].i = g.chance(0.85) ? g.range(0, 4096) : g.i();
        c.a[2].i = g.chance(0.9) ? g.range(0, 4096) : -g.range(1, 9);
        c.a[3].i = 1;
        return true;
      },
      RUN { fx::glBufferSubDataObj(r[0].u, r[1].i, r[2].i, reinterpret_cast<intptr_t>(pools().bytes.data())); });
  // The count given to the library can be zero or negative, while the array has at least one
  // element: -3 still allocates one name. The second argument is not a GL value but the place in
  // the model's list to start from.
  op(
      "glDeleteBuffersObj", FN(glDeleteBuffersObj), "ii", Outside, 1,
      GEN {
        c.a[0].i = g.chance(0.9) ? g.range(0, 4) : -g.range(1, 5);
        c.a[1].i = g.range(0, 3);
        return true;
      },
      RUN {
        const int n = std::max(r[0].i, 1);
        uint32_t *names = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(n)));
        for (int k = 0; k < n; ++k) {
          // Wraps around the list, so a count of 4 from start 2 with three buffers takes 2, 0, 1,
          // 2 and repeats a name. With no buffers the names are 1, 2, 3 and so on. Deleted names
          // stay in the list and can be drawn again.
          const size_t b = x.m.buffers.size();
          names[k] = b ? x.m.buffers[(static_cast<size_t>(r[1].i) + static_cast<size_t>(k)) % b]
                       : static_cast<uint32_t>(k + 1);
        }
        fx::glDeleteBuffersObj(r[0].i, reinterpret_cast<intptr_t>(names));
        std::free(names);
      });
  // The array starts zeroed, so a zero means the library wrote no name there. The loop that
  // collects names runs to the requested count, not to n, and so adds none for a negative one. The
  // model's list stops growing at 64.
  op(
      "glGenBuffersObj", FN(glGenBuffersObj), "i", Outside, 1,
      GEN {
        c.a[0].i = g.chance(0.9) ? g.range(0, 4) : -g.range(1, 5);
        return true;
      },
      RUN {
        const int n = std::max(r[0].i, 1);
        uint32_t *names = static_cast<uint32_t *>(std::calloc(static_cast<size_t>(n), sizeof(uint32_t)));
        fx::glGenBuffersObj(r[0].i, reinterpret_cast<intptr_t>(names));
        if (!x.m.loader) x.expect(names[0] == 0, "no loader", "wrote names before glInitExt");
        for (int k = 0; k < r[0].i; ++k)
          if (names[k] != 0 && x.m.buffers.size() < 64) x.m.buffers.push_back(names[k]);
        std::free(names);
      });
  op(
      "glIsBufferObj", FN(glIsBufferObj), "u", Outside, 1,
      GEN {
        c.a[0].u = buffer_name(g);
        return true;
      },
      RUN {
        const int v = fx::glIsBufferObj(r[0].u);
        x.expect(v == 0 || v == 1, "truth", "gave %d", v);
        if (!x.m.loader) x.expect(v == 0, "no loader", "gave %d before glInitExt", v);
      });
  // After glInitExt either result is accepted, and the mapped memory is not touched.
  op(
      "glMapBufferObj", FN(glMapBufferObj), "uu", Outside, 1,
      GEN {
        static const uint32_t access[] = {GL_READ_ONLY, GL_WRITE_ONLY, GL_READ_WRITE, 0x1234};
        c.a[0].u = target(g);
        c.a[1].u = access[g.range(0, 3)];
        return true;
      },
      RUN {
        const intptr_t p = fx::glMapBufferObj(r[0].u, r[1].u);
        if (!x.m.loader) x.expect(p == 0, "no loader", "mapped something before glInitExt");
      });
  // Only the form of the answer is checked, since whether a buffer is mapped is not tracked.
  op(
      "glUnmapBufferObj", FN(glUnmapBufferObj), "u", Outside, 1,
      GEN {
        c.a[0].u = target(g);
        return true;
      },
      RUN {
        const int v = fx::glUnmapBufferObj(r[0].u);
        x.expect(v == 0 || v == 1, "truth", "gave %d", v);
      });
  op(
      "glLockArrays", FN(glLockArrays), "ii", Outside, 1,
      GEN {
        c.a[0].i = g.chance(0.8) ? g.range(0, 10) : g.i();
        c.a[1].i = g.chance(0.8) ? g.range(0, 100) : g.i();
        return true;
      },
      RUN { fx::glLockArrays(r[0].i, r[1].i); });
  op(
      "glUnlockArrays", FN(glUnlockArrays), "ii", Outside, 1,
      GEN {
        c.a[0].i = g.i();
        c.a[1].i = g.i();
        return true;
      },
      RUN { fx::glUnlockArrays(r[0].i, r[1].i); });
  op(
      "glRadialFog", FN(glRadialFog), "", Outside, 1, NOGEN, RUN { fx::glRadialFog(); });

  // -- ZintuFx: utilities
  op(
      "speed", FN(speed), "", Anywhere, 1, NOGEN,
      RUN { x.expect(fx::speed() == 53, "constant", "did not return 53"); });
  // The input is null, the previous result, the long last string or one of the others. The
  // previous result can be used only after a first shuffle, so the generator declines it until
  // then. The text is copied before the call because that input may be the very buffer the call
  // writes to. Texts of up to 9 bytes may come back shorter; longer ones must keep their length.
  op(
      "ShuffleString", FN(ShuffleString), "s", Anywhere, 2,
      GEN {
        const double p = g.unit();
        const size_t n = pools().strings.size();
        if (p < 0.05) c.a[0].ref = kNull;
        else if (p < 0.15) c.a[0].ref = kPreviousShuffle;
        else if (p < 0.18) c.a[0].ref = kPool | (n - 1);  // the long one
        else c.a[0].ref = kPool | static_cast<uint64_t>(g.range(0, static_cast<int>(n) - 2));
        return c.a[0].ref != kPreviousShuffle || g.m.shuffled;
      },
      RUN {
        const std::string before = r[0].s ? r[0].s : "";
        const char *out = fx::ShuffleString(r[0].s);
        x.expect(out != nullptr, "result", "returned a null string");
        const size_t len = std::strlen(out);
        x.expect(len == before.size() || (len < before.size() && before.size() <= 9), "length",
                 "shuffled %zu bytes into %zu", before.size(), len);
        if (len == before.size()) {
          // Counts each byte up for the input and down for the output. For "aab" against "abb", a
          // ends at 1 and b wraps below zero to a huge value, so both a missing and an extra byte
          // show as nonzero.
          size_t count[256] = {};
          for (unsigned char ch : before) ++count[ch];
          // The cast keeps bytes above 127 from becoming negative indexes.
          for (size_t k = 0; k < len; ++k) --count[static_cast<unsigned char>(out[k])];
          // Starts at 1 because a zero byte ends both strings and cannot occur in them.
          for (size_t k = 1; k < 256; ++k)
            x.expect(count[k] == 0, "permutation", "result is not a permutation of the text");
        }
        x.m.shuffled = true;
        x.m.shuffle_last = out;
      });
  // Counts are mostly 0 to 600, at times 4000 to 9000, and otherwise negative. A missing or
  // non-regular file, or a null buffer with a positive count, must give 0.
  op(
      "streamFile", FN(streamFile), "Fbi", Anywhere, 2,
      GEN {
        c.a[0].ref = g.chance(0.05) ? kNull : g.pool(g.in.files.size());
        const double p = g.unit();
        c.a[1].i = p < 0.06 ? 0 : 1;  // buffer: none, or one of exactly `count` bytes
        c.a[2].i = p < 0.8 ? g.range(0, 600) : p < 0.9 ? g.range(4000, 9000) : -g.range(1, 1 << 30);
        return true;
      },
      RUN {
        const int32_t count = r[2].i;
        const size_t n = count > 0 ? static_cast<size_t>(count) : 16;
        unsigned char *buffer = nullptr;
        if (r[1].i) {
          // A count of zero or less still gets 16 bytes, so there is something to show that the
          // call wrote nothing.
          buffer = static_cast<unsigned char *>(std::malloc(n));
          std::memset(buffer, 0xA5, n);
        }
        const int v = fx::streamFile(r[0].s, reinterpret_cast<intptr_t>(buffer), count);
        x.expect(v == 0 || v == 1, "truth", "gave %d", v);
        const FileInput *f = c.a[0].ref == kNull ? nullptr : &file_of(x, c.a[0]);
        if (f == nullptr || !f->exists) x.expect(v == 0, "missing file", "gave %d for a missing file", v);
        else if (!f->regular) x.expect(v == 0, "not a file", "gave %d for \"%s\", no regular file", v, f->name.c_str());
        if (buffer == nullptr && count > 0) x.expect(v == 0, "null buffer", "gave %d for a null buffer", v);
        size_t expect_read = 0;
        if (v == 1 && f != nullptr && count > 0) expect_read = std::min(n, f->bytes.size());
        if (buffer != nullptr) {
          // With a count of 100 and a file of 40 bytes, a result of 1 means the first 40 bytes
          // match the file and the other 60 still hold 0xA5. After a result of 0 the whole buffer
          // must be unchanged.
          for (size_t k = 0; k < n; ++k) {
            const unsigned char e = k < expect_read ? f->bytes[k] : 0xA5;
            if (buffer[k] != e) {
              // Freed first because the loop must not go on after x.fail: another pass would read
              // the released buffer.
              std::free(buffer);
              x.fail("contents", "byte %zu of the buffer is wrong (file \"%s\", count %d)", k, f ? f->name.c_str() : "",
                     count);
            }
          }
          std::free(buffer);
        }
      });
}

}  // namespace fuzz
