// Issuing calls: resolving recorded arguments against the model, running an
// operation, and the GL checks after every call.
#include <GL/glew.h>

#include <cstdarg>
#include <cstdio>

#include "fx.h"
#include "ops.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC and MSVC announce AddressSanitizer with this macro; Clang is asked through __has_feature.
#  define FUZZ_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
// Nested rather than joined with &&, because a preprocessor without __has_feature cannot parse the
// call even after a false defined().
#    define FUZZ_ASAN 1
#  endif
#endif
#ifdef FUZZ_ASAN
#  include <sanitizer/asan_interface.h>
#endif

namespace fuzz {

// Never returns: it throws a Failure with two texts. The first is the operation and the fixed tag,
// free of run-dependent values; the second has the formatted details, cut at 2047 characters.
// Outside an operation the name is "?".
void Executor::fail(const char *tag, const char *fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  throw Failure{std::string(op ? op->name : "?") + ": " + tag, std::string(op ? op->name : "?") + ": " + buf};
}

// Variable arguments cannot be handed on to fail, so the text is formatted here and passed through
// "%s"; a percent sign in it is then not read as a format again.
void Executor::expect(bool ok, const char *tag, const char *fmt, ...) {
  if (ok) return;
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  fail(tag, "%s", buf);
}

namespace {

// 'P' takes two kinds and 'v' three, the latter for handles used as vectors. Vectors from the pool
// never get here, as resolve handles them first.
bool kind_ok(char letter, HandleKind k) {
  switch (letter) {
    case 'T': return k == HTexture;
    case 'P': return k == HParticle || k == HLive;
    case 'V': return k == HValve;
    case 'E': return k == HEmitter;
    case 'N': return k == HEntity;
    case 'S': return k == HSurface;
    case 'v': return k == HScratch || k == HValve || k == HEntity;
    default: return false;
  }
}

}  // namespace

// Turns recorded references into real arguments in r. False means the call does not apply in the
// present state, which is normal in a reduced sequence whose earlier calls were dropped; r may
// then be partly filled.
bool Executor::resolve(const Call &c, Arg *r) {
  if (op->where == Inside && !m.in_begin) return false;
  if (op->where == Outside && m.in_begin) return false;
  const Pools &p = pools();
  for (int k = 0; op->sig[k]; ++k) {
    const Value v = c.a[k];
    const char letter = op->sig[k];
    switch (letter) {
      case 'i':
      case 'b': r[k].i = v.i; break;
      case 'u': r[k].u = v.u; break;
      case 'f': r[k].f = v.f; break;
      case 'T':
      case 'P':
      case 'V':
      case 'E':
      case 'N':
      case 'S':
      case 'v': {
        // Null leaves the slot as it was, so the result depends on how Arg starts out.
        if (v.ref == kNull) break;
        if (letter == 'v' && (v.ref & kPool)) {
          const size_t idx = v.ref & ~kPool;
          if (idx >= p.vecs.size()) return false;
          r[k].h = reinterpret_cast<intptr_t>(const_cast<float *>(p.vecs[idx].data()));
          break;
        }
        auto it = m.handles.find(v.ref);
        // The maker may not have run, or its handle may be dead or of another kind; in each case
        // the call is skipped.
        if (it == m.handles.end() || !it->second.alive || !kind_ok(letter, it->second.kind)) return false;
        r[k].h = it->second.value;
        break;
      }
      case 'm': r[k].h = reinterpret_cast<intptr_t>(p.mats[(v.ref & ~kPool) % p.mats.size()].data()); break;
      case 'B':
        if (v.ref != kNull) r[k].h = reinterpret_cast<intptr_t>(p.bitmaps[(v.ref & ~kPool) % p.bitmaps.size()]);
        break;
      case 's':
        if (v.ref == kPreviousShuffle) {
          if (!m.shuffled) return false;
          r[k].s = m.shuffle_last;
        } else if (v.ref != kNull) {
          r[k].s = p.strings[(v.ref & ~kPool) % p.strings.size()].c_str();
        }
        break;
      case 'F':
        if (v.ref != kNull) r[k].s = in.files[(v.ref & ~kPool) % in.files.size()].path.c_str();
        break;
      case 'A':
        if (v.ref != kNull) r[k].h = reinterpret_cast<intptr_t>(p.floats[(v.ref & ~kPool) % p.floats.size()].v.data());
        break;
      case 'I':
        if (v.ref != kNull) r[k].h = reinterpret_cast<intptr_t>(p.ints[(v.ref & ~kPool) % p.ints.size()].v.data());
        break;
      default: break;
    }
  }
  // The operation's own condition comes last, after the bracket and handle checks have passed.
  return op->allowed == nullptr || op->allowed(m, c);
}

// Returns how many repetitions ran; 0 means the call was skipped. op is set first because resolve
// and fail read it.
uint64_t Executor::execute(uint32_t idx, const Call &c) {
  index = idx;
  op = &ops()[c.op];
  // fn points to the export's pointer: a null fn is a host step that runs, a null *fn an export
  // that is not bound.
  if (op->fn != nullptr && *op->fn == nullptr) return 0;
  uint64_t n = 0;
  for (uint32_t rep = 0; rep < c.repeat; ++rep) {
    Arg r[7];
    // Resolved anew each time, since a repetition can change the model. If the first of three
    // leaves its handle dead, the loop ends with n at 1.
    if (!resolve(c, r)) break;
    key = (static_cast<uint64_t>(idx) << 16) | rep;
    op->run(*this, c, r);
    ++n;
  }
  // Checked once after all repetitions, and not inside a primitive, where GL rejects state
  // queries.
  if (n > 0 && !m.in_begin) gl_checks();
  return n;
}

// What the libraries must leave after any call outside a primitive: no
// primitive open, the modelview matrix selected (Texture_Setup ends there and
// nothing else changes it), and render mode unless the harness itself is
// inside a tForm_Begin/tForm_End bracket. In feedback mode, the buffer GL
// writes into must still be allocated.
void Executor::gl_checks() {
  // A query inside glBegin/glEnd fails and leaves its output alone, so this value surviving
  // reveals an open primitive. It is tested first because the later queries would fail too.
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
  if (mode == GL_FEEDBACK) {
    void *buffer = nullptr;
    GLint size = 0;
    glGetPointerv(GL_FEEDBACK_BUFFER_POINTER, &buffer);
    glGetIntegerv(GL_FEEDBACK_BUFFER_SIZE, &size);
    // GL counts the buffer in floats, so 1024 means 4096 bytes to examine.
    if (buffer != nullptr && size > 0)
      expect(__asan_region_is_poisoned(buffer, static_cast<size_t>(size) * sizeof(float)) == nullptr,
             "feedback buffer freed", "GL is in feedback mode writing into released memory (%d floats)", size);
  }
#endif
}

// Closes what the sequence left open. The primitive goes first, since GL refuses a change of
// render mode inside one. A flag stays set if its closing export is not bound.
void Executor::finish() {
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

}  // namespace fuzz
