// Every export of both libraries as the harness calls it. An operation draws
// its arguments (mostly valid, sometimes one of the bad inputs whose handling
// is decided), states what the host must hold before the call, issues the
// call through the host's binding and checks its result against the model.
//
// Argument letters: i int, u unsigned, f float; T texture (or null), P
// particle kind or live particle, V valve, E emitter, N entity, S surface;
// v vector (harness-owned, or a ScratchPoint, valve or entity record), m
// matrix, B bitmap (or null), s string (or null, or the previous
// ShuffleString result), F file name, A float array, I triangle array
// (each harness-owned, or null), b a harness buffer (1) or null (0).
#include "ops.h"

#include <GL/glew.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fx.h"

namespace fuzz {

// ---- model ------------------------------------------------------------------

// Live particles are listed in `lives` (they die); every other record lives
// until the process ends.
void Model::add(uint64_t key, intptr_t value, HKind kind) {
  // Overwrites whatever stood under the key. Live particles are left out of `of` because they also
  // need their place in `lives` recorded in live_pos; the "part" operation does that right after
  // calling this, so a new creator of HLive handles has to do the same.
  handles[key] = Handle{value, kind, true};
  if (kind != HLive) of[kind].push_back(key);
}

// Removes just the handle, after which resolve refuses a call that still names the key. `of`,
// `lives` and `particles` are not touched: live_remove clears the last two, and a key listed in
// `of` would stay pickable there if it were killed this way.
void Model::kill(uint64_t key) { handles.erase(key); }

namespace {
// Never destroyed: a child's leak check runs after static destructors, and
// the records and bitmaps the pools name must still be reachable then.
Pools &the_pools = *new Pools;
}  // namespace
// Hands out the shared pools read-only. make_pools must have run first, because resolve reduces
// indices modulo the pool sizes and an empty pool would mean a division by zero.
const Pools &pools() { return the_pools; }

// Fills the pools once; a non-empty `vecs` marks them as done, so repeated calls return at once.
// The contents come from constants and a fixed seed, which lets a call name its data by pool index
// alone. Adding, removing or reordering entries changes what the indices in existing calls refer
// to.
void make_pools() {
  Pools &p = the_pools;
  if (!p.vecs.empty()) return;
  const float nan = std::nanf(""), inf = INFINITY;
  // Ordinary, zero, NaN, infinite, huge and fractional vectors. They are read as three consecutive
  // floats through a raw address.
  p.vecs = {{1, 2, 3}, {0, 0, 0}, {nan, 1, 2}, {inf, -inf, 0}, {1e30f, -1e30f, 1e30f}, {-0.5f, 0.25f, 8}};
  // The nine numbers run column by column, as the check in tForm_PointI reads them: component k is
  // m[k]*x + m[3+k]*y + m[6+k]*z. The second matrix turns (1, 2, 3) into (-2, 1, 3). The last one
  // has entries near the float limit, so its products with the 1e30 vector overflow to infinity.
  p.mats = {{1, 0, 0, 0, 1, 0, 0, 0, 1},
            {0, 1, 0, -1, 0, 0, 0, 0, 1},
            {0, 0, 0, 0, 0, 0, 0, 0, 0},
            {nan, 0, 0, 0, nan, 0, 0, 0, nan},
            {1e38f, 1e38f, 1e38f, -1e38f, 2, 3, inf, 0, 1}};
  // Vertex-sized float arrays: positions, normals or coordinates alike.
  std::mt19937 r(12345);
  // Plain arrays hold values from -2 to 2. The engine `r` is shared with the triangle arrays
  // further down, so changing how many numbers are drawn here changes those arrays too.
  std::uniform_real_distribution<float> d(-2, 2);
  // Vertex counts, three floats each: the array for 300 holds 900 floats. Each length appears
  // twice, plain then special, which puts length number j at pool indices 2j and 2j + 1.
  const int lengths[] = {1, 3, 4, 6, 24, 300};
  for (int n : lengths)
    for (int special = 0; special < 2; ++special) {
      FloatArray a;
      // The element count n3 is what surface_ready compares with a surface's vertex count, so it
      // has to stay a third of the size of `v`.
      a.n3 = n;
      a.v.resize(static_cast<size_t>(n) * 3);
      for (auto &x : a.v) x = d(r);
      // The special variant plants a NaN, an infinity and a zero. The size tests matter for the
      // one-vertex array: it has just indices 0 to 2, so it receives the NaN and nothing else.
      if (special) {
        a.v[0] = nan;
        if (a.v.size() > 4) a.v[4] = inf;
        if (a.v.size() > 7) a.v[7] = 0;
        a.tag = "special";
      } else {
        a.tag = "plain";
      }
      // Unit normals where the array serves as normals.
      p.floats.push_back(std::move(a));
    }
  // `max` is the highest vertex index the array contains, so a surface using all its triangles
  // needs at least max + 1 vertices. {8, 5} therefore fits a six-vertex float array and {100, 299}
  // needs the one with 300.
  struct TriSpec {
    int ntri, max;
  };
  const TriSpec tris[] = {{1, 0}, {1, 2}, {2, 3}, {8, 5}, {8, 23}, {100, 23}, {100, 299}};
  for (const TriSpec &t : tris) {
    IntArray a;
    a.ntri = t.ntri;
    a.v.resize(static_cast<size_t>(t.ntri) * 3);
    // The remainder by max + 1 gives indices from 0 to max inclusive. With max = 0 all three
    // corners are vertex 0, a fully degenerate triangle.
    for (size_t k = 0; k < a.v.size(); ++k) a.v[k] = static_cast<int32_t>(r() % static_cast<unsigned>(t.max + 1));
    // Random draws might miss the top index, so the last corner is forced to it. That makes the
    // final prefix maximum exactly `max`.
    a.v[a.v.size() - 1] = t.max;
    // prefix_max[k] is the highest index used by the first k triangles, with -1 for none, which is
    // why it has one entry more than there are triangles. A surface may use just the first part of
    // an array, and this lets surface_ready check such a count with one lookup. For the single
    // triangle of {1, 2} it becomes {-1, 2}.
    a.prefix_max.assign(static_cast<size_t>(t.ntri) + 1, -1);
    for (int k = 0; k < t.ntri; ++k) {
      int mx = a.prefix_max[k];
      for (int j = 0; j < 3; ++j) mx = std::max(mx, a.v[static_cast<size_t>(k) * 3 + j]);
      a.prefix_max[k + 1] = mx;
    }
    p.ints.push_back(std::move(a));
  }
  // FreeImage bitmaps for Convert_Bitmap, of every kind FreeImage has.
  struct BitmapSpec {
    // Width, height and bits per pixel for FreeImage_Allocate. Odd widths at low depths leave
    // unused bits and padding at the end of a row.
    int w, h, bpp;
    const char *tag;
  };
  const BitmapSpec bitmaps[] = {{5, 3, 1, "1bpp"},  {3, 3, 4, "4bpp"},   {4, 2, 8, "8bpp"},
                                {3, 3, 16, "16bpp"}, {2, 2, 24, "24bpp"}, {3, 1, 32, "32bpp"},
                                {1, 1, 8, "8bpp-1x1"}, {64, 1, 24, "24bpp-64x1"}};
  for (const BitmapSpec &b : bitmaps) {
    FIBITMAP *dib = FreeImage_Allocate(b.w, b.h, b.bpp);
    // Skipping a refused allocation before either push keeps `bitmaps` and `bitmap_tags` the same
    // length, so one index serves both.
    if (dib == nullptr) continue;
    // The pitch is the full row in bytes with FreeImage's padding to four bytes, so the fill below
    // reaches the padding as well. The 5-pixel, 1-bit image has one byte of pixels per row but a
    // pitch of 4.
    const unsigned pitch = FreeImage_GetPitch(dib);
    for (int y = 0; y < b.h; ++y) {
      BYTE *line = FreeImage_GetScanLine(dib, y);
      // Varies by column and row and wraps at 256: in row 0, byte 9 is 279, stored as 23.
      for (unsigned k = 0; k < pitch; ++k) line[k] = static_cast<BYTE>(k * 31 + static_cast<unsigned>(y) * 7);
    }
    p.bitmaps.push_back(dib);
    p.bitmap_tags.push_back(b.tag);
  }
  if (FIBITMAP *grey = FreeImage_AllocateT(FIT_UINT16, 2, 2)) {
    p.bitmaps.push_back(grey);
    p.bitmap_tags.push_back("uint16");
  }
  if (FIBITMAP *rgbf = FreeImage_AllocateT(FIT_RGBF, 2, 2)) {
    p.bitmaps.push_back(rgbf);
    p.bitmap_tags.push_back("rgbf");
  }
  // Strings for ShuffleString: short ones around any pivot, long ones, bytes
  // above 127.
  for (int n = 0; n <= 9; ++n) {
    // Builds "", "a", "ab" and so on up to "abcdefghi", so the lengths 0 to 9 are all present.
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('a' + k);
    p.strings.push_back(s);
  }
  p.strings.push_back("\xc3\xa9t\xc3\xa9 \xff\x80");
  p.strings.push_back(std::string(100, 'x') + "end");
  // This long text has to remain the last entry of `strings`. The ShuffleString generator takes
  // index size - 1 for it on purpose and draws from the rest otherwise, so appending another
  // string would make the slow case common.
  std::string big(100000, 'q');
  for (size_t k = 0; k < big.size(); k += 7) big[k] = static_cast<char>('A' + k % 26);
  p.strings.push_back(big);
  // Source data for the buffer uploads. Their generators ask for at most 4096 bytes when data is
  // passed, so 65536 leaves ample room; raising those limits past this size would make GL read
  // beyond the vector.
  p.bytes.resize(65536);
  for (size_t k = 0; k < p.bytes.size(); ++k) p.bytes[k] = static_cast<unsigned char>(k * 13);
}

// ---- generator ----------------------------------------------------------------

namespace {

// Both NaN signs, both infinities and both zeros, values near the float limits, a denormal (1e-40)
// and magnitudes beyond exact integer steps. 16777217 has no float representation and is stored as
// 16777216.
const float kSpecialFloats[] = {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY, 0.0f, -0.0f, 1e30f, -1e30f,
                                FLT_MAX, -FLT_MAX, FLT_MIN, 1e-40f, 1e9f, -1e9f, 16777217.0f, 255, 0.5f, -1};
// Extremes, small negatives and neighbours on both sides of several round numbers, so that
// comparisons off by one and overflowing index arithmetic are reached. i() draws from this list 40
// percent of the time.
const int32_t kSpecialInts[] = {INT_MIN, INT_MIN + 1, -65536, -256, -2, -1, 0, 1, 7, 8, 9, 127, 128, 254, 255, 256,
                                2549, 2550, 2554, 2555, 2556, 50000, 65536, 1 << 24, 1 << 30, INT_MAX - 1, INT_MAX};

}  // namespace

// One draw decides the class: 15 percent special values, the next 20 percent a value in [0, 1),
// and the remaining 65 percent a value from -300 to 300. A draw of 0.2, for instance, lands in the
// second class.
float G::f() {
  const double p = unit();
  if (p < 0.15) return kSpecialFloats[range(0, static_cast<int>(std::size(kSpecialFloats)) - 1)];
  if (p < 0.35) return static_cast<float>(unit());
  return static_cast<float>((unit() - 0.5) * 600);
}

// Mostly -20 to 280, which straddles the left and top edges as well as the inside of a 256-unit
// picture; 8 percent come from f() and can be anything.
float G::coord() {
  if (chance(0.08)) return f();
  return static_cast<float>(unit() * 300 - 20);
}

// For arguments whose normal range is 0 to 1, such as colour channels and alpha, with one in ten
// taken from f().
float G::unit_f() {
  if (chance(0.1)) return f();
  return static_cast<float>(unit());
}

// The non-special 60 percent are spread evenly from -5 to 300, both ends included.
int32_t G::i() {
  if (chance(0.4)) return kSpecialInts[range(0, static_cast<int>(std::size(kSpecialInts)) - 1)];
  return range(-5, 300);
}

// For arguments that select one of n modes, 0 to n - 1. About one in eight comes from i() instead,
// which may still happen to be a valid mode.
int32_t G::mode(int n) {
  if (chance(0.12)) return i();
  return range(0, n - 1);
}

// Valid indices are 0 to n - 1, and the range here adds one step on each side: for n = 8 it gives
// -1 to 8. A tenth of the draws go through i() for far-off values.
int32_t G::index_near(int n) {
  if (chance(0.1)) return i();
  return range(-1, n);
}

// Returns the key of a known record, or kNull when the model has none of that kind. Generators
// that need a record test for kNull and return false, so that next() draws another operation.
uint64_t G::pick(HKind k) {
  const auto &list = k == HLive ? m.lives : m.of[k];
  if (list.empty()) return kNull;
  // Recent handles more often: they are the ones with state worth poking.
  const size_t n = list.size();
  // Half the picks from a list longer than eight take one of its last eight entries; the other
  // half are uniform over the whole list.
  if (n > 8 && chance(0.5)) return list[n - 1 - static_cast<size_t>(range(0, 7))];
  return list[static_cast<size_t>(range(0, static_cast<int>(n) - 1))];
}

// Passing false rules out the deliberate null, but kNull still comes back while no texture exists,
// so those callers must test for it too.
uint64_t G::tex(bool nullable) {
  if (nullable && chance(0.06)) return kNull;
  return pick(HTexture);
}

// Takes a live particle in 30 percent of the draws once there are some, otherwise a particle kind.
// The result is kNull before the first CreateParticle.
uint64_t G::particle() {
  if (!m.lives.empty() && chance(0.3)) return pick(HLive);
  return pick(HKindP);
}

uint64_t G::vec() {
  const double p = unit();
  if (p < 0.15 && !m.of[HScratch].empty()) return pick(HScratch);
  if (p < 0.22 && !m.of[HValve].empty()) return pick(HValve);
  if (p < 0.28 && !m.of[HEntity].empty()) return pick(HEntity);
  return pool(pools().vecs.size());
}

// ---- executor -----------------------------------------------------------------

void X::fail(const char *tag, const char *fmt, ...) {
  // Ends the call by throwing. The first string of the Failure holds the operation and the fixed
  // tag, the second the operation and the formatted text with its values; text past the buffer
  // size is cut off. "?" replaces the name when no operation is current, as after finish().
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  throw Failure{std::string(op ? op->name : "?") + ": " + tag, std::string(op ? op->name : "?") + ": " + buf};
}

void X::expect(bool ok, const char *tag, const char *fmt, ...) {
  if (ok) return;
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // The text is already formatted, so it is passed through "%s". Used as a format itself, a
  // percent sign inside it, for example from a file name, would be read as a conversion.
  fail(tag, "%s", buf);
}

namespace {

// Tells whether a record of kind k may stand for the signature letter. 'P' takes a particle kind
// and a live particle alike, and 'v' takes the records that can be read as a vector. Pool
// references do not come through here; resolve handles them itself.
bool kind_ok(char letter, HKind k) {
  switch (letter) {
    case 'T': return k == HTexture;
    case 'P': return k == HKindP || k == HLive;
    case 'V': return k == HValve;
    case 'E': return k == HEmitter;
    case 'N': return k == HEntity;
    case 'S': return k == HSurface;
    case 'v': return k == HScratch || k == HValve || k == HEntity;
    default: return false;
  }
}

// Carries the pool bit but an index far above the number of strings. resolve must compare against
// it before applying the modulo, which would otherwise turn it into an ordinary pool string.
constexpr uint64_t kPrev = kPool | 0xFFFFFFull;  // the previous ShuffleString result

}  // namespace

// Turns the symbolic arguments of a call into real values and tells whether the call may be issued
// at this moment. False means the phase is wrong, a record is absent or of the wrong kind, no
// earlier ShuffleString result exists, or the operation's own precondition fails. A null reference
// leaves r[k] as R starts out.
bool X::resolve(const Call &c, R *r) {
  if (op->where == Inside && !m.in_begin) return false;
  if (op->where == Outside && m.in_begin) return false;
  const Pools &p = pools();
  for (int k = 0; op->sig[k]; ++k) {
    const Value v = c.a[k];
    const char letter = op->sig[k];
    switch (letter) {
      case 'i': case 'b': r[k].i = v.i; break;
      case 'u': r[k].u = v.u; break;
      case 'f': r[k].f = v.f; break;
      case 'T': case 'P': case 'V': case 'E': case 'N': case 'S': case 'v': {
        if (v.ref == kNull) break;
        // Vector pool references are refused when out of range, while the other pools wrap around
        // by modulo. The binding takes plain integers for addresses, hence the casts.
        if (letter == 'v' && (v.ref & kPool)) {
          const size_t idx = v.ref & ~kPool;
          if (idx >= p.vecs.size()) return false;
          r[k].h = reinterpret_cast<intptr_t>(const_cast<float *>(p.vecs[idx].data()));
          break;
        }
        // The record may be gone by now: a live particle picked earlier can have died in a
        // Particle_Update. Looking it up at the time of the call keeps a stale pointer from
        // reaching the library.
        auto it = m.handles.find(v.ref);
        if (it == m.handles.end() || !it->second.alive || !kind_ok(letter, it->second.kind)) return false;
        r[k].h = it->second.value;
        break;
      }
      // Matrices have no null form; the modulo maps whatever index arrives onto an existing one.
      case 'm': r[k].h = reinterpret_cast<intptr_t>(p.mats[(v.ref & ~kPool) % p.mats.size()].data()); break;
      case 'B':
        if (v.ref != kNull) r[k].h = reinterpret_cast<intptr_t>(p.bitmaps[(v.ref & ~kPool) % p.bitmaps.size()]);
        break;
      case 's':
        if (v.ref == kPrev) {
          if (!m.shuffled) return false;
          r[k].s = m.shuffle_last;
        } else if (v.ref != kNull) {
          // The pointer refers into the pool's own string and stays valid because the pools are
          // not changed after make_pools.
          r[k].s = p.strings[(v.ref & ~kPool) % p.strings.size()].c_str();
        }
        break;
      case 'F':
        if (v.ref != kNull) r[k].s = in.files[(v.ref & ~kPool) % in.files.size()].path.c_str();
        break;
      case 'A':
        // Just the address is passed on, not the length. The operations that take a count pick it
        // within the array's size, and surface_ready compares the remembered pool index with the
        // counts before an array is read.
        if (v.ref != kNull) r[k].h = reinterpret_cast<intptr_t>(p.floats[(v.ref & ~kPool) % p.floats.size()].v.data());
        break;
      case 'I':
        if (v.ref != kNull) r[k].h = reinterpret_cast<intptr_t>(p.ints[(v.ref & ~kPool) % p.ints.size()].v.data());
        break;
      default: break;
    }
  }
  // Tested last and against the model as it stands now, so a precondition that held when the call
  // was generated is checked again before each repetition.
  return op->allowed == nullptr || op->allowed(m, c);
}

// Issues the call up to `repeat` times and returns how many were made. The count is 0 when the
// export is not bound in the library. A host action has a null `fn` and always counts as bound.
uint64_t X::execute(uint32_t idx, const Call &c) {
  index = idx;
  op = &ops()[c.op];
  if (op->fn != nullptr && *op->fn == nullptr) return 0;
  uint64_t n = 0;
  for (uint32_t rep = 0; rep < c.repeat; ++rep) {
    R r[7];
    // Resolved anew for each repetition, since the one before may have changed the phase, the
    // records or the preconditions. The first refusal ends the whole run of repeats.
    if (!resolve(c, r)) break;
    // New records are registered under this key, so it must be set before `run`. Call 3,
    // repetition 2 gives 0x30002. Because it comes from the call's index and not from a running
    // counter, a skipped call does not shift the keys of later ones. A repeat count of 65536 or
    // more would run into the index bits.
    key = (static_cast<uint64_t>(idx) << 16) | rep;
    op->run(*this, c, r);
    ++n;
  }
  // GL refuses state queries between glBegin and glEnd, so the checks wait until the primitive is
  // closed. They run once after the last repetition, not after each.
  if (n > 0 && !m.in_begin) gl_checks();
  return n;
}

}  // namespace fuzz

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The second test is
// nested because a preprocessor without __has_feature could not parse it as part of one combined
// condition.
#  define FUZZ_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define FUZZ_ASAN 1
#  endif
#endif
#ifdef FUZZ_ASAN
#  include <sanitizer/asan_interface.h>
#endif

namespace fuzz {

// What the libraries must leave after any call outside a primitive: no
// primitive open, the modelview matrix selected (Texture_Setup ends there and
// nothing else changes it), and render mode unless the harness itself is
// inside a tForm_Begin/tForm_End bracket. In feedback mode, the buffer GL
// writes into must still be allocated.
void X::gl_checks() {
  // A value glGetIntegerv does not return for the matrix mode. Inside an open primitive GL raises
  // an error and leaves the variable alone, so finding this value afterwards shows that glEnd is
  // still missing. This test has to come first, as the later queries would fail in the same way.
  constexpr GLint kUnset = -123456;
  GLint matrix = kUnset;
  glGetIntegerv(GL_MATRIX_MODE, &matrix);
  if (matrix == kUnset) fail("primitive left open", "GL still inside glBegin/glEnd after the call");
  expect(matrix == GL_MODELVIEW, "matrix mode", "matrix mode 0x%x after the call, not GL_MODELVIEW", matrix);
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  if (!m.in_feedback)
    expect(mode == GL_RENDER, "render mode", "GL left in render mode 0x%x outside tForm_Begin/tForm_End", mode);
#ifdef FUZZ_ASAN
  // Asks GL itself for the buffer it writes to and has AddressSanitizer look for the first
  // poisoned byte in it. The size is counted in floats: 256 of them make 1024 bytes to examine.
  // Without the sanitizer this part is compiled out.
  if (mode == GL_FEEDBACK) {
    void *buffer = nullptr;
    GLint size = 0;
    glGetPointerv(GL_FEEDBACK_BUFFER_POINTER, &buffer);
    glGetIntegerv(GL_FEEDBACK_BUFFER_SIZE, &size);
    if (buffer != nullptr && size > 0)
      expect(__asan_region_is_poisoned(buffer, static_cast<size_t>(size) * sizeof(float)) == nullptr,
             "feedback buffer freed", "GL is in feedback mode writing into released memory (%d floats)", size);
  }
#endif
}

// Closes the brackets a sequence left open, so that GL ends outside a primitive and outside
// feedback. The primitive goes first, because GL refuses a change of render mode between glBegin
// and glEnd. `op` is cleared since these calls belong to no operation.
void X::finish() {
  op = nullptr;
  if (m.in_begin && fx::Render_End != nullptr) {
    fx::Render_End();
    m.in_begin = false;
  }
  if (m.in_feedback && fx::tForm_End != nullptr) {
    fx::tForm_End();
    m.in_feedback = false;
  }
}

// ---- operations ---------------------------------------------------------------

namespace {

// Tells which float sizes cannot become an int32 texture dimension. Writing !(v >= 0) catches NaN
// together with the negatives, and 2147483648 is the first float above INT_MAX. Zero, negative
// zero and fractions such as 0.5 count as valid here.
bool is_bad_size(float v) { return !(v >= 0.0f) || std::isinf(v) || v >= 2147483648.0f; }

// Applies the same modulo as resolve, so the expected contents belong to the very file whose path
// the library was given.
const FileInput &file_of(const X &x, const Value &v) { return x.in.files[(v.ref & ~kPool) % x.in.files.size()]; }

// Records the texture a creator returned and checks its size against what was asked.
void texture_made(X &x, intptr_t t, int32_t w, int32_t h, bool pixels, bool cleared) {
  // `pixels` says that the library holds a client copy the pick functions can read, and `cleared`
  // that this copy is all zero. The record is stored under x.key, so this has to be called from
  // within the `run` that created the texture.
  x.m.add(x.key, t, HTexture);
  TextureModel tm;
  tm.width = fx::Texture_Width(t);
  tm.height = fx::Texture_Height(t);
  x.expect(tm.width == w && tm.height == h, "size", "texture is %d x %d, expected %d x %d", tm.width, tm.height, w, h);
  tm.pixels = pixels;
  tm.cleared = cleared;
  x.m.textures[x.key] = tm;
}

// Gives nullptr for a null reference as well as for a key without a model. The getters' checks
// turn that into an expected value of 0.
const TextureModel *texture_of(const X &x, uint64_t ref) {
  if (ref == kNull) return nullptr;
  auto it = x.m.textures.find(ref);
  return it == x.m.textures.end() ? nullptr : &it->second;
}

// Shared check for the red, green and blue getters. Where there is nothing to read, or the pixels
// are known to be cleared, the answer must be 0. For loaded images the model holds no pixel
// values, so just the range 0 to 255 is checked. On an 8 x 8 texture x = 7 is inside and x = 8
// must give 0.
void pick(X &x, const Call &c, const R *r, int (*fn)(ofx_handle, int32_t, int32_t), const char *channel) {
  const int v = fn(r[0].h, r[1].i, r[2].i);
  const TextureModel *t = texture_of(x, c.a[0].ref);
  const int xx = r[1].i, yy = r[2].i;
  const bool outside = t == nullptr || !t->pixels || xx < 0 || yy < 0 || xx >= t->width || yy >= t->height;
  if (outside || t->cleared)
    x.expect(v == 0, "pick", "%s pick (%d, %d) gave %d, expected 0 (%s)", channel, xx, yy, v,
             t == nullptr ? "null texture" : !t->pixels ? "no client pixels" : outside ? "outside the image" : "cleared");
  else
    x.expect(v >= 0 && v <= 255, "pick range", "%s pick gave %d, outside 0-255", channel, v);
}

// Callers that got their reference through resolve may use the result without a null test: both
// creators of 'P' handles, CreateParticle and part, store a model along with the handle.
ParticleModel *particle_of(X &x, uint64_t ref) {
  auto it = x.m.particles.find(ref);
  return it == x.m.particles.end() ? nullptr : &it->second;
}

// Fills the gap with the last entry instead of shifting: removing position 0 from {A, B, C} leaves
// {C, B} with C's live_pos set to 0. The erase must follow the live_pos update, because when `pos`
// is the last entry both concern the same key and operator[] would bring an erased model back.
void live_remove(Model &m, size_t pos) {
  const uint64_t key = m.lives[pos];
  m.lives[pos] = m.lives.back();
  m.particles[m.lives[pos]].live_pos = pos;
  m.lives.pop_back();
  m.particles.erase(key);
  m.kill(key);
}

// Whether tangent generation may read this surface: every array it reads set
// and as long as the counts, every triangle index below the vertex count.
bool surface_ready(const Model &m, uint64_t key) {
  auto it = m.surfaces.find(key);
  if (it == m.surfaces.end()) return false;
  const SurfaceModel &s = it->second;
  if (s.coords0 < 0) return true;  // returns at once
  // An array has to have been set by a call at some time; one set to null passes here and is then
  // judged by the counts below.
  if (!s.verts_set || !s.normals_set || !s.tris_set) return false;
  const Pools &p = pools();
  if (s.vcount < 0 || s.tcount < 0) return false;
  // With no vertices the lengths do not matter. Otherwise an index of -1, a null array, is refused
  // before it could be used to look into the pool.
  if (s.vcount > 0) {
    if (s.verts < 0 || s.normals < 0) return false;
    if (p.floats[s.verts].n3 < s.vcount || p.floats[s.normals].n3 < s.vcount || p.floats[s.coords0].n3 < s.vcount)
      return false;
  }
  // prefix_max covers just the triangles in use, so a large array with a small count can still
  // qualify. A surface with triangles but no vertices fails, since the highest index is at least 0
  // and vcount is 0.
  if (s.tcount > 0) {
    if (s.tris < 0 || p.ints[s.tris].ntri < s.tcount) return false;
    if (p.ints[s.tris].prefix_max[s.tcount] >= s.vcount) return false;
  }
  return true;
}

// Notes that tangents now exist and for how many vertices. The count is copied because
// Surface_SetVerts may change vcount later, while the array returned by Surface_GetTangents
// belongs to the generation that made it. Without coordinates in set 0 nothing was generated, and
// the earlier state stands.
void generated(Model &m, uint64_t key) {
  SurfaceModel &s = m.surfaces[key];
  if (s.coords0 < 0) return;
  s.generated = true;
  s.generated_n = s.vcount;
}

// Index form of a pool reference as the surface models keep it, with -1 for a null array.
int pool_index(const Value &v) { return v.ref == kNull ? -1 : static_cast<int>(v.ref & ~kPool); }

uint64_t floats_or_null(G &g) { return g.chance(0.08) ? kNull : g.pool(pools().floats.size()); }

// GL_ARRAY_BUFFER stands here twice to get two draws in five; the last two entries are invalid
// targets that GL should answer with an error.
const uint32_t kTargets[] = {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, 0, 0x1234};
uint32_t target(G &g) { return kTargets[g.range(0, 4)]; }
// Four times in five a name that glGenBuffersObj returned. The rest are small numbers which may be
// 0, a name in use or one nobody generated.
uint32_t buffer_name(G &g) {
  if (!g.m.buffers.empty() && g.chance(0.8)) return g.m.buffers[static_cast<size_t>(g.range(0, static_cast<int>(g.m.buffers.size()) - 1))];
  return static_cast<uint32_t>(g.range(0, 40));
}

// Yields the address of the binding's function pointer, not its value. The table can thus be built
// before the library is loaded, and execute and next see through it whether the export was found.
#define FN(name) reinterpret_cast<void **>(&fx::name)
// GEN and RUN expand to the head of a lambda without captures, since only such a lambda converts
// to the plain function pointers kept in Op. Whatever a body needs from build() must therefore be
// static or come in through its parameters.
#define GEN []([[maybe_unused]] G & g, [[maybe_unused]] Call & c) -> bool
#define RUN []([[maybe_unused]] X & x, [[maybe_unused]] const Call &c, [[maybe_unused]] const R *r)
#define NOGEN [](G &, Call &) -> bool { return true; }

// Builds the table in which Call::op is a position, so inserting or moving an entry changes the
// meaning of calls recorded by number. For each entry `gen` draws the arguments, the signature
// letters tell resolve how to convert them, and `run` issues the call and updates the model.
std::vector<Op> build() {
  std::vector<Op> t;
  auto op = [&](const char *name, void **fn, const char *sig, Where where, int weight, bool (*gen)(G &, Call &),
                void (*run)(X &, const Call &, const R *), HKind creates = HCount,
                bool (*allowed)(const Model &, const Call &) = nullptr) {
    // `creates` and `allowed` are swapped between this helper's parameters and the fields of Op,
    // because most operations that use one of the two defaults need just `creates`. Keep the two
    // orders apart when adding a field.
    t.push_back(Op{name, fn, sig, where, weight, gen, run, allowed, creates});
  };

  // -- render state and primitives
  op("Render_Color", FN(Render_Color), "ffff", Anywhere, 6,
     GEN { for (int k = 0; k < 4; ++k) c.a[k].f = k < 3 ? g.f() * 1 : g.unit_f(); return true; },
     RUN { fx::Render_Color(r[0].f, r[1].f, r[2].f, r[3].f); });
  op("Render_BlendMode", FN(Render_BlendMode), "i", Outside, 4, GEN { c.a[0].i = g.mode(8); return true; },
     RUN { fx::Render_BlendMode(r[0].i); });
  op("Render_AlphaTest", FN(Render_AlphaTest), "if", Outside, 4,
     GEN { c.a[0].i = g.mode(5); c.a[1].f = g.unit_f(); return true; },
     RUN { fx::Render_AlphaTest(r[0].i, r[1].f); });
  // Moves the model into the primitive phase: from here resolve refuses operations marked Outside
  // and next() draws from the inside table until Render_End.
  op("Render_Begin", FN(Render_Begin), "", Outside, 8, NOGEN, RUN { fx::Render_Begin(); x.m.in_begin = true; });
  op("Render_End", FN(Render_End), "", Inside, 6, NOGEN, RUN { fx::Render_End(); x.m.in_begin = false; });
  // Four in five widths are whole numbers from 1 to 4; the others come from f() and include zero,
  // negative and NaN widths.
  op("Render_LineSize", FN(Render_LineSize), "f", Outside, 3,
     GEN { c.a[0].f = g.chance(0.8) ? static_cast<float>(g.range(1, 4)) : g.f(); return true; },
     RUN { fx::Render_LineSize(r[0].f); });
  op("Render_Line", FN(Render_Line), "ffff", Outside, 4,
     GEN { for (int k = 0; k < 4; ++k) c.a[k].f = g.coord(); return true; },
     RUN { fx::Render_Line(r[0].f, r[1].f, r[2].f, r[3].f); });
  op("Render_PointSize", FN(Render_PointSize), "f", Outside, 3,
     GEN { c.a[0].f = g.chance(0.8) ? static_cast<float>(g.range(1, 4)) : g.f(); return true; },
     RUN { fx::Render_PointSize(r[0].f); });
  op("Render_Point", FN(Render_Point), "ff", Outside, 4,
     GEN { c.a[0].f = g.coord(); c.a[1].f = g.coord(); return true; }, RUN { fx::Render_Point(r[0].f, r[1].f); });
  op("Render_TriFast", FN(Render_TriFast), "ffffff", Inside, 10,
     GEN { for (int k = 0; k < 6; ++k) c.a[k].f = g.coord(); return true; },
     RUN { fx::Render_TriFast(r[0].f, r[1].f, r[2].f, r[3].f, r[4].f, r[5].f); });
  // The last two arguments are a quarter of a coordinate, ordinarily -5 to 70, so the quads stay
  // small and now and then get a negative extent.
  op("Render_QuadFast", FN(Render_QuadFast), "ffff", Inside, 10,
     GEN { for (int k = 0; k < 4; ++k) c.a[k].f = k < 2 ? g.coord() : g.coord() / 4; return true; },
     RUN { fx::Render_QuadFast(r[0].f, r[1].f, r[2].f, r[3].f); });
  op("Render_Quad", FN(Render_Quad), "ffff", Outside, 4,
     GEN { for (int k = 0; k < 4; ++k) c.a[k].f = k < 2 ? g.coord() : g.coord() / 4; return true; },
     RUN { fx::Render_Quad(r[0].f, r[1].f, r[2].f, r[3].f); });
  // Seven values in ten lie between -1 and 1, which is the visible cube under the identity
  // matrices that host_matrices can load.
  op("Render3D_Point", FN(Render3D_Point), "fff", Outside, 5,
     GEN { for (int k = 0; k < 3; ++k) c.a[k].f = g.chance(0.7) ? static_cast<float>(g.unit() * 2 - 1) : g.f(); return true; },
     RUN { fx::Render3D_Point(r[0].f, r[1].f, r[2].f); });
  op("Render3D_PointFast", FN(Render3D_PointFast), "fff", Inside, 10,
     GEN { for (int k = 0; k < 3; ++k) c.a[k].f = g.chance(0.7) ? static_cast<float>(g.unit() * 2 - 1) : g.f(); return true; },
     RUN { fx::Render3D_PointFast(r[0].f, r[1].f, r[2].f); });
  op("Color_Rgb", FN(Color_Rgb), "fff", Anywhere, 5,
     GEN { for (int k = 0; k < 3; ++k) c.a[k].f = g.unit_f(); return true; },
     RUN { fx::Color_Rgb(r[0].f, r[1].f, r[2].f); });
  op("Color_Alpha", FN(Color_Alpha), "f", Anywhere, 5, GEN { c.a[0].f = g.unit_f(); return true; },
     RUN { fx::Color_Alpha(r[0].f); });
  op("glDepthMaskOn", FN(glDepthMaskOn), "", Outside, 2, NOGEN, RUN { fx::glDepthMaskOn(); });
  op("glDepthMaskOff", FN(glDepthMaskOff), "", Outside, 2, NOGEN, RUN { fx::glDepthMaskOff(); });
  // Push and pop are drawn independently and no depth is modelled, so a pop may come without a
  // push and pushes may pile up.
  op("Zintu_PushState", FN(Zintu_PushState), "", Outside, 2, NOGEN, RUN { fx::Zintu_PushState(); });
  op("Zintu_PopState", FN(Zintu_PopState), "", Outside, 2, NOGEN, RUN { fx::Zintu_PopState(); });

  // -- feedback projection
  op("tForm_Begin", FN(tForm_Begin), "ii", Outside, 3,
     GEN {
       c.a[0].i = g.chance(0.85) ? g.range(1, 64) : g.i();
       if (c.a[0].i > (1 << 20) && g.chance(0.9)) c.a[0].i = g.range(-3, 0);  // huge ones are rare: they are slow
       c.a[1].i = g.i();
       return true;
     },
     RUN {
       const int32_t size = r[0].i;
       fx::tForm_Begin(size, r[1].i);
       x.m.in_feedback = true;
       if (size >= 1 && size <= (1 << 20)) {
         // Four floats are counted per requested point, so a size of 16 gives a capacity of 64.
         // The multiplication is done in 64 bits.
         x.m.fb_capacity = 4 * static_cast<int64_t>(size);
         x.m.fb_known = true;
         x.m.fb_exists = true;
       } else {
         // For a huge size the allocation may or may not have succeeded, so the capacity serves as
         // an upper bound and fb_known turns off the test on whether the buffer exists. A size
         // below 1 leaves the earlier capacity in force.
         if (size >= 1) x.m.fb_capacity = 4 * static_cast<int64_t>(size);
         x.m.fb_known = false;
       }
     });
  // The render mode has to be read before the call, since ending the bracket may change it. If GL
  // was not in feedback at that point the result must be 0; otherwise the value depends on what
  // was drawn and is not checked.
  op("tForm_End", FN(tForm_End), "", Outside, 3, NOGEN, RUN {
    GLint mode = 0;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    const int v = fx::tForm_End();
    if (mode == GL_RENDER) x.expect(v == 0, "end while rendering", "returned %d while GL was rendering, expected 0", v);
    x.m.in_feedback = false;
  });
  // Point i occupies floats 4i to 4i + 3. With a capacity of 64, index 15 ends at float 63 and is
  // inside, while 16 must give a plain 0.0, not -0.0. The 64-bit index keeps 4 * i from
  // overflowing at INT_MAX. Values inside the buffer are not compared.
  auto accessor = [](X &x, const R *r, float v) {
    const int64_t i = r[0].i;
    const bool outside = i < 0 || 4 * i + 3 >= x.m.fb_capacity || (x.m.fb_known && !x.m.fb_exists);
    if (outside)
      x.expect(v == 0.0f && !std::signbit(v), "accessor outside", "index %lld gave %g, expected 0.0 (outside the buffer)",
               static_cast<long long>(i), static_cast<double>(v));
  };
  // A static pointer can be named inside the RUN lambdas without a capture, which a local variable
  // could not; `loaded` below exists for the same reason.
  static void (*acc)(X &, const R *, float) = accessor;
  // The range -1 to 70 goes past the end of the common buffer sizes of 1 to 64 points on both
  // sides.
  op("tForm_X", FN(tForm_X), "i", Anywhere, 2, GEN { c.a[0].i = g.chance(0.7) ? g.range(-1, 70) : g.i(); return true; },
     RUN { acc(x, r, fx::tForm_X(r[0].i)); });
  op("tForm_Y", FN(tForm_Y), "i", Anywhere, 2, GEN { c.a[0].i = g.chance(0.7) ? g.range(-1, 70) : g.i(); return true; },
     RUN { acc(x, r, fx::tForm_Y(r[0].i)); });
  op("tForm_Z", FN(tForm_Z), "i", Anywhere, 2, GEN { c.a[0].i = g.chance(0.7) ? g.range(-1, 70) : g.i(); return true; },
     RUN { acc(x, r, fx::tForm_Z(r[0].i)); });
  // Records that the buffer is gone for certain, after which the accessors must give 0.0 for any
  // index although fb_capacity keeps its old value. Feedback counts as ended too.
  op("tForm_Free", FN(tForm_Free), "", Outside, 2, NOGEN, RUN {
    fx::tForm_Free();
    x.m.in_feedback = false;
    x.m.fb_known = true;
    x.m.fb_exists = false;
  });
  // The input vector is copied before the call, because it may be the ScratchPoint into which the
  // product is written. In that case, or before a Texture_InitSystem has provided one, the product
  // itself is not compared.
  op("tForm_PointI", FN(tForm_PointI), "vm", Anywhere, 3,
     GEN { c.a[0].ref = g.vec(); c.a[1].ref = g.pool(pools().mats.size()); return true; },
     RUN {
       float v[3];
       std::memcpy(v, reinterpret_cast<const float *>(r[0].h), sizeof v);
       const float *mm = reinterpret_cast<const float *>(r[1].h);
       float *scratch = nullptr;
       if (x.m.scratch != kNull) scratch = reinterpret_cast<float *>(x.m.handles[x.m.scratch].value);
       const intptr_t out = fx::tForm_PointI(r[0].h, r[1].h);
       x.expect(out == r[0].h, "result", "returned another handle than the vector");
       if (scratch != nullptr && reinterpret_cast<float *>(r[0].h) != scratch) {
         for (int k = 0; k < 3; ++k) {
           // Summed in double in this exact order and rounded to float once at the end, because
           // the result is compared bit for bit. Summing in float would round differently and
           // could overflow in between.
           const float e = static_cast<float>((static_cast<double>(mm[k]) * v[0] + static_cast<double>(mm[3 + k]) * v[1]) +
                                              static_cast<double>(mm[6 + k]) * v[2]);
           // Comparing bytes tells 0.0 from -0.0, which == would not. NaNs may differ in their
           // bits, so two NaNs count as equal.
           x.expect(std::memcmp(&e, &scratch[k], sizeof e) == 0 || (std::isnan(e) && std::isnan(scratch[k])),
                    "product", "component %d of the product is %g, expected %g", k, static_cast<double>(scratch[k]),
                    static_cast<double>(e));
         }
       }
     });
  op("tForm_Point", FN(tForm_Point), "iiiii", Anywhere, 1,
     GEN { for (int k = 0; k < 5; ++k) c.a[k].i = g.i(); return true; },
     RUN { fx::tForm_Point(r[0].i, r[1].i, r[2].i, r[3].i, r[4].i); });

  // -- texture records and pixel data
  op("Texture_Make", FN(Texture_Make), "iii", Anywhere, 3,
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
  // Sizes are floats that get truncated: 47.9 becomes 47, and 0.5 becomes 0, which is still
  // accepted as a size. If two valid sizes multiply to more than 4194304 pixels, the second is
  // replaced by 0.5.
  op("Texture_Create2D", FN(Texture_Create2D), "ff", Outside, 3,
     GEN {
       for (int k = 0; k < 2; ++k) c.a[k].f = g.chance(0.85) ? static_cast<float>(g.unit() * 48) : g.f();
       // A valid but enormous pair would allocate gigabytes; keep one side small.
       if (!is_bad_size(c.a[0].f) && !is_bad_size(c.a[1].f) && static_cast<double>(c.a[0].f) * c.a[1].f > 1 << 22)
         c.a[1].f = 0.5f;
       return true;
     },
     RUN {
       const intptr_t t = fx::Texture_Create2D(r[0].f, r[1].f);
       GLint max = 0;
       glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
       // Beyond GL's maximum texture size is refused as well.
       if (is_bad_size(r[0].f) || is_bad_size(r[1].f) || r[0].f >= float(max) + 1 || r[1].f >= float(max) + 1) {
         // The limit is the GL maximum plus one because of the truncation: half a pixel above the
         // maximum still comes down to the maximum itself.
         x.expect(t == 0, "bad size", "Texture_Create2D(%g, %g) returned a texture, expected 0",
                  static_cast<double>(r[0].f), static_cast<double>(r[1].f));
         // Nothing was created, so nothing is registered; later references to this call's key are
         // refused by resolve.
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
  // Compares the outcome with what is known of the file. An intact image must load with its exact
  // size, a file without an image must give 0, and a damaged one may go either way, since
  // FreeImage can recover part of it.
  auto load = [](X &x, const Call &c, const R *, intptr_t t) {
    const FileInput &f = file_of(x, c.a[0]);
    if (t == 0) {
      x.expect(!f.image || f.damaged, "load", "loading \"%s\" (%d x %d) returned 0", f.name.c_str(), f.width, f.height);
      return;
    }
    x.expect(f.image || f.damaged, "load", "loading \"%s\" (no image) returned a texture", f.name.c_str());
    if (f.damaged) {
      // Whatever size FreeImage made of it; the picks are then checked against that.
      const int32_t w = fx::Texture_Width(t), h = fx::Texture_Height(t);
      // With a damaged file the size has no outside reference, so it must just be positive. The
      // texture is then registered with the size it reported itself.
      x.expect(w > 0 && h > 0, "size", "a damaged file gave a %d x %d texture", w, h);
      texture_made(x, t, w, h, true, false);
      return;
    }
    texture_made(x, t, f.width, f.height, true, false);
  };
  static void (*loaded)(X &, const Call &, const R *, intptr_t) = load;
  // Draws up to four times: an image of at most 4096 pixels, such as 64 x 64, is taken at once, a
  // larger one with a chance of 15 percent, and the fourth draw stands whatever its size. The
  // second argument is filled in for Texture_LoadAdv; Texture_Load has no letter for it and
  // ignores it.
  auto gen_file = [](G &g, Call &c) -> bool {
    // Large images cost milliseconds each (mipmaps in software): rarer.
    for (int tries = 0; tries < 4; ++tries) {
      c.a[0].ref = g.pool(g.in.files.size());
      const FileInput &f = g.in.files[c.a[0].ref & ~kPool];
      if (static_cast<double>(f.width) * f.height <= 4096 || g.chance(0.15)) break;
    }
    c.a[1].i = g.i();
    return true;
  };
  op("Texture_Load", FN(Texture_Load), "F", Outside, 3, gen_file, RUN { loaded(x, c, r, fx::Texture_Load(r[0].s)); },
     HTexture);
  op("Texture_LoadAdv", FN(Texture_LoadAdv), "Fi", Outside, 2, gen_file,
     RUN { loaded(x, c, r, fx::Texture_LoadAdv(r[0].s, r[1].i)); }, HTexture);
  // A null bitmap or a zero size must give 0. For the other inputs 0 is accepted as well, because
  // not all of the bitmap kinds need to be convertible. A returned buffer is kept in the model so
  // that the leak check can still reach it.
  op("Convert_Bitmap", FN(Convert_Bitmap), "Buu", Anywhere, 2,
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
  op("Texture_Grab", FN(Texture_Grab), "Tff", Outside, 2,
     GEN { c.a[0].ref = g.tex(false); c.a[1].f = g.coord(); c.a[2].f = g.coord(); return c.a[0].ref != kNull; },
     RUN { fx::Texture_Grab(r[0].h, r[1].f, r[2].f); });
  op("Texture_Upload", FN(Texture_Upload), "T", Outside, 2, GEN { c.a[0].ref = g.tex(false); return c.a[0].ref != kNull; },
     RUN { fx::Texture_Upload(r[0].h); });
  op("Texture_Download", FN(Texture_Download), "T", Anywhere, 1, GEN { c.a[0].ref = g.tex(true); return true; },
     RUN { fx::Texture_Download(r[0].h); });
  // A null texture is a legal argument of the getters and must read as 0; a real one must still
  // report the size it had when it was made.
  op("Texture_Width", FN(Texture_Width), "T", Anywhere, 2, GEN { c.a[0].ref = g.tex(true); return true; }, RUN {
    const TextureModel *t = texture_of(x, c.a[0].ref);
    const int v = fx::Texture_Width(r[0].h);
    x.expect(v == (t ? t->width : 0), "getter", "gave %d, expected %d", v, t ? t->width : 0);
  });
  op("Texture_Height", FN(Texture_Height), "T", Anywhere, 2, GEN { c.a[0].ref = g.tex(true); return true; }, RUN {
    const TextureModel *t = texture_of(x, c.a[0].ref);
    const int v = fx::Texture_Height(r[0].h);
    x.expect(v == (t ? t->height : 0), "getter", "gave %d, expected %d", v, t ? t->height : 0);
  });
  // Aims the coordinates at the chosen texture's own edges, one step outside included. The size is
  // clamped to 1 to 5000, so an empty texture still gives a usable range; a null texture is
  // treated as 8 x 8.
  auto gen_pick = [](G &g, Call &c) -> bool {
    c.a[0].ref = g.tex(true);
    int w = 8, h = 8;
    if (c.a[0].ref != kNull) {
      auto it = g.m.textures.find(c.a[0].ref);
      if (it != g.m.textures.end()) {
        w = std::max(1, std::min(it->second.width, 5000));
        h = std::max(1, std::min(it->second.height, 5000));
      }
    }
    c.a[1].i = g.index_near(w);
    c.a[2].i = g.index_near(h);
    return true;
  };
  op("Texture_PickRed", FN(Texture_PickRed), "Tii", Anywhere, 3, gen_pick, RUN { pick(x, c, r, fx::Texture_PickRed, "red"); });
  op("Texture_PickGreen", FN(Texture_PickGreen), "Tii", Anywhere, 3, gen_pick,
     RUN { pick(x, c, r, fx::Texture_PickGreen, "green"); });
  op("Texture_PickBlue", FN(Texture_PickBlue), "Tii", Anywhere, 3, gen_pick,
     RUN { pick(x, c, r, fx::Texture_PickBlue, "blue"); });
  // The expected value is 1.0 for all inputs, a null texture and coordinates outside the image
  // included.
  op("Texture_PickAlpha", FN(Texture_PickAlpha), "Tii", Anywhere, 1, gen_pick, RUN {
    const float v = fx::Texture_PickAlpha(r[0].h, r[1].i, r[2].i);
    x.expect(v == 1.0f, "alpha", "gave %g, expected 1.0", static_cast<double>(v));
  });
  // The mode must come back unchanged even when it is outside 0 to 6.
  op("Texture_Blend", FN(Texture_Blend), "Ti", Anywhere, 2, GEN { c.a[0].ref = g.tex(false); c.a[1].i = g.mode(7); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Texture_Blend(r[0].h, r[1].i) == r[1].i, "result", "did not return the mode"); });
  op("Texture_Filter", FN(Texture_Filter), "Ti", Anywhere, 2, GEN { c.a[0].ref = g.tex(false); c.a[1].i = g.mode(3); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Texture_Filter(r[0].h, r[1].i) == r[1].i, "result", "did not return the mode"); });
  // Seven times in ten the scale is 1, 2 or 4, the values GL accepts for texture environment
  // scales; the rest come from f().
  op("Texture_ColorScale", FN(Texture_ColorScale), "Tf", Anywhere, 2,
     GEN { c.a[0].ref = g.tex(false); c.a[1].f = g.chance(0.7) ? static_cast<float>(1 << g.range(0, 2)) : g.f(); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Texture_ColorScale(r[0].h, r[1].f) == r[0].h, "result", "did not return the texture"); });
  // Shared by scale, position and rotation: three floats mostly from -1 to 3, which includes
  // negative and near-zero factors.
  auto gen_tex3 = [](G &g, Call &c) -> bool {
    c.a[0].ref = g.tex(false);
    for (int k = 1; k < 4; ++k) c.a[k].f = g.chance(0.6) ? static_cast<float>(g.unit() * 4 - 1) : g.f();
    return c.a[0].ref != kNull;
  };
  op("Texture_Scale", FN(Texture_Scale), "Tfff", Anywhere, 2, gen_tex3,
     RUN { x.expect(fx::Texture_Scale(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the texture"); });
  op("Texture_Position", FN(Texture_Position), "Tfff", Anywhere, 2, gen_tex3,
     RUN { x.expect(fx::Texture_Position(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the texture"); });
  op("Texture_Rotate", FN(Texture_Rotate), "Tfff", Anywhere, 2, gen_tex3,
     RUN { x.expect(fx::Texture_Rotate(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the texture"); });
  op("Texture_Clamp", FN(Texture_Clamp), "Tii", Anywhere, 2,
     GEN { c.a[0].ref = g.tex(false); c.a[1].i = g.mode(2); c.a[2].i = g.mode(2); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Texture_Clamp(r[0].h, r[1].i, r[2].i) == r[0].h, "result", "did not return the texture"); });
  // The value is also stored in the model, where Texture_GetCoordSet looks up what it should read
  // back. Texture_SetName and Texture_GetName work as the same kind of pair.
  op("Texture_SetCoordSet", FN(Texture_SetCoordSet), "Ti", Anywhere, 1,
     GEN { c.a[0].ref = g.tex(false); c.a[1].i = g.i(); return c.a[0].ref != kNull; }, RUN {
       x.expect(fx::Texture_SetCoordSet(r[0].h, r[1].i) == r[1].i, "result", "did not return the value");
       x.m.textures[c.a[0].ref].coord_set = r[1].i;
     });
  op("Texture_GetCoordSet", FN(Texture_GetCoordSet), "T", Anywhere, 1, GEN { c.a[0].ref = g.tex(true); return true; }, RUN {
    const TextureModel *t = texture_of(x, c.a[0].ref);
    const int v = fx::Texture_GetCoordSet(r[0].h);
    x.expect(v == (t ? t->coord_set : 0), "getter", "gave %d, expected %d", v, t ? t->coord_set : 0);
  });
  op("Texture_SetName", FN(Texture_SetName), "Ti", Anywhere, 1,
     GEN { c.a[0].ref = g.tex(false); c.a[1].i = g.i(); return c.a[0].ref != kNull; }, RUN {
       x.expect(fx::Texture_SetName(r[0].h, r[1].i) == r[1].i, "result", "did not return the value");
       x.m.textures[c.a[0].ref].name = r[1].i;
     });
  op("Texture_GetName", FN(Texture_GetName), "T", Anywhere, 1, GEN { c.a[0].ref = g.tex(true); return true; }, RUN {
    const TextureModel *t = texture_of(x, c.a[0].ref);
    const int v = fx::Texture_GetName(r[0].h);
    x.expect(v == (t ? t->name : 0), "getter", "gave %d, expected %d", v, t ? t->name : 0);
  });

  // -- texture units and the binding stack
  op("Texture_InitSystem", FN(Texture_InitSystem), "", Anywhere, 1, NOGEN, RUN {
    const intptr_t s = fx::Texture_InitSystem();
    x.expect(s != 0, "scratch", "returned no ScratchPoint");
    x.m.add(x.key, s, HScratch);
    x.m.scratch = x.key;
    x.m.init = true;
    x.m.top = 0;
  }, HScratch);
  // Texture units 0 to 3 most of the time, otherwise any integer, so that an invalid unit number
  // reaches the library now and then.
  auto gen_unit = [](G &g, Call &c) -> bool {
    c.a[0].ref = g.tex(true);
    c.a[1].i = g.chance(0.85) ? g.range(0, 3) : g.i();
    return true;
  };
  op("Texture_Activate", FN(Texture_Activate), "Ti", Outside, 8, gen_unit, RUN { fx::Texture_Activate(r[0].h, r[1].i); });
  op("Texture_Off", FN(Texture_Off), "Ti", Outside, 5, gen_unit, RUN { fx::Texture_Off(r[0].h, r[1].i); });
  op("Texture_AllOff", FN(Texture_AllOff), "", Outside, 3, NOGEN, RUN { fx::Texture_AllOff(); });
  // The model's level stops at kLevels - 1, so a push on a full stack leaves it unchanged. About
  // one call in 2000 becomes a burst of 2540 to 2600 pushes, because single pushes would hardly
  // ever pile up that high.
  op("Texture_Push", FN(Texture_Push), "", Anywhere, 3,
     GEN { if (g.chance(0.0005)) c.repeat = static_cast<uint32_t>(g.range(2540, 2600)); return true; },
     RUN { fx::Texture_Push(); if (x.m.top < kLevels - 1) ++x.m.top; });
  // The returned value is the level after the pop: from level 3 it must be 2, and at level 0 it
  // stays 0. Lowering the model first makes both cases one comparison. The rare bursts run the
  // stack down to the bottom and past it.
  op("Texture_Pop", FN(Texture_Pop), "", Outside, 4,
     GEN { if (g.chance(0.0005)) c.repeat = static_cast<uint32_t>(g.range(2, 2600)); return true; },
     RUN {
       const int v = fx::Texture_Pop();
       if (x.m.top > 0) --x.m.top;
       x.expect(v == x.m.top, "level", "returned level %d, expected %d", v, x.m.top);
     });
  op("Texture_Setup", FN(Texture_Setup), "T", Outside, 3, GEN { c.a[0].ref = g.tex(true); return true; },
     RUN { fx::Texture_Setup(r[0].h); });

  // -- particle kinds, valves and emitters
  op("CreateParticle", FN(CreateParticle), "T", Anywhere, 2, GEN { c.a[0].ref = g.tex(true); return true; }, RUN {
    const intptr_t p = fx::CreateParticle(r[0].h);
    x.expect(p != 0, "create", "returned 0");
    x.m.add(x.key, p, HKindP);
    x.m.particles[x.key] = ParticleModel{};
  }, HKindP);
  // The fade decides how long a particle lives. Half the draws use 0.05, 30 percent a value up to
  // 0.3, 5 percent zero, which keeps it alive for good, and the rest any float. A negative fade
  // makes alpha grow, and a NaN keeps the particle from being removed.
  op("Particle_SetAlpha", FN(Particle_SetAlpha), "Pff", Anywhere, 3,
     GEN {
       c.a[0].ref = g.particle();
       c.a[1].f = g.unit_f();
       const double p = g.unit();
       c.a[2].f = p < 0.5 ? 0.05f : p < 0.8 ? static_cast<float>(g.unit() * 0.3) : p < 0.85 ? 0.0f : g.f();
       return c.a[0].ref != kNull;
     },
     RUN {
       x.expect(fx::Particle_SetAlpha(r[0].h, r[1].f, r[2].f) == r[0].h, "result", "did not return the particle");
       ParticleModel *p = particle_of(x, c.a[0].ref);
       p->alpha = r[1].f;
       p->fade = r[2].f;
     });
  // The weight is remembered in the model so that Particle_GetWeight can check it, both for kinds
  // and for live particles, which start with a copy of their parent's values.
  op("Particle_SetWeight", FN(Particle_SetWeight), "Pf", Anywhere, 2,
     GEN { c.a[0].ref = g.particle(); c.a[1].f = g.chance(0.7) ? static_cast<float>(g.unit() * 0.1) : g.f(); return c.a[0].ref != kNull; },
     RUN {
       x.expect(fx::Particle_SetWeight(r[0].h, r[1].f) == r[0].h, "result", "did not return the particle");
       particle_of(x, c.a[0].ref)->weight = r[1].f;
     });
  // Compared byte for byte after conversion to float, with any NaN equal to any other, since f()
  // can supply a NaN as weight.
  op("Particle_GetWeight", FN(Particle_GetWeight), "P", Anywhere, 2, GEN { c.a[0].ref = g.particle(); return c.a[0].ref != kNull; },
     RUN {
       const float v = fx::Particle_GetWeight(r[0].h);
       const float e = static_cast<float>(particle_of(x, c.a[0].ref)->weight);
       x.expect(std::memcmp(&v, &e, sizeof v) == 0 || (std::isnan(v) && std::isnan(e)), "weight", "gave %g, expected %g",
                static_cast<double>(v), static_cast<double>(e));
     });
  op("CreateValve", FN(CreateValve), "", Anywhere, 1, NOGEN, RUN {
    const intptr_t v = fx::CreateValve();
    x.expect(v != 0, "create", "returned 0");
    x.m.add(x.key, v, HValve);
  }, HValve);
  op("ValveOffset", FN(ValveOffset), "Vfff", Anywhere, 1,
     GEN { c.a[0].ref = g.pick(HValve); for (int k = 1; k < 4; ++k) c.a[k].f = g.f(); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::ValveOffset(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the valve"); });
  op("Valve_spawnType", FN(Valve_spawnType), "Vi", Anywhere, 1,
     GEN { c.a[0].ref = g.pick(HValve); c.a[1].i = g.i(); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Valve_spawnType(r[0].h, r[1].i) == r[1].i, "result", "did not return the type"); });
  op("Valve_particleIndex", FN(Valve_particleIndex), "Vi", Anywhere, 1,
     GEN { c.a[0].ref = g.pick(HValve); c.a[1].i = g.i(); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Valve_particleIndex(r[0].h, r[1].i) == r[1].i, "result", "did not return the index"); });
  op("CreateEmitter", FN(CreateEmitter), "", Anywhere, 1, NOGEN, RUN {
    const intptr_t e = fx::CreateEmitter();
    x.expect(e != 0, "create", "returned 0");
    x.m.add(x.key, e, HEmitter);
  }, HEmitter);
  // The slot runs from -1 to 255 in most draws and must be returned as given, valid or not. The
  // generator gives up unless both an emitter and a valve exist.
  op("Emitter_setValve", FN(Emitter_setValve), "EVi", Anywhere, 2,
     GEN { c.a[0].ref = g.pick(HEmitter); c.a[1].ref = g.pick(HValve); c.a[2].i = g.index_near(255); return c.a[0].ref != kNull && c.a[1].ref != kNull; },
     RUN { x.expect(fx::Emitter_setValve(r[0].h, r[1].h, r[2].i) == r[2].i, "result", "did not return the slot"); });
  op("Emitter_setParticle", FN(Emitter_setParticle), "EPi", Anywhere, 2,
     GEN { c.a[0].ref = g.pick(HEmitter); c.a[1].ref = g.particle(); c.a[2].i = g.index_near(255); return c.a[0].ref != kNull && c.a[1].ref != kNull; },
     RUN { x.expect(fx::Emitter_setParticle(r[0].h, r[1].h, r[2].i) == r[2].i, "result", "did not return the slot"); });
  // The result must be a second emitter, not the one passed in. It is registered like a created
  // one and can itself be spawned from later.
  op("Emitter_Spawn", FN(Emitter_Spawn), "Effffff", Anywhere, 1,
     GEN { c.a[0].ref = g.pick(HEmitter); for (int k = 1; k < 7; ++k) c.a[k].f = g.f(); return c.a[0].ref != kNull; },
     RUN {
       const intptr_t e = fx::Emitter_Spawn(r[0].h, r[1].f, r[2].f, r[3].f, r[4].f, r[5].f, r[6].f);
       x.expect(e != 0 && e != r[0].h, "spawn", "returned no new emitter");
       x.m.add(x.key, e, HEmitter);
     },
     HEmitter);
  op("Camera_Set", FN(Camera_Set), "ffffff", Anywhere, 1, GEN { for (int k = 0; k < 6; ++k) c.a[k].f = g.f(); return true; },
     RUN { fx::Camera_Set(r[0].f, r[1].f, r[2].f, r[3].f, r[4].f, r[5].f); });

  // -- live particles
  op("part", FN(part), "Pffffff", Anywhere, 8,
     GEN {
       c.a[0].ref = g.particle();
       c.a[1].f = g.coord();
       c.a[2].f = g.coord();
       c.a[3].f = g.chance(0.9) ? static_cast<float>(g.unit() * 12) : g.f();
       for (int k = 4; k < 7; ++k) c.a[k].f = g.chance(0.9) ? static_cast<float>(g.unit() * 4 - 2) : g.f();
       if (g.chance(0.0001)) c.repeat = static_cast<uint32_t>(kMaxLive + 2);  // fill the list
       return c.a[0].ref != kNull;
     },
     RUN {
       const ParticleModel from = *particle_of(x, c.a[0].ref);
       const bool full = x.m.lives.size() >= static_cast<size_t>(kMaxLive);
       const intptr_t p = fx::part(r[0].h, r[1].f, r[2].f, r[3].f, r[4].f, r[5].f, r[6].f);
       if (full) {
         // With kMaxLive particles alive the list is full and the call must refuse. The model is
         // then left as it is, so no key is registered for this repetition. The rare repeat of
         // kMaxLive + 2 reaches this case even from an empty list.
         x.expect(p == 0, "full list", "spawned a particle with %d already alive", kMaxLive);
         return;
       }
       x.expect(p != 0, "spawn", "returned 0 with %zu alive", x.m.lives.size());
       x.m.add(x.key, p, HLive);
       ParticleModel pm = from;
       pm.live_pos = x.m.lives.size();
       x.m.particles[x.key] = pm;
       x.m.lives.push_back(x.key);
     },
     HLive);
  // Replays the ageing rule for each live particle so that model and library drop the same ones; a
  // particle the model kept too long would be passed on as a released record. With alpha 1 and
  // fade 0.05 it survives 19 updates at about 0.05 and goes at the 20th.
  op("Particle_Update", FN(Particle_Update), "", Anywhere, 6, NOGEN, RUN {
    fx::Particle_Update();
    for (size_t i = 0; i < x.m.lives.size();) {
      ParticleModel &p = x.m.particles[x.m.lives[i]];
      p.alpha -= p.fade;
      // live_remove moves the last entry into position i, so i advances just when the particle
      // stays; otherwise the moved one would miss its update. The reference p is not valid after
      // the removal. A NaN alpha fails this comparison and the particle lives on.
      if (p.alpha < 0.02)
        live_remove(x.m, i);
      else
        ++i;
    }
  });
  // Drawing a full list is slow in a software renderer: rarer when it is long.
  op("Render_Particle2D", FN(Render_Particle2D), "", Outside, 1,
     GEN { return g.m.lives.size() < 300 || g.chance(0.02); }, RUN { fx::Render_Particle2D(); });

  // -- entities and surfaces
  op("Entity_Make", FN(Entity_Make), "", Anywhere, 1, NOGEN, RUN {
    const intptr_t e = fx::Entity_Make();
    x.expect(e != 0, "create", "returned 0");
    x.m.add(x.key, e, HEntity);
    x.m.entities[x.key] = EntityModel{};
  }, HEntity);
  op("Entity_Position", FN(Entity_Position), "Nfff", Anywhere, 1,
     GEN { c.a[0].ref = g.pick(HEntity); for (int k = 1; k < 4; ++k) c.a[k].f = g.f(); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Entity_Position(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the entity"); });
  op("Entity_Rotate", FN(Entity_Rotate), "Nfff", Anywhere, 1,
     GEN { c.a[0].ref = g.pick(HEntity); for (int k = 1; k < 4; ++k) c.a[k].f = g.f(); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Entity_Rotate(r[0].h, r[1].f, r[2].f, r[3].f) == r[0].h, "result", "did not return the entity"); });
  // One call in five passes a null entity on purpose, and having no entity at all does not stop it
  // either, unlike the other two entity setters above.
  op("Entity_Move", FN(Entity_Move), "Nfff", Anywhere, 1,
     GEN { c.a[0].ref = g.chance(0.2) ? kNull : g.pick(HEntity); for (int k = 1; k < 4; ++k) c.a[k].f = g.f(); return true; },
     RUN { fx::Entity_Move(r[0].h, r[1].f, r[2].f, r[3].f); });
  op("Entity_Surface", FN(Entity_Surface), "NSi", Anywhere, 3,
     GEN {
       c.a[0].ref = g.pick(HEntity);
       c.a[1].ref = g.pick(HSurface);
       int n = 0;
       if (c.a[0].ref != kNull) n = static_cast<int>(g.m.entities.at(c.a[0].ref).surfaces.size());
       c.a[2].i = g.index_near(n + 1);
       if (g.chance(0.001)) {  // fill the entity to its last slot and beyond
         // The slot stays at kSlots - 1 for all repetitions. Each call first appends, as the slot
         // lies past the end, until the list holds kSlots surfaces; the remaining calls replace
         // the last one.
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
       if (slot == static_cast<int>(list.size()))
         list.push_back(c.a[1].ref);
       else
         list[static_cast<size_t>(slot)] = c.a[1].ref;
     });
  // A slot in use must give the handle of the surface stored there last; a negative slot or one at
  // or past the end must give 0. The generator draws up to two slots past the last one in use.
  op("Entity_GetSurface", FN(Entity_GetSurface), "Ni", Anywhere, 3,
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
                e == 0 ? "0" : v ? "another surface" : "its surface");
     });
  op("Surface_Make", FN(Surface_Make), "", Anywhere, 1, NOGEN, RUN {
    const intptr_t s = fx::Surface_Make();
    x.expect(s != 0, "create", "returned 0");
    x.m.add(x.key, s, HSurface);
    x.m.surfaces[x.key] = SurfaceModel{};
  }, HSurface);
  // The count is drawn from 0 to the array's own length, and is 0 for a null array, so the surface
  // is not told of more vertices than exist. The model keeps the pool index and the count, which
  // surface_ready needs later.
  op("Surface_SetVerts", FN(Surface_SetVerts), "SAi", Anywhere, 2,
     GEN {
       c.a[0].ref = g.pick(HSurface);
       c.a[1].ref = floats_or_null(g);
       const int n = c.a[1].ref == kNull ? 0 : pools().floats[c.a[1].ref & ~kPool].n3;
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
  // Counts may cover just the first triangles of the array. Whether their indices fit the vertices
  // is not decided here, since the vertices can be set afterwards; surface_ready decides it before
  // tangents are generated.
  op("Surface_SetTris", FN(Surface_SetTris), "SIi", Anywhere, 2,
     GEN {
       c.a[0].ref = g.pick(HSurface);
       c.a[1].ref = g.chance(0.08) ? kNull : g.pool(pools().ints.size());
       const int n = c.a[1].ref == kNull ? 0 : pools().ints[c.a[1].ref & ~kPool].ntri;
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
  // Returns the array's address, unlike the vertex and triangle setters, which return the surface.
  // No count is passed, so the length is compared with the vertex count in surface_ready.
  op("Surface_SetNormals", FN(Surface_SetNormals), "SA", Anywhere, 2,
     GEN { c.a[0].ref = g.pick(HSurface); c.a[1].ref = floats_or_null(g); return c.a[0].ref != kNull; },
     RUN {
       x.expect(fx::Surface_SetNormals(r[0].h, r[1].h) == r[1].h, "result", "did not return the address");
       SurfaceModel &s = x.m.surfaces[c.a[0].ref];
       s.normals = pool_index(c.a[1]);
       s.normals_set = true;
     });
  // Colours leave no trace in the model, as surface_ready has no condition on them.
  op("Surface_SetColors", FN(Surface_SetColors), "SA", Anywhere, 1,
     GEN { c.a[0].ref = g.pick(HSurface); c.a[1].ref = floats_or_null(g); return c.a[0].ref != kNull; },
     RUN { x.expect(fx::Surface_SetColors(r[0].h, r[1].h) == r[1].h, "result", "did not return the address"); });
  // Coordinate set 0 gets 60 percent of the draws because tangents depend on it; the model tracks
  // that set alone. A null array there makes coords0 -1, and tangent generation then returns
  // without reading anything.
  op("Surface_SetCoords", FN(Surface_SetCoords), "SAi", Anywhere, 3,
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
  // The predicate at the end keeps the call from being issued while an array is unset or too
  // short. It runs in next() when the call is drawn and in resolve() just before it is made.
  op("Surface_GenTangents", FN(Surface_GenTangents), "S", Anywhere, 3,
     GEN { c.a[0].ref = g.pick(HSurface); return c.a[0].ref != kNull; },
     RUN {
       fx::Surface_GenTangents(r[0].h);
       generated(x.m, c.a[0].ref);
     },
     HCount, [](const Model &m, const Call &c) { return surface_ready(m, c.a[0].ref); });
  // Works on all surfaces of the entity, so a single one that is not ready blocks the call. An
  // entity without surfaces qualifies, and the call then has nothing to generate.
  op("Entity_GenTangents", FN(Entity_GenTangents), "N", Anywhere, 2,
     GEN { c.a[0].ref = g.pick(HEntity); return c.a[0].ref != kNull; },
     RUN {
       fx::Entity_GenTangents(r[0].h);
       for (uint64_t s : x.m.entities[c.a[0].ref].surfaces) generated(x.m, s);
     },
     HCount, [](const Model &m, const Call &c) {
       auto it = m.entities.find(c.a[0].ref);
       if (it == m.entities.end()) return false;
       for (uint64_t s : it->second.surfaces)
         if (!surface_ready(m, s)) return false;
       return true;
     });
  // Before the first generation the result must be 0. Later it is an array of four floats per
  // vertex, of which the fourth, at 4k + 3, must be exactly 1 or -1. Its length is the vertex
  // count at the time of generation, not the present one.
  op("Surface_GetTangents", FN(Surface_GetTangents), "S", Anywhere, 2,
     GEN { c.a[0].ref = g.pick(HSurface); return c.a[0].ref != kNull; },
     RUN {
       const SurfaceModel &s = x.m.surfaces[c.a[0].ref];
       const intptr_t a = fx::Surface_GetTangents(r[0].h);
       if (!s.generated) {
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

  // -- view frustum
  op("GetFrustum", FN(GetFrustum), "", Outside, 2, NOGEN, RUN { fx::GetFrustum(); x.m.frustum = true; });
  // Values mostly from -2 to 2, near the clip cube. It fills four arguments for all its users;
  // PointInFrustum has three letters in its signature and leaves the fourth unread.
  auto gen4 = [](G &g, Call &c) -> bool {
    for (int k = 0; k < 4; ++k) c.a[k].f = g.chance(0.7) ? static_cast<float>(g.unit() * 4 - 2) : g.f();
    return true;
  };
  op("PointInFrustum", FN(PointInFrustum), "fff", Anywhere, 2, gen4, RUN {
    const int v = fx::PointInFrustum(r[0].f, r[1].f, r[2].f);
    x.expect(v == 0 || v == 1, "truth", "gave %d", v);
    // Zero planes give distance 0 for a finite point (an infinite one gives NaN).
    const bool finite = std::isfinite(r[0].f) && std::isfinite(r[1].f) && std::isfinite(r[2].f);
    if (!x.m.frustum && finite) x.expect(v == 0, "before GetFrustum", "gave %d before any GetFrustum", v);
  });
  op("SphereInFrustum", FN(SphereInFrustum), "ffff", Anywhere, 2, gen4, RUN {
    const int v = fx::SphereInFrustum(r[0].f, r[1].f, r[2].f, r[3].f);
    x.expect(v == 0 || v == 1, "truth", "gave %d", v);
  });
  op("SphereDistFrustum", FN(SphereDistFrustum), "ffff", Anywhere, 2, gen4,
     RUN { fx::SphereDistFrustum(r[0].f, r[1].f, r[2].f, r[3].f); });
  // As with the point test, a finite cube must be reported outside before the first GetFrustum; a
  // NaN or infinite argument is exempt from that check.
  op("CubeInFrustum", FN(CubeInFrustum), "ffff", Anywhere, 2, gen4, RUN {
    const int v = fx::CubeInFrustum(r[0].f, r[1].f, r[2].f, r[3].f);
    x.expect(v == 0 || v == 1, "truth", "gave %d", v);
    const bool finite = std::isfinite(r[0].f) && std::isfinite(r[1].f) && std::isfinite(r[2].f) && std::isfinite(r[3].f);
    if (!x.m.frustum && finite) x.expect(v == 0, "before GetFrustum", "gave %d before any GetFrustum", v);
  });
  op("SphereFrustumState", FN(SphereFrustumState), "ffff", Anywhere, 2, gen4, RUN {
    const int v = fx::SphereFrustumState(r[0].f, r[1].f, r[2].f, r[3].f);
    x.expect(v >= 0 && v <= 2, "state", "gave %d", v);
  });
  op("CubeFrustumState", FN(CubeFrustumState), "ffff", Anywhere, 2, gen4, RUN {
    const int v = fx::CubeFrustumState(r[0].f, r[1].f, r[2].f, r[3].f);
    x.expect(v >= 0 && v <= 2, "state", "gave %d", v);
  });

  // -- ZintuFx: loader and queries
  op("glInitExt", FN(glInitExt), "", Outside, 1, NOGEN, RUN {
    const int v = fx::glInitExt();
    x.expect(v == 0 || v == 1, "truth", "gave %d", v);
    x.m.loader = true;
  });
  // `fn` and `call` hold the same address under two types: one lets the table test whether the
  // export is bound, the other lets the shared body call it.
  struct Query {
    const char *name;
    void **fn;
    int32_t (**call)();
  };
  // Static because the RUN lambda in the loop below uses it without a capture, and because it has
  // to outlive build().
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
  for (const Query &q : queries) {
    // One body serves all the queries. It cannot capture which one it belongs to, so it finds its
    // entry by comparing names with the current operation, and the names must be unique for that.
    op(q.name, q.fn, "", Anywhere, 1, NOGEN, RUN {
      for (const Query &qq : queries)
        if (std::strcmp(qq.name, x.op->name) == 0) {
          const int v = (*qq.call)();
          x.expect(v == 0 || v == 1, "truth", "gave %d", v);
          // Before glInitExt nothing has been looked up, so support must be denied whatever the
          // driver offers.
          if (!x.m.loader) x.expect(v == 0, "before the loader", "gave %d before glInitExt", v);
        }
    });
  }
  op("glComp1", FN(glComp1), "", Anywhere, 1, NOGEN,
     RUN { x.expect(fx::glComp1() == 0, "constant", "did not return 0"); });

  // -- ZintuFx: forwarding wrappers
  auto gen_unit_enum = [](G &g, Call &c) -> bool {
    // Usually one of the first eight unit enums, otherwise an integer reinterpreted as unsigned,
    // where -1 becomes 0xFFFFFFFF.
    c.a[0].u = g.chance(0.85) ? GL_TEXTURE0 + static_cast<uint32_t>(g.range(0, 7)) : static_cast<uint32_t>(g.i());
    return true;
  };
  op("glActiveTexUnit", FN(glActiveTexUnit), "u", Outside, 2, gen_unit_enum, RUN { fx::glActiveTexUnit(r[0].u); });
  op("glClientActiveTexUnit", FN(glClientActiveTexUnit), "u", Outside, 2, gen_unit_enum,
     RUN { fx::glClientActiveTexUnit(r[0].u); });
  op("glBindBufferObj", FN(glBindBufferObj), "uu", Outside, 2,
     GEN { c.a[0].u = target(g); c.a[1].u = buffer_name(g); return true; },
     RUN { fx::glBindBufferObj(r[0].u, r[1].u); });
  // The value lives in its own heap block of exactly four bytes, so AddressSanitizer notices a
  // write beyond it. The preset -7 shows whether anything was written, which must not happen
  // before glInitExt.
  op("glGetBufferParObj", FN(glGetBufferParObj), "uu", Outside, 1,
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
  // Whether data is passed is drawn before the size, since the size depends on it. With data the
  // unusual sizes are just negative, because GL would read a large one past the end of the byte
  // pool; without data they may go up to a megabyte.
  op("glBufferDataObj", FN(glBufferDataObj), "uibu", Outside, 2,
     GEN {
       static const uint32_t usages[] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, 0x1234};
       c.a[0].u = target(g);
       c.a[2].i = g.chance(0.8) ? 1 : 0;  // data: the harness's bytes, or none
       c.a[1].i = g.chance(0.85) ? g.range(0, 4096) : c.a[2].i ? -g.range(1, 9) : g.range(-9, 1 << 20);
       c.a[3].u = usages[g.range(0, 3)];
       return true;
     },
     RUN { fx::glBufferDataObj(r[0].u, r[1].i, r[2].i ? reinterpret_cast<intptr_t>(pools().bytes.data()) : 0, r[3].u); });
  // The data pointer is the byte pool in all cases and the size at most 4096, so the source is
  // long enough. Offsets may be far outside the buffer, which GL has to reject.
  op("glBufferSubDataObj", FN(glBufferSubDataObj), "uiib", Outside, 2,
     GEN {
       c.a[0].u = target(g);
       c.a[1].i = g.chance(0.85) ? g.range(0, 4096) : g.i();
       c.a[2].i = g.chance(0.9) ? g.range(0, 4096) : -g.range(1, 9);
       c.a[3].i = 1;
       return true;
     },
     RUN { fx::glBufferSubDataObj(r[0].u, r[1].i, r[2].i, reinterpret_cast<intptr_t>(pools().bytes.data())); });
  // At least one name is allocated, so a zero or negative count still comes with a valid address.
  // Deleted names stay in the model's list, and later calls will use some of them again.
  op("glDeleteBuffersObj", FN(glDeleteBuffersObj), "ii", Outside, 1,
     GEN { c.a[0].i = g.chance(0.9) ? g.range(0, 4) : -g.range(1, 5); c.a[1].i = g.range(0, 3); return true; },
     RUN {
       const int n = std::max(r[0].i, 1);
       uint32_t *names = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(n)));
       for (int k = 0; k < n; ++k) {
         const size_t b = x.m.buffers.size();
         // Takes neighbours from the known names, wrapping around: with {5, 6, 7}, start 2 and
         // count 3 the names are 7, 5, 6. Without known names it uses 1, 2, 3 and so on.
         names[k] = b ? x.m.buffers[(static_cast<size_t>(r[1].i) + static_cast<size_t>(k)) % b] : static_cast<uint32_t>(k + 1);
       }
       fx::glDeleteBuffersObj(r[0].i, reinterpret_cast<intptr_t>(names));
       std::free(names);
     });
  // The zeroed array shows whether names were written: before glInitExt the first must still be 0.
  // At most 64 names are remembered, while further ones are still generated in GL.
  op("glGenBuffersObj", FN(glGenBuffersObj), "i", Outside, 1,
     GEN { c.a[0].i = g.chance(0.9) ? g.range(0, 4) : -g.range(1, 5); return true; },
     RUN {
       const int n = std::max(r[0].i, 1);
       uint32_t *names = static_cast<uint32_t *>(std::calloc(static_cast<size_t>(n), sizeof(uint32_t)));
       fx::glGenBuffersObj(r[0].i, reinterpret_cast<intptr_t>(names));
       if (!x.m.loader) x.expect(names[0] == 0, "no loader", "wrote names before glInitExt");
       for (int k = 0; k < r[0].i; ++k)
         if (names[k] != 0 && x.m.buffers.size() < 64) x.m.buffers.push_back(names[k]);
       std::free(names);
     });
  op("glIsBufferObj", FN(glIsBufferObj), "u", Outside, 1, GEN { c.a[0].u = buffer_name(g); return true; }, RUN {
    const int v = fx::glIsBufferObj(r[0].u);
    x.expect(v == 0 || v == 1, "truth", "gave %d", v);
    if (!x.m.loader) x.expect(v == 0, "no loader", "gave %d before glInitExt", v);
  });
  op("glMapBufferObj", FN(glMapBufferObj), "uu", Outside, 1,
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
  // No mapping is tracked, so this may come without an earlier glMapBufferObj; the result must be
  // 0 or 1 either way.
  op("glUnmapBufferObj", FN(glUnmapBufferObj), "u", Outside, 1, GEN { c.a[0].u = target(g); return true; }, RUN {
    const int v = fx::glUnmapBufferObj(r[0].u);
    x.expect(v == 0 || v == 1, "truth", "gave %d", v);
  });
  op("glLockArrays", FN(glLockArrays), "ii", Outside, 1,
     GEN { c.a[0].i = g.chance(0.8) ? g.range(0, 10) : g.i(); c.a[1].i = g.chance(0.8) ? g.range(0, 100) : g.i(); return true; },
     RUN { fx::glLockArrays(r[0].i, r[1].i); });
  op("glUnlockArrays", FN(glUnlockArrays), "ii", Outside, 1, GEN { c.a[0].i = g.i(); c.a[1].i = g.i(); return true; },
     RUN { fx::glUnlockArrays(r[0].i, r[1].i); });
  op("glRadialFog", FN(glRadialFog), "", Outside, 1, NOGEN, RUN { fx::glRadialFog(); });

  // -- ZintuFx: utilities
  op("speed", FN(speed), "", Anywhere, 1, NOGEN, RUN { x.expect(fx::speed() == 53, "constant", "did not return 53"); });
  // Five percent pass null, ten percent the previous result, three percent the long text. The
  // input is copied before the call, because a previous result may lie in memory the library
  // writes again. Texts of up to nine bytes may come back shorter, longer ones must keep their
  // length.
  op("ShuffleString", FN(ShuffleString), "s", Anywhere, 2,
     GEN {
       const double p = g.unit();
       const size_t n = pools().strings.size();
       if (p < 0.05) c.a[0].ref = kNull;
       else if (p < 0.15) c.a[0].ref = kPrev;
       else if (p < 0.18) c.a[0].ref = kPool | (n - 1);  // the long one
       else c.a[0].ref = kPool | static_cast<uint64_t>(g.range(0, static_cast<int>(n) - 2));
       return c.a[0].ref != kPrev || g.m.shuffled;
     },
     RUN {
       const std::string before = r[0].s ? r[0].s : "";
       const char *out = fx::ShuffleString(r[0].s);
       x.expect(out != nullptr, "result", "returned a null string");
       const size_t len = std::strlen(out);
       x.expect(len == before.size() || (len < before.size() && before.size() <= 9), "length",
                "shuffled %zu bytes into %zu", before.size(), len);
       if (len == before.size()) {
         size_t count[256] = {};
         for (unsigned char ch : before) ++count[ch];
         // The counts are unsigned and may wrap below zero on the way, but they return to 0
         // exactly when both texts hold the same bytes. Byte 0 is skipped in the comparison, as it
         // ends a string and cannot occur inside one.
         for (size_t k = 0; k < len; ++k) --count[static_cast<unsigned char>(out[k])];
         for (size_t k = 1; k < 256; ++k) x.expect(count[k] == 0, "permutation", "result is not a permutation of the text");
       }
       x.m.shuffled = true;
       x.m.shuffle_last = out;
     });
  // Checks both the result and each byte of the destination. Counts are mostly up to 600,
  // sometimes 4000 to 9000 and sometimes negative. A missing file, or a null buffer with a
  // positive count, must give 0.
  op("streamFile", FN(streamFile), "Fbi", Anywhere, 2,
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
         // The block has exactly `count` bytes, so a write past the end leaves the allocation and
         // AddressSanitizer reports it. For a count of 0 or less there are 16 bytes, which must
         // all stay untouched.
         buffer = static_cast<unsigned char *>(std::malloc(n));
         std::memset(buffer, 0xA5, n);
       }
       const int v = fx::streamFile(r[0].s, reinterpret_cast<intptr_t>(buffer), count);
       x.expect(v == 0 || v == 1, "truth", "gave %d", v);
       const FileInput *f = c.a[0].ref == kNull ? nullptr : &file_of(x, c.a[0]);
       if (f == nullptr || !f->exists) x.expect(v == 0, "missing file", "gave %d for a missing file", v);
       if (buffer == nullptr && count > 0) x.expect(v == 0, "null buffer", "gave %d for a null buffer", v);
       size_t expect_read = 0;
       if (v == 1 && f != nullptr && !f->dir && count > 0) expect_read = std::min(n, f->bytes.size());
       if (buffer != nullptr) {
         // The start must match the file and the rest must still hold the fill pattern. A
         // successful read of a 100-byte file with count 600 gives 100 file bytes followed by 500
         // of 0xA5; after a result of 0 the whole buffer must be unchanged.
         for (size_t k = 0; k < n; ++k) {
           const unsigned char e = k < expect_read ? f->bytes[k] : 0xA5;
           if (buffer[k] != e) {
             // fail() throws, so the buffer has to be released before it is called.
             std::free(buffer);
             x.fail("contents", "byte %zu of the buffer is wrong (file \"%s\", count %d)", k, f ? f->name.c_str() : "",
                    count);
           }
         }
         std::free(buffer);
       }
     });

  // -- host actions: the matrices GetFrustum and feedback read
  op("host_matrices", nullptr, "i", Outside, 2, GEN { c.a[0].i = g.range(0, 4); return true; }, RUN {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    switch (r[0].i) {
      // The identity loaded before the switch remains. After the switch the modelview matrix is
      // selected again, which gl_checks demands at the end of this action too.
      case 0: break;
      // The top edge is 0 and the bottom -256, so points with y from -256 to 0 are visible and
      // positive y lies above the picture.
      case 1: glOrtho(0, 256, -256, 0, -1, 1); break;
      case 2: glFrustum(-1, 1, -1, 1, 1, 100); break;
      // An all-zero projection cannot be inverted and gives every vertex a w of 0, so frustum
      // planes and projected points become degenerate.
      case 3: { const float z[16] = {}; glLoadMatrixf(z); break; }
      // An identity matrix except for a NaN in the first element, which spreads into whatever is
      // computed from x.
      default: { float n[16] = {}; n[0] = std::nanf(""); n[5] = 1; n[10] = 1; n[15] = 1; glLoadMatrixf(n); break; }
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (r[0].i == 2) glTranslatef(0, 0, -5);
  });
  return t;
}

}  // namespace

// Built on first use and kept until the process ends, so the pointers and references into it that
// X::op and next() hold stay valid.
const std::vector<Op> &ops() {
  static const std::vector<Op> table = build();
  return table;
}

// Draws the next call and returns false if no operation is bound for the current phase or 100
// draws in a row gave nothing usable. It changes just the call, not the model; the model moves on
// when the call is executed.
bool G::next(Call &c) {
  const auto &t = ops();
  // An unknown name gives position 0, the first operation, and not an error, so renaming one of
  // the two entries looked up below would silently change the start-up calls.
  auto find = [&](const char *name) {
    for (size_t k = 0; k < t.size(); ++k)
      if (std::strcmp(t[k].name, name) == 0) return static_cast<uint16_t>(k);
    return static_cast<uint16_t>(0);
  };
  // Start-up as most hosts do it: the loader, then the texture system.
  static const uint16_t init_ext = find("glInitExt"), init_sys = find("Texture_InitSystem");
  c = Call{};
  // The other 20 percent of sequences start with an ordinary draw, which is how the "before
  // glInitExt" checks get exercised.
  if (index == 0 && chance(0.8)) {
    c.op = init_ext;
    return true;
  }
  if (index == 1 && chance(0.8)) {
    c.op = init_sys;
    return true;
  }
  // Weighted choice among the bound operations allowed here.
  static std::vector<uint16_t> outside, inside;
  // Each operation is entered `weight` times, so a uniform pick is a weighted one: Render_Begin
  // with 8 is twice as likely as Render_Line with 4. Operations allowed anywhere go into both
  // tables. They are filled once from the bindings, so the libraries must be loaded before the
  // first call of next().
  if (outside.empty())
    for (size_t k = 0; k < t.size(); ++k) {
      if (t[k].fn != nullptr && *t[k].fn == nullptr) continue;
      for (int w = 0; w < t[k].weight; ++w) {
        if (t[k].where != Inside) outside.push_back(static_cast<uint16_t>(k));
        if (t[k].where != Outside) inside.push_back(static_cast<uint16_t>(k));
      }
    }
  const auto &table = m.in_begin ? inside : outside;
  if (table.empty()) return false;
  for (int tries = 0; tries < 100; ++tries) {
    // Reset for each try, because a generator that returned false may already have set arguments
    // or a repeat count that the next operation would inherit.
    c = Call{};
    c.op = table[static_cast<size_t>(range(0, static_cast<int>(table.size()) - 1))];
    const Op &o = t[c.op];
    // A try fails when the generator finds no record it needs, for example a surface before the
    // first Surface_Make, or when the precondition does not hold in the present model.
    if (o.gen(*this, c) && (o.allowed == nullptr || o.allowed(m, c))) return true;
  }
  return false;
}

}  // namespace fuzz
