// The bad-input table: every kind of bad input the libraries are decided to
// survive, run in a fresh process each, with what it got. A row compares the
// GL state and what the host can read afterwards (a probe per row) with a run
// of the same set-up without the call, and records the GL calls the call
// itself made. The rows' expectations are checked too, so the table cannot
// quietly drift from the libraries.
#include <FreeImage.h>
#include <GL/glew.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_window.h"
#include "harness.h"
#include "image_bytes.h"
#include "recorder.h"

namespace fuzz {
namespace {

// State a row's set-up leaves for its call and probe.
struct Ctx {
  // Held by reference, so the Inputs must outlive the Ctx. Each row builds two of these, one in
  // the control child and one in the test child, and neither sees what the other stores.
  const Inputs &in;
  // Each handle is 0 until a set-up stores one, and it means something only inside the child
  // process that made it. A row that leaves `setup` at its default works with zeros here.
  intptr_t tex = 0, tex2 = 0, made = 0, loaded = 0, kind = 0, kind0 = 0, emitter = 0, valve = 0, entity = 0,
           surface = 0, scratch = 0;
  // The matrix is a quarter turn about the third axis, so multiplying (1, 2, 3) by it changes the
  // first two components whichever way it is read: (2, -1, 3) or (-2, 1, 3). Any write of the
  // product back into `vec` therefore shows up in a byte comparison.
  float vec[3] = {1, 2, 3};
  float mat[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  // A name in the inputs folder, or an absolute path as it is (/dev/zero).
  std::string path(const char *name) const { return name[0] == '/' ? name : in.dir + "/" + name; }
};

// The default set-up has to be a real function: calling an empty std::function throws, and
// print_table calls `setup` without testing it.
void none(Ctx &) {}
// The default probe gives the same empty text in both children, so the probe comparison holds and
// the row is judged by its result and GL calls alone.
std::string state_only(Ctx &) { return std::string(); }

// A row of the table. `call` describes what the host got back; a call that
// gives nothing back returns an empty string, and its result is what the
// table saw: "nothing" when it made no GL call and left the GL state as it
// was.
struct Row {
  // Row keeps the bare pointer, so the text must live as long as the rows do: a literal, or a
  // string with static storage. The rows are written with designated initializers, which must
  // follow the order of these members, so moving a member means reordering it in the rows that
  // name it.
  const char *input;
  // Names are separated by exactly a comma and a space, because print_table splits on that pair to
  // look for exports that are not built. A name containing a slash, such as
  // Texture_PickRed/Green/Blue, is shorthand for several and is passed over by that lookup.
  const char *exports;
  // Runs in the control child as well as in the test child, so whatever it changes is on both
  // sides of the comparison and cancels out.
  std::function<void(Ctx &)> setup = none;
  // Runs in the test child alone, between the two gl_state snapshots. Anything that should not
  // count as an effect of the call belongs in `setup`.
  std::function<std::string(Ctx &)> call;
  // Runs last in each child, after the second snapshot and the GL call count have been taken. It
  // may therefore change GL or library state itself, as the probes that pop the stack or turn all
  // textures off do.
  std::function<std::string(Ctx &)> probe = state_only;  // what the host can read afterwards
  // Compared with the final result text, so a call that returns an empty string is matched against
  // the derived words, such as "nothing". Even with "" here, a row fails when a child dies, when
  // its probe differs, or when its result holds one of the phrases print_table rejects.
  const char *expected = "";                             // the result it must get ("" for any)
  // Cannot be combined with `records_gl`: print_table does not accept the empty count of such a
  // row as proof that no call was made, so a row with both set would be reported as unexpected
  // each time.
  bool no_gl = false;                                    // and it must make no GL call
  bool loader = true;                                    // glInitExt before the set-up
  // The call watches its own GL calls with the recorder, which leaves the
  // table's own count of them empty.
  bool records_gl = false;
};

// Writes the GL state a host would notice into one line of text, so that before and after can be
// compared as strings. A piece of state that is not queried here can change without the table
// noticing; adding a query affects the comparison but not the printed table, which never shows
// this text.
std::string gl_state() {
  std::ostringstream s;
  GLint v[4];
  auto geti = [&](GLenum e) {
    // Preset so that a query GL rejects, and therefore leaves unwritten, reads as -1 in both
    // snapshots instead of repeating the value of the query before it.
    v[0] = -1;
    glGetIntegerv(e, v);
    s << v[0] << ' ';
  };
  geti(GL_MATRIX_MODE);
  geti(GL_RENDER_MODE);
  geti(GL_BLEND);
  geti(GL_BLEND_SRC);
  geti(GL_BLEND_DST);
  geti(GL_ALPHA_TEST);
  geti(GL_ALPHA_TEST_FUNC);
  geti(GL_DEPTH_WRITEMASK);
  geti(GL_ATTRIB_STACK_DEPTH);
  geti(GL_UNPACK_ALIGNMENT);
  geti(GL_ARRAY_BUFFER_BINDING);
  // The pointer is null until the loader has filled it, so the per-unit state is left out in that
  // case. Calling through it would crash the rows that run with `loader` off.
  if (glActiveTexture != nullptr) {
    geti(GL_ACTIVE_TEXTURE);
    geti(GL_CLIENT_ACTIVE_TEXTURE);
    // The loop below selects each unit in turn, so the selected one is remembered here and put
    // back afterwards. Without that, the snapshot taken before the call would itself change the
    // unit the call starts from.
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int u = 0; u < 8; ++u) {
      glActiveTexture(GL_TEXTURE0 + u);
      s << glIsEnabled(GL_TEXTURE_2D) << ' ';
      geti(GL_TEXTURE_BINDING_2D);
    }
    glActiveTexture(static_cast<GLenum>(active));
  }
  float f[16];
  glGetFloatv(GL_CURRENT_COLOR, f);
  for (int k = 0; k < 4; ++k) s << f[k] << ' ';
  glGetFloatv(GL_LINE_WIDTH, f);
  s << f[0] << ' ';
  glGetFloatv(GL_POINT_SIZE, f);
  s << f[0];
  // Empties GL's error flags so that an error from these queries is not blamed on a later call
  // that reads glGetError. It also means that an error raised by the row's call is not part of the
  // comparison; a row that cares must read it itself, as the feedback rows do.
  while (glGetError() != GL_NO_ERROR) {
  }
  return s.str();
}

// Formats with six significant digits, so 2555 stays "2555" while 1234567 becomes "1.23457e+06".
// NaN is spelled out by hand because printf may put a sign in front of it, and the table's text
// has to be the same on each run.
std::string num(double v) {
  if (std::isnan(v)) return "nan";
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string returns(double v) { return "returns " + num(v); }
// Leaves the handle's value out of the text, since an address can differ from run to run and the
// table is compared byte for byte. With `self` given, getting that same handle back is told apart
// from getting another one.
std::string returns_h(intptr_t h, intptr_t self = 0) {
  if (h == 0) return "returns 0";
  return self != 0 && h == self ? "returns the handle" : "returns a handle";
}

// GL calls of a texture bind sequence, for probes of the binding table.
std::string calls_of(const std::function<void()> &f, std::initializer_list<const char *> names) {
  // Takes over the recorder that print_table started around the row's call, which leaves the
  // table's own count empty. A row that uses this inside `call` must therefore set `records_gl`;
  // inside `probe` it makes no difference, because the count has been taken by then. The result
  // lists the calls in order, each followed by a semicolon.
  rec::start();
  f();
  const rec::Calls c = rec::only(rec::take(), names);
  std::string s;
  for (const auto &x : c) s += x + ";";
  return s;
}

// Makes the library's binding table visible through the binds and disables it issues while
// clearing it. This uses the table up, so it suits a probe, where nothing else follows.
std::string all_off_calls() {
  return calls_of([] { fx::Texture_AllOff(); }, {"glBindTexture", "glDisable"});
}

// Number of particles Render_Particle2D draws (two triangles each).
std::string particles_drawn() {
  // Takes one glColor4f as one particle, so the count depends on the library setting the colour
  // once for each particle it draws.
  rec::start();
  fx::Render_Particle2D();
  const rec::Calls c = rec::only(rec::take(), {"glColor4f"});
  return std::to_string(c.size()) + " particles drawn";
}

// Shows whether each of the first four slots is filled, not by which surface: an entity with slot
// 0 alone reads "S---". A surface replaced by another looks the same here, which is why the row
// that overfills an entity compares the handle in slot 2554 itself.
std::string surfaces_of(intptr_t e) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += fx::Entity_GetSurface(e, k) ? "S" : "-";
  return s;
}

// Relies on Texture_Pop returning the level it arrives at, with 0 for the base. From level 2549
// the loop counts 2548 pops that return above 0, and the added 1 stands for the pop that returned
// 0, giving 2549. At the base the first pop returns 0 at once, so the base and level 1 both read
// "popped 1 levels".
std::string stack_probe() {
  // Pops until the base, reporting the levels seen.
  int pops = 0, level = -1;
  while ((level = fx::Texture_Pop()) > 0) ++pops;
  return "popped " + std::to_string(pops + 1) + " levels";
}

// Prepares one texture of each origin the rows need: two created empty, one from Texture_Make,
// which has no pixels to pick from, and one loaded from a 7 x 5 image, whose last pixel is (6, 4).
// Rows that name coordinates or sizes depend on these dimensions.
void make_textures(Ctx &c) {
  c.tex = fx::Texture_Create2D(4, 4);
  c.tex2 = fx::Texture_Create2D(2, 2);
  c.made = fx::Texture_Make(99, 4, 4);
  c.loaded = fx::Texture_Load(c.path("24bpp_7x5.png").c_str());
}

// The rows, one function per family, in the order the table prints them;
// the families' call makers (stream, create, load, fb, ...) give the call of
// a new row of their kind in one line.
using Rows = std::vector<Row>;
const float nan = std::nanf(""), inf = INFINITY;

void draw_rows(Rows &r) {
  r.push_back({.input = "NaN and infinite coordinates",
               .exports = "Render_Quad, Render_Line, Render_Point, Render_TriFast",
               .call =
                   [=](Ctx &) {
                     rec::start();
                     fx::Render_Quad(nan, inf, -inf, 1e30f);
                     fx::Render_Line(nan, nan, inf, -inf);
                     fx::Render_Point(inf, nan);
                     fx::Render_Begin();
                     fx::Render_TriFast(nan, inf, -inf, nan, 0, 0);
                     fx::Render_End();
                     const rec::Calls v = rec::only(rec::take(), {"glVertex2f"});
                     // Quad and line four vertices each, point one, triangle three: every one
                     // but the triangle's (0, 0) is built from a NaN or an infinity.
                     size_t special = 0;
                     // Works on the recorded text of each call, where "inf" also matches "-inf".
                     // The test adds 0 or 1 for a vertex, so one with two special coordinates
                     // still counts once.
                     for (const std::string &x : v)
                       special += x.find("nan") != std::string::npos || x.find("inf") != std::string::npos;
                     // Both numbers must match exactly. Otherwise the counts become the result,
                     // which differs from the expected text, so the printed row says what was sent
                     // instead.
                     if (v.size() == 12 && special == 11) return std::string("vertices go to GL as given");
                     return std::to_string(v.size()) + " vertices sent, " + std::to_string(special) +
                            " of them not finite";
                   },
               .expected = "vertices go to GL as given",
               .records_gl = true});
  r.push_back({.input = "2D primitive before the loader is started",
               .exports = "Render_Quad, Render_Line, Render_Point",
               .call =
                   [](Ctx &) {
                     rec::start();
                     fx::Render_Quad(1, 2, 3, 4);
                     fx::Render_Line(1, 2, 3, 4);
                     fx::Render_Point(1, 2);
                     // Four vertices for the quad, four for the line and one for the point make
                     // the 9 in the expected text.
                     const auto v = rec::only(rec::take(), {"glVertex2f"});
                     return std::to_string(v.size()) + " vertices drawn, without texture coordinates";
                   },
               .expected = "9 vertices drawn, without texture coordinates",
               .loader = false,
               .records_gl = true});
  r.push_back({.input = "blend mode 8, -1, INT_MIN; alpha-test mode 5, -1",
               .exports = "Render_BlendMode, Render_AlphaTest",
               .call =
                   [](Ctx &) {
                     fx::Render_BlendMode(8);
                     fx::Render_BlendMode(-1);
                     fx::Render_BlendMode(INT32_MIN);
                     // The reference value is an ordinary 0.5, so the mode is the one thing out of
                     // range in these two calls.
                     fx::Render_AlphaTest(5, 0.5f);
                     fx::Render_AlphaTest(-1, 0.5f);
                     return std::string();
                   },
               .expected = "nothing",
               .no_gl = true});
  r.push_back({.input = "NaN alpha-test reference",
               .exports = "Render_AlphaTest",
               .call =
                   [=](Ctx &) {
                     const std::string calls = calls_of([=] { fx::Render_AlphaTest(2, nan); }, {"glAlphaFunc"});
                     // Drops the semicolon calls_of puts after the last call. If nothing was
                     // recorded, size() - 1 wraps round to the largest size_t, substr accepts that
                     // as a length and returns an empty string, and the row then fails against its
                     // expected text.
                     return "passed to GL unchanged: " + calls.substr(0, calls.size() - 1);
                   },
               .expected = "passed to GL unchanged: glAlphaFunc(516, nan)",
               .records_gl = true});
}

void zintu_rows(Rows &r) {
  r.push_back(
      {.input = "forwarding wrapper before the loader is started",
       .exports = "glBindBufferObj, glGenBuffersObj, glIsBufferObj, glMapBufferObj, glUnmapBufferObj, glActiveTexUnit",
       .call =
           [](Ctx &) {
             // Zeroed so that a wrapper that writes names can be told from one that leaves the
             // array alone: any nonzero entry is reported as written.
             GLuint names[2] = {0, 0};
             fx::glBindBufferObj(GL_ARRAY_BUFFER, 1);
             fx::glGenBuffersObj(2, reinterpret_cast<intptr_t>(names));
             fx::glActiveTexUnit(GL_TEXTURE1);
             const int is = fx::glIsBufferObj(1);
             const intptr_t map = fx::glMapBufferObj(GL_ARRAY_BUFFER, GL_READ_ONLY);
             const int un = fx::glUnmapBufferObj(GL_ARRAY_BUFFER);
             return std::string("no call; results ") + std::to_string(is) + ", " + std::to_string(map) + ", " +
                    std::to_string(un) + "; names " + (names[0] || names[1] ? "written" : "untouched");
           },
       .expected = "no call; results 0, 0, 0; names untouched",
       .no_gl = true,
       .loader = false});
  r.push_back({.input = "null string",
               .exports = "ShuffleString",
               .call =
                   [](Ctx &) {
                     const char *s = fx::ShuffleString(nullptr);
                     // The null test has to come first, because building a std::string from a null
                     // pointer is undefined.
                     return s == nullptr ? std::string("returns null") : "returns \"" + std::string(s) + "\"";
                   },
               .expected = "returns \"\"",
               .no_gl = true});
  r.push_back({.input = "the previous result passed back in",
               .exports = "ShuffleString",
               .call =
                   [](Ctx &) {
                     const char *a = fx::ShuffleString("abcdefghij");
                     // Copied before the second call, because `a` points to the library's own
                     // result and the next ShuffleString may overwrite it. The second call still
                     // gets the original pointer, which is the case this row is about.
                     const std::string copy = a;
                     const char *b = fx::ShuffleString(a);
                     std::string sa = copy, sb = b;
                     // A shuffle has no fixed order to compare with, so both strings are sorted:
                     // they are equal exactly when the second holds the same bytes, the same
                     // number of times, as the first.
                     std::sort(sa.begin(), sa.end());
                     std::sort(sb.begin(), sb.end());
                     return std::string(sa == sb ? "a shuffle of it" : "other bytes");
                   },
               .expected = "a shuffle of it",
               .no_gl = true});
  r.push_back({.input = "100,000-byte string",
               .exports = "ShuffleString",
               .call =
                   [](Ctx &) {
                     const std::string big(100000, 'x');
                     const char *s = fx::ShuffleString(big.c_str());
                     return std::to_string(std::strlen(s)) + " bytes back";
                   },
               .expected = "100000 bytes back",
               .no_gl = true});
  // Makes the call of a streamFile row. The returned lambda keeps the name as a pointer, so it
  // must be a literal or otherwise outlive the rows. `count` may not exceed 16, the size of the
  // buffer below, unless the row expects the library to write nothing.
  auto stream = [](const char *name, bool buffer, int count) {
    return [=](Ctx &c) {
      unsigned char buf[16];
      // A fill pattern that makes writes visible: each byte that no longer holds 0xA5 counts as
      // written. A zero byte counts too, so sixteen bytes read from /dev/zero would be reported as
      // 16 written.
      std::memset(buf, 0xA5, sizeof buf);
      const std::string p = name ? c.path(name) : "";
      // A null name goes to the export as a null pointer and not as the empty string held in `p`,
      // so the null case really is tested.
      const int v = fx::streamFile(name ? p.c_str() : nullptr, buffer ? reinterpret_cast<intptr_t>(buf) : 0, count);
      int changed = 0;
      for (unsigned char b : buf) changed += b != 0xA5;
      return returns(v) + ", " + std::to_string(changed) + " bytes written";
    };
  };
  r.push_back({.input = "missing file",
               .exports = "streamFile",
               .call = stream("missing.png", true, 16),
               .expected = "returns 0, 0 bytes written",
               .no_gl = true});
  r.push_back({.input = "null file name",
               .exports = "streamFile",
               .call = stream(nullptr, true, 16),
               .expected = "returns 0, 0 bytes written",
               .no_gl = true});
  r.push_back({.input = "negative count (-1, INT_MIN)",
               .exports = "streamFile",
               .call =
                   [=](Ctx &c) {
                     const std::string a = stream("bytes.bin", true, -1)(c),
                                       b = stream("bytes.bin", true, INT32_MIN)(c);
                     // Equal results are folded into one so that a single expected text covers
                     // both counts; if they differ, both are shown. The expected return of 1
                     // depends on bytes.bin being present in the inputs folder, since a missing
                     // file returns 0.
                     return a == b ? a : a + " / " + b;
                   },
               .expected = "returns 1, 0 bytes written",
               .no_gl = true});
  r.push_back({.input = "null buffer with a positive count",
               .exports = "streamFile",
               .call = stream("bytes.bin", false, 16),
               .expected = "returns 0, 0 bytes written",
               .no_gl = true});
  r.push_back({.input = "folder",
               .exports = "streamFile",
               .call = stream("folder.png", true, 16),
               .expected = "returns 0, 0 bytes written",
               .no_gl = true});
  // Opening a FIFO for reading normally blocks until a writer appears. If the library did that,
  // the child would hang until the alarm set in in_child ended it, and the row would show a signal
  // instead of a result.
  r.push_back({.input = "FIFO without a writer",
               .exports = "streamFile",
               .call = stream("fifo.png", true, 16),
               .expected = "returns 0, 0 bytes written",
               .no_gl = true});
  r.push_back({.input = "device (/dev/zero)",
               .exports = "streamFile",
               .call = stream("/dev/zero", true, 16),
               .expected = "returns 0, 0 bytes written",
               .no_gl = true});
}

void texture_rows(Rows &r) {
  // Texture_InitSystem comes first, then the textures, then a bind on unit 0. That bind gives the
  // binding table something to lose, so that a call that wrongly clears or moves it changes what
  // all_off_calls reports.
  auto init = [](Ctx &c) {
    c.scratch = fx::Texture_InitSystem();
    make_textures(c);
    fx::Texture_Activate(c.tex, 0);
  };
  r.push_back({.input = "unit -1, 8, 255, INT_MAX, INT_MIN",
               .exports = "Texture_Activate, Texture_Off",
               .setup = init,
               .call =
                   [](Ctx &c) {
                     // Unit 8 is the first past the range 0-7 that gl_state walks; the rest cover
                     // a negative index, a larger one and both ends of int. Activate and Off are
                     // paired, so each unit is tried on both exports.
                     for (int u : {-1, 8, 255, INT32_MAX, INT32_MIN}) {
                       fx::Texture_Activate(c.tex2, u);
                       fx::Texture_Off(c.tex2, u);
                     }
                     return std::string();
                   },
               .probe = [](Ctx &) { return all_off_calls(); },
               .expected = "nothing",
               .no_gl = true});
  r.push_back({.input = "push beyond level 2549",
               .exports = "Texture_Push",
               .setup =
                   [=](Ctx &c) {
                     init(c);
                     // Starting from level 0, 2549 pushes reach level 2549, the last of the 2550
                     // levels. The three pushes of the call must then change nothing: stack_probe
                     // reads "popped 2549 levels" in both children, whereas one extra accepted
                     // push would make it 2550 in the test child.
                     for (int k = 0; k < 2549; ++k) fx::Texture_Push();
                   },
               .call =
                   [](Ctx &) {
                     for (int k = 0; k < 3; ++k) fx::Texture_Push();
                     return std::string();
                   },
               .probe = [](Ctx &) { return stack_probe(); },
               .expected = "nothing",
               .no_gl = true});
  r.push_back({.input = "Texture_Off on a unit with nothing bound (count 0)",
               .exports = "Texture_Off",
               .setup =
                   [](Ctx &c) {
                     c.scratch = fx::Texture_InitSystem();
                     make_textures(c);
                   },
               .call =
                   [](Ctx &c) {
                     // Each call unbinds unit 0; the probe shows the count is still 0.
                     const std::string binds = calls_of(
                         [&] {
                           fx::Texture_Off(c.tex, 0);
                           fx::Texture_Off(c.tex, 0);
                         },
                         {"glBindTexture"});
                     // 3553 is GL_TEXTURE_2D. Two identical unbinds are expected, one for each
                     // Texture_Off, so a missing or additional bind changes the text and is shown
                     // as it was recorded.
                     return binds == "glBindTexture(3553, 0);glBindTexture(3553, 0);"
                                ? std::string("unit 0 unbound; the count stays 0")
                                : "binds " + binds;
                   },
               .probe =
                   [](Ctx &c) {
                     // Binds after the call in the test child and straight after the set-up in the
                     // control. Had the call pushed the count below 0, this bind would be tracked
                     // differently and the two lists of calls would not match.
                     fx::Texture_Activate(c.tex, 0);
                     return all_off_calls();
                   },
               .expected = "unit 0 unbound; the count stays 0",
               .records_gl = true});
  r.push_back({.input = "pop with an empty slot below the count",
               .exports = "Texture_Pop",
               .setup =
                   [](Ctx &c) {
                     c.scratch = fx::Texture_InitSystem();
                     make_textures(c);
                     fx::Texture_Activate(c.tex, 1);  // count 1, slot 0 empty
                     fx::Texture_Push();
                   },
               .call = [](Ctx &) { return returns(fx::Texture_Pop()); },
               .probe = [](Ctx &) { return all_off_calls(); },
               .expected = "returns 0"});
  r.push_back({.input = "pop at the base level",
               .exports = "Texture_Pop",
               .setup = init,
               .call = [](Ctx &) { return returns(fx::Texture_Pop()); },
               .probe = [](Ctx &) { return all_off_calls(); },
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "null texture",
               .exports = "Texture_Activate, Texture_Setup, Texture_Off",
               .setup = init,
               .call =
                   [](Ctx &) {
                     fx::Texture_Activate(0, 1);
                     fx::Texture_Setup(0);
                     return std::string();
                   },
               .probe = [](Ctx &) { return all_off_calls(); },
               .expected = "nothing",
               .no_gl = true});
  r.push_back({.input = "null texture",
               .exports = "Texture_Width, Texture_Height, Texture_PickRed/Green/Blue, Texture_GetName",
               .call =
                   [](Ctx &) {
                     // This row has no set-up, so the accessors get their null texture before
                     // Texture_InitSystem has run.
                     const int sum = fx::Texture_Width(0) + fx::Texture_Height(0) + fx::Texture_PickRed(0, 0, 0) +
                                     fx::Texture_PickGreen(0, 0, 0) + fx::Texture_PickBlue(0, 0, 0) +
                                     fx::Texture_GetName(0) + fx::Texture_GetCoordSet(0);
                     return sum == 0 ? std::string("each returns 0") : "returns " + std::to_string(sum);
                   },
               .expected = "each returns 0",
               .no_gl = true});
  r.push_back({.input = "pick outside the image: (-1, 0), (7, 0), (0, 5), (INT_MIN, INT_MAX)",
               .exports = "Texture_PickRed, Texture_PickGreen, Texture_PickBlue",
               .setup = init,
               .call =
                   [](Ctx &c) {
                     int sum = 0;
                     // The loaded image is 7 x 5, so (7, 0) and (0, 5) lie one past its last
                     // column and its last row. The points at the ends of int catch an offset
                     // computed from the coordinates before they are checked.
                     const int pts[][2] = {{-1, 0}, {7, 0}, {0, 5}, {INT32_MIN, INT32_MAX}, {INT32_MAX, 0}};
                     for (const auto &p : pts)
                       sum += fx::Texture_PickRed(c.loaded, p[0], p[1]) + fx::Texture_PickGreen(c.loaded, p[0], p[1]) +
                              fx::Texture_PickBlue(c.loaded, p[0], p[1]);
                     return sum == 0 ? std::string("each returns 0") : "returns " + std::to_string(sum);
                   },
               .expected = "each returns 0",
               .no_gl = true});
  r.push_back({.input = "pick on a texture without pixels (Texture_Make)",
               .exports = "Texture_PickRed",
               .setup = init,
               .call = [](Ctx &c) { return returns(fx::Texture_PickRed(c.made, 1, 1)); },
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "upload of a texture without an upload buffer",
               .exports = "Texture_Upload",
               .setup = init,
               .call =
                   [](Ctx &c) {
                     fx::Texture_Upload(c.made);
                     fx::Texture_Upload(c.loaded);
                     return std::string();
                   },
               .expected = "nothing",
               .no_gl = true});
  // Makes the call of a Texture_Create2D row. Sizes are floats, and converting NaN, an infinity or
  // 3e9 to int is undefined in C++, so for the rows below the size has to be turned down before
  // any conversion. If a texture does come back, its size is part of the result.
  auto create = [](float w, float h) {
    return [=](Ctx &) {
      const intptr_t t = fx::Texture_Create2D(w, h);
      return t == 0 ? std::string("returns 0")
                    : "returns a " + std::to_string(fx::Texture_Width(t)) + " x " +
                          std::to_string(fx::Texture_Height(t)) + " texture";
    };
  };
  r.push_back({.input = "negative size (-1, 4)",
               .exports = "Texture_Create2D",
               .call = create(-1, 4),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "NaN size",
               .exports = "Texture_Create2D",
               .call = create(nan, 4),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "infinite size",
               .exports = "Texture_Create2D",
               .call = create(4, inf),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "size beyond the int range (3e9, 1)",
               .exports = "Texture_Create2D",
               .call = create(3e9f, 1),
               .expected = "returns 0",
               .no_gl = true});
  // Leaves `no_gl` off, unlike the sizes above, so the library may make GL calls on the way to
  // returning 0.
  r.push_back({.input = "size beyond GL's maximum (20000, 1)",
               .exports = "Texture_Create2D",
               .call = create(20000, 1),
               .expected = "returns 0"});
  // Makes the call of a Texture_Load row. Besides loading, it reads pixels from the result,
  // because a damaged file that still yields a texture must also yield one that can be read.
  auto load = [](const char *name) {
    return [=](Ctx &c) {
      const std::string p = c.path(name);
      const intptr_t t = fx::Texture_Load(p.c_str());
      if (t == 0) return std::string("returns 0");
      const int w = fx::Texture_Width(t), h = fx::Texture_Height(t);
      bool in_range = true;
      // Picks inside the image and in a border one pixel wide around it. For 7 x 5 that is x from
      // -1 to 7 and y from -1 to 5, 63 picks of which 35 are inside. Inside, a value must be
      // 0-255; outside, it must be 0. Columns stop at 63 to keep wide images quick, so their right
      // border is not reached.
      for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w && x < 64; ++x) {
          const int v = fx::Texture_PickRed(t, x, y);
          in_range = in_range && v >= 0 && v <= 255 && (x >= 0 && y >= 0 && x < w && y < h ? true : v == 0);
        }
      // The words "OUT OF RANGE" are looked for in print_table and fail the row even when it
      // expects any result, so the two places must keep the same spelling.
      return "a " + std::to_string(w) + " x " + std::to_string(h) + " texture, picks " +
             (in_range ? "in range" : "OUT OF RANGE");
    };
  };
  // Lighter than `init`: nothing is created or bound, so GL calls and results in the load rows
  // come from the one file under test.
  auto tinit = [](Ctx &c) { c.scratch = fx::Texture_InitSystem(); };
  r.push_back({.input = "missing file",
               .exports = "Texture_Load, Texture_LoadAdv",
               .setup = tinit,
               .call = load("missing.png"),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "empty file",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load("trunc_empty_24bpp_7x5.png"),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "folder named like an image",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load("folder.png"),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "FIFO named like an image",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load("fifo.png"),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "PNG named .pict (a refused format)",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load("png_named.pict"),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "image wider than GL's maximum (20000 x 1)",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load("24bpp_20000x1.png"),
               .expected = "returns 0"});
  r.push_back({.input = "no extension / text named .png / PNG named .bmp",
               .exports = "Texture_Load",
               .setup = tinit,
               .call =
                   [=](Ctx &c) {
                     const std::string a = load("noextension")(c), b = load("text.png")(c),
                                       d = load("png_named.bmp")(c);
                     // One text when all three agree, otherwise all three side by side, so the
                     // printed row shows which file was treated differently.
                     return a == b && b == d ? a : a + " / " + b + " / " + d;
                   },
               .expected = "returns 0",
               .no_gl = true});
  for (const char *name : {"trunc_half_24bpp_7x5.png", "trunc_half_24bpp_7x5.bmp", "trunc_half_24bpp_7x5.tga",
                           "trunc_lastbyte_8bpp_7x5.bmp", "corrupt_head_24bpp_7x5.png", "corrupt_mid_24bpp_7x5.png",
                           "corrupt_head_24bpp_7x5.bmp", "corrupt_head_32bpp_7x5.tga"}) {
    // Static because a Row keeps just the pointer to its label, and rows() has returned by the
    // time print_table reads it.
    static std::vector<std::string> labels;
    labels.push_back(std::string(std::strncmp(name, "trunc", 5) == 0 ? "truncated " : "corrupted ") + name);
    r.push_back({.input = labels.back().c_str(),
                 .exports = "Texture_Load",
                 .setup = tinit,
                 .call = load(name),
                 .expected = ""});
  }
  // Files under the repository's test data: the damaged files the image
  // fuzzer found, and valid files of the formats the loader refuses.
  auto data_files = [](const char *folder, std::initializer_list<const char *> extensions) {
    std::vector<std::string> out;
    // The iterator throws when the folder is missing, and that happens in the parent while the
    // rows are being built, before any child runs. FX_TEST_DATA_DIR must be an absolute path:
    // these names later go through Ctx::path, which puts the inputs folder in front of anything
    // that does not start with a slash.
    for (const auto &e : std::filesystem::directory_iterator(std::string(FX_TEST_DATA_DIR) + "/images/" + folder)) {
      const std::string ext = e.path().extension().string();
      // An empty list means every regular file in the folder. Otherwise the extension must match
      // exactly, with its dot and in the same case.
      const bool wanted =
          extensions.size() == 0 || std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
      if (e.is_regular_file() && wanted) out.push_back(e.path().string());
    }
    // Directory order is unspecified. Sorting makes each run load the files in the same order,
    // which matters because they are all loaded one after another in the same child.
    std::sort(out.begin(), out.end());
    return out;
  };
  auto load_each = [=](const char *folder, std::initializer_list<const char *> extensions) {
    // Listed now and not inside the returned lambda: the array behind `extensions` is gone once
    // the full expression that calls load_each ends, while the lambda runs much later. The lambda
    // captures the finished list of paths.
    const std::vector<std::string> files = data_files(folder, extensions);
    return [=](Ctx &c) {
      int zero = 0, textures = 0;
      // Depends on the exact words `load` uses for a refusal; anything else is counted as a
      // texture.
      for (const std::string &f : files) (load(f.c_str())(c) == "returns 0" ? zero : textures) += 1;
      if (textures == 0) return "each of " + std::to_string(zero) + " returns 0";
      return std::to_string(zero) + " return 0, " + std::to_string(textures) + " give a texture";
    };
  };
  // The budget, checked on the header before any pixel is decoded, and the
  // blocks that make no pixel, which the decoders never see.
  r.push_back({.input = "picture of more than 2^25 pixels (an 8193 x 4096 PNG header)",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load("budget_8193x4096.png"),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "GIF frame of 65535 x 65535 (29 bytes)",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load("frame_65535.gif"),
               .expected = "returns 0"});
  r.push_back({.input = "progressive JPEG of 101 scans (the budget is 100)",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load("scans_101.jpg"),
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "damaged thumbnail in a PSD; damaged Exif maker note in a JPEG",
               .exports = "Texture_Load",
               .setup = tinit,
               .call =
                   [=](Ctx &c) {
                     const std::string a = load("thumbnail_damaged.psd")(c), b = load("makernote_damaged.jpg")(c);
                     return a + " / " + b;
                   },
               .expected = "a 1 x 1 texture, picks in range / a 7 x 5 texture, picks in range"});
  // The 4 is the number of files in the folder with these extensions, so adding or removing one
  // there means changing the expected text as well.
  r.push_back({.input = "valid OpenEXR, JPEG 2000 and PICT files (refused formats)",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load_each("valid", {".exr", ".j2k", ".jp2", ".pct"}),
               .expected = "each of 4 returns 0",
               .no_gl = true});
  // The result text counts the files in the folder, so adding one changes the printed table and
  // the stored copy has to be regenerated, even though the row accepts any result.
  r.push_back({.input = "damaged files the image fuzzer found (tests/data/images/hostile)",
               .exports = "Texture_Load",
               .setup = tinit,
               .call = load_each("hostile", {}),
               .expected = ""});
  r.push_back({.input = "null bitmap, zero width or height",
               .exports = "Convert_Bitmap",
               .call =
                   [](Ctx &) {
                     // A real bitmap, so that in the second and third calls the zero width or
                     // height is the one thing wrong. It belongs to this lambda and is unloaded
                     // once the calls are done.
                     FIBITMAP *b = FreeImage_Allocate(2, 2, 24);
                     const intptr_t a = fx::Convert_Bitmap(0, 4, 4),
                                    w = fx::Convert_Bitmap(reinterpret_cast<intptr_t>(b), 0, 2),
                                    h = fx::Convert_Bitmap(reinterpret_cast<intptr_t>(b), 2, 0);
                     FreeImage_Unload(b);
                     return a == 0 && w == 0 && h == 0 ? std::string("returns 0") : std::string("returns a buffer");
                   },
               .expected = "returns 0",
               .no_gl = true});
}

void particle_rows(Rows &r) {
  // Sets up one particle kind with a texture and one without, plus an emitter and a valve that are
  // not yet connected. Rows that need live particles or filled emitter slots add them on top.
  auto pinit = [](Ctx &c) {
    c.scratch = fx::Texture_InitSystem();
    make_textures(c);
    c.kind = fx::CreateParticle(c.tex);
    c.kind0 = fx::CreateParticle(0);
    c.emitter = fx::CreateEmitter();
    c.valve = fx::CreateValve();
  };
  r.push_back({.input = "part with 50,000 particles alive",
               .exports = "part",
               .setup =
                   [=](Ctx &c) {
                     pinit(c);
                     fx::Particle_SetAlpha(c.kind, 1, 0);
                     // Fills the list up to its limit of 50,000, so the call's particle is one too
                     // many. The probe then draws in both children: had the extra one been taken,
                     // the test child would report one more particle than the control.
                     for (int k = 0; k < 50000; ++k) fx::part(c.kind, 1, 1, 1, 0, 0, 0);
                   },
               .call = [](Ctx &c) { return returns_h(fx::part(c.kind, 1, 1, 1, 0, 0, 0)); },
               .probe = [](Ctx &) { return particles_drawn(); },
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "particle without texture after a textured one",
               .exports = "Render_Particle2D",
               .setup =
                   [=](Ctx &c) {
                     pinit(c);
                     // The textured particle is created first, because the row is about what the
                     // second one inherits: if unit 0 keeps its binding, the particle without a
                     // texture is drawn with the other's image.
                     fx::part(c.kind, 10, 10, 4, 0, 0, 0);
                     fx::part(c.kind0, 20, 20, 4, 0, 0, 0);
                   },
               .call =
                   [](Ctx &) {
                     rec::start();
                     fx::Render_Particle2D();
                     const rec::Calls calls = rec::only(rec::take(), {"glBindTexture", "glVertex2f"});
                     std::string seq;
                     for (const auto &x : calls) {
                       // Turns each call into a letter: 'b' for binding a texture, 'u' for binding
                       // name 0, 'v' for vertices, with a run of vertices folded into one 'v'.
                       // Binding name 5, six vertices, binding 0 and six more vertices gives
                       // "bvuv". The search for ", 0)" includes the space, so a name such as 10
                       // does not match.
                       const char k =
                           x.rfind("glBindTexture", 0) == 0 ? (x.find(", 0)") != std::string::npos ? 'u' : 'b') : 'v';
                       if (k != 'v' || seq.empty() || seq.back() != 'v') seq += k;
                     }
                     // Both accepted orders have an unbind directly before the second run of
                     // vertices; the longer one allows another bind in front of that unbind. Any
                     // other sequence is printed in the result, so the failing row shows what was
                     // recorded.
                     return std::string(seq.find("bvuv") != std::string::npos || seq.find("bvbuv") != std::string::npos
                                            ? "drawn with unit 0 unbound"
                                            : "drawn textured (" + seq + ")");
                   },
               .expected = "drawn with unit 0 unbound",
               .records_gl = true});
  r.push_back({.input = "slot 255, -1, INT_MAX",
               .exports = "Emitter_setValve, Emitter_setParticle",
               .setup = pinit,
               .call =
                   [](Ctx &c) {
                     std::string s;
                     for (int slot : {255, -1, INT32_MAX}) {
                       // The exports hand the slot number back even for a slot they do not fill,
                       // so the return value says nothing about whether something was stored. That
                       // is left to the probe.
                       const int a = fx::Emitter_setValve(c.emitter, c.valve, slot);
                       const int b = fx::Emitter_setParticle(c.emitter, c.kind, slot);
                       if (a != slot || b != slot) s = "returns another value";
                     }
                     return s.empty() ? std::string("returns the slot") : s;
                   },
               .probe =
                   [](Ctx &c) {
                     // Spawning is the visible sign of a filled slot. The control's emitter was
                     // given neither valve nor particle, so if one of the bad slots had landed
                     // somewhere usable, the test child could read "spawns" against the control's
                     // "no spawn".
                     return returns_h(fx::Emitter_Spawn(c.emitter, 0, 0, 0, 0, 0, 0)) != "returns 0" ? "spawns"
                                                                                                     : "no spawn";
                   },
               .expected = "returns the slot",
               .no_gl = true});
}

void mesh_rows(Rows &r) {
  // Slot 0 is filled so that surfaces_of has something to show and a call that disturbs the first
  // slot can be noticed.
  auto minit = [](Ctx &c) {
    c.entity = fx::Entity_Make();
    c.surface = fx::Surface_Make();
    fx::Entity_Surface(c.entity, c.surface, 0);
  };
  r.push_back({.input = "slot -1, 2555, INT_MAX, INT_MIN",
               .exports = "Entity_Surface",
               .setup = minit,
               .call =
                   [](Ctx &c) {
                     const intptr_t s2 = fx::Surface_Make();
                     for (int slot : {-1, 2555, INT32_MAX, INT32_MIN}) fx::Entity_Surface(c.entity, s2, slot);
                     return std::string();
                   },
               .probe = [](Ctx &c) { return surfaces_of(c.entity); },
               .expected = "nothing",
               .no_gl = true});
  r.push_back({.input = "a 2556th surface",
               .exports = "Entity_Surface",
               .setup =
                   [=](Ctx &c) {
                     minit(c);
                     // Together with slot 0 from `minit` this fills slots 0 to 2554, all 2555 of
                     // them. The same surface can stand in every slot, and the call uses a new
                     // one, so a replaced slot is recognised by its handle.
                     for (int k = 1; k < 2555; ++k) fx::Entity_Surface(c.entity, c.surface, k);
                   },
               .call =
                   [](Ctx &c) {
                     fx::Entity_Surface(c.entity, fx::Surface_Make(), 2555);
                     return std::string(fx::Entity_GetSurface(c.entity, 2554) == c.surface ? "nothing"
                                                                                           : "slot 2554 replaced");
                   },
               .probe = [](Ctx &c) { return surfaces_of(c.entity); },
               .expected = "nothing",
               .no_gl = true});
  r.push_back({.input = "slot -1, 2555, INT_MAX",
               .exports = "Entity_GetSurface",
               .setup = minit,
               .call =
                   [](Ctx &c) {
                     // Combined with a bitwise or, so the result is 0 exactly when all three
                     // handles are 0.
                     const intptr_t s = fx::Entity_GetSurface(c.entity, -1) | fx::Entity_GetSurface(c.entity, 2555) |
                                        fx::Entity_GetSurface(c.entity, INT32_MAX);
                     return s == 0 ? std::string("returns 0") : std::string("returns a handle");
                   },
               .expected = "returns 0",
               .no_gl = true});
  r.push_back({.input = "set 128, -1, INT_MAX",
               .exports = "Surface_SetCoords",
               .setup = minit,
               .call =
                   [](Ctx &c) {
                     // Static because the surface is handed the address and the probe generates
                     // tangents after this lambda has returned; an array on the stack would be
                     // gone by then.
                     static float coords[3] = {0, 0, 0};
                     bool all = true;
                     for (int set : {128, -1, INT32_MAX})
                       all = all && fx::Surface_SetCoords(c.surface, reinterpret_cast<intptr_t>(coords), set) == set;
                     return std::string(all ? "returns the set" : "returns another value");
                   },
               .probe =
                   [](Ctx &c) {
                     fx::Surface_GenTangents(c.surface);  // set 0 is still empty: nothing generated
                     return std::string(fx::Surface_GetTangents(c.surface) ? "tangents" : "no tangents");
                   },
               .expected = "returns the set",
               .no_gl = true});
  r.push_back({.input = "before any generation",
               .exports = "Surface_GetTangents",
               .setup = minit,
               .call = [](Ctx &c) { return returns(static_cast<double>(fx::Surface_GetTangents(c.surface))); },
               .expected = "returns 0",
               .no_gl = true});
  r.push_back(
      {.input = "vertex and triangle counts without their arrays",
       .exports = "Surface_GenTangents",
       .setup =
           [=](Ctx &c) {
             // Static for the same lifetime reason: the set-up returns before the call reads
             // through the surface. The three coordinates are there so that the missing vertex and
             // triangle arrays are the one thing lacking.
             static float coords[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
             minit(c);
             fx::Surface_SetCoords(c.surface, reinterpret_cast<intptr_t>(coords), 0);
             // A null array with a count of 3, and below it a null triangle array with a count of
             // 1: code that trusted the counts would read through a null pointer.
             fx::Surface_SetVerts(c.surface, 0, 3);
             fx::Surface_SetTris(c.surface, 0, 1);
           },
       .call =
           [](Ctx &c) {
             fx::Surface_GenTangents(c.surface);
             return std::string();
           },
       .probe = [](Ctx &c) { return std::string(fx::Surface_GetTangents(c.surface) ? "tangents" : "no tangents"); },
       .expected = "nothing",
       .no_gl = true});
}

void feedback_rows(Rows &r) {
  // Makes the call of a tForm_Begin row and reports the whole bracket in one text. The rows expect
  // "" because the return values are only recorded; what fails them is the "GL error 0x" or "left
  // in feedback mode" wording, which print_table looks for.
  auto fb = [](int size) {
    return [=](Ctx &) {
      const int begin = fx::tForm_Begin(size, 0);
      // Read at once, before the point is drawn, so that the error belongs to tForm_Begin and not
      // to something later in the bracket.
      const GLenum error = glGetError();
      fx::Render3D_Point(0, 0, 0);
      const int end = fx::tForm_End();
      GLint mode = 0;
      glGetIntegerv(GL_RENDER_MODE, &mode);
      char e[32];
      std::snprintf(e, sizeof e, "GL error 0x%x", error);
      return "tForm_Begin " + returns(begin) + (error == GL_NO_ERROR ? ", no GL error" : std::string(", ") + e) +
             ", tForm_End " + returns(end) + "; accessors " + num(fx::tForm_X(0)) +
             (mode == GL_RENDER ? "" : "; GL left in feedback mode");
    };
  };
  r.push_back({.input = "size 0", .exports = "tForm_Begin", .call = fb(0), .expected = ""});
  r.push_back({.input = "size -1", .exports = "tForm_Begin", .call = fb(-1), .expected = ""});
  r.push_back({.input = "size INT_MIN", .exports = "tForm_Begin", .call = fb(INT32_MIN), .expected = ""});
  r.push_back({.input = "size INT_MAX", .exports = "tForm_Begin", .call = fb(INT32_MAX), .expected = ""});
  r.push_back({.input = "tForm_Begin or tForm_Free while in feedback mode",
               .exports = "tForm_Begin, tForm_Free",
               .call =
                   [](Ctx &) {
                     fx::tForm_Begin(8, 0);
                     fx::tForm_Begin(8, 0);
                     fx::tForm_Free();
                     GLint mode = 0;
                     glGetIntegerv(GL_RENDER_MODE, &mode);
                     return std::string(mode == GL_RENDER ? "GL back in render mode" : "GL left in feedback mode");
                   },
               .expected = "GL back in render mode"});
  r.push_back({.input = "index -1, the size, INT_MAX; before tForm_Begin; after tForm_Free",
               .exports = "tForm_X, tForm_Y, tForm_Z",
               .call =
                   [](Ctx &) {
                     // The accessors are first read with no buffer at all, then past the ends of a
                     // buffer of 4, where index 4 is the first one outside, and finally after it
                     // has been freed. Absolute values are added so that opposite signs cannot
                     // cancel, and a NaN makes the sum differ from 0 as well.
                     double sum = std::fabs(fx::tForm_X(0)) + std::fabs(fx::tForm_Y(3));
                     fx::tForm_Begin(4, 0);
                     fx::Render3D_Point(0, 0, 0);
                     fx::tForm_End();
                     for (int i : {-1, 4, INT32_MAX, INT32_MIN})
                       sum += std::fabs(fx::tForm_X(i)) + std::fabs(fx::tForm_Z(i));
                     fx::tForm_Free();
                     sum += std::fabs(fx::tForm_X(0));
                     return sum == 0 ? std::string("each returns 0.0") : "returns " + num(sum);
                   },
               .expected = "each returns 0.0"});
  r.push_back(
      {.input = "before Texture_InitSystem",
       .exports = "tForm_PointI",
       .call =
           [](Ctx &c) {
             // Kept so that a write into the vector is noticed even when the right pointer comes
             // back. The row has no set-up, so Texture_InitSystem has not run and there is no
             // scratch point for the result to go to.
             const float before[3] = {c.vec[0], c.vec[1], c.vec[2]};
             const intptr_t v = fx::tForm_PointI(reinterpret_cast<intptr_t>(c.vec), reinterpret_cast<intptr_t>(c.mat));
             return std::string(v == reinterpret_cast<intptr_t>(c.vec) && std::memcmp(before, c.vec, sizeof before) == 0
                                    ? "returns the vector, writes nothing"
                                    : "changes something");
           },
       .expected = "returns the vector, writes nothing",
       .no_gl = true});
}

// Built once in the parent before the first fork; the children get the rows, with everything their
// lambdas captured, as part of the copied process. The order here is the order of the printed
// table, so moving a family means regenerating the stored copy.
Rows rows() {
  Rows r;
  draw_rows(r);
  zintu_rows(r);
  texture_rows(r);
  particle_rows(r);
  mesh_rows(r);
  feedback_rows(r);
  return r;
}

// What a child reported: its fields in order, or how it died.
struct ChildResult {
  std::vector<std::string> fields;
  std::string death;  // empty when it ran to the end
  const std::string &operator[](size_t k) const {
    // Static so that the reference returned for an index past the end stays valid. A child that
    // reported too few fields reads as empty text there.
    static const std::string empty;
    return k < fields.size() ? fields[k] : empty;
  }
};

// Runs f in a child with a fresh GL context and the libraries' statics at
// their load values; the fields it returns come back length-prefixed.
ChildResult in_child(const std::function<std::vector<std::string>()> &f) {
  // Forks without exec, so `f` can use the parent's data through its captures. Whatever it changes
  // stays in the child's copy of memory, which is why the results have to come back as text
  // through the pipe.
  ChildResult r;
  int fds[2];
  if (::pipe(fds) != 0) {
    r.death = "pipe failed";
    return r;
  }
  // Text still waiting in stdio buffers would be copied into the child and could be printed a
  // second time if anything there flushed them.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Limits a row to two minutes. The default action of SIGALRM ends the process, so a hang comes
    // back to the parent as a death by signal and the remaining rows still run.
    alarm(120);
    // Status 4 stands for no GL context and status 5, below, for a failed write; the parent shows
    // the number in the row.
    if (!fxtest::make_context()) _exit(4);
    fxtest::ortho_host_pixels();
    std::string s;
    // Each field is written as its length, a colon and its bytes, so a field may hold any
    // character, colons included. The fields "nothing" and "0" travel as "7:nothing1:0", and an
    // empty field as "0:".
    for (const std::string &field : f()) s += std::to_string(field.size()) + ":" + field;
    if (::write(fds[1], s.data(), s.size()) < 0) _exit(5);
    // Leaves without running static destructors or exit handlers copied from the parent, and
    // without flushing the copied stdio buffers.
    _exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  // Reads to the end of the file, which arrives once all write ends are closed; the parent closed
  // its own just above for that reason. This has to come before waitpid: a child with more output
  // than the pipe holds blocks in write until someone reads, and the two would wait for each
  // other.
  for (;;) {
    const ssize_t k = ::read(fds[0], buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    out.append(buf, static_cast<size_t>(k));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal is what a crash or a timeout looks like. Any other ending than exit status 0
  // is reported as well, and in both cases the fields are not parsed, so partial output is not
  // mistaken for a result.
  if (WIFSIGNALED(status)) r.death = "killed by signal " + std::to_string(WTERMSIG(status));
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    r.death = "exit status " + std::to_string(WEXITSTATUS(status));
  // Undoes the length prefixes. In "7:nothing1:0" the first colon is at 1, so the field is the 7
  // bytes from position 2 and the next length starts at 9. Text without another colon ends the
  // loop.
  for (size_t pos = 0; r.death.empty() && pos < out.size();) {
    const size_t colon = out.find(':', pos);
    if (colon == std::string::npos) break;
    const size_t n = std::stoul(out.substr(pos, colon - pos));
    r.fields.push_back(out.substr(colon + 1, n));
    pos = colon + 1 + n;
  }
  return r;
}

// A vertical bar inside a cell would start a new column in the Markdown table, so it is replaced
// by a slash.
std::string cell(const std::string &s) {
  std::string out;
  for (char c : s) out += c == '|' ? '/' : c;
  return out;
}

// Files only the table's rows name, made beside the harness's inputs (which
// already hold a folder named like an image, folder.png, a FIFO, fifo.png,
// and an image wider than GL takes, 24bpp_20000x1.png).
using fxtest::File;
using fxtest::put;
using fxtest::put_be16;
using fxtest::put_be32;

// The length counts the data alone, while the checksum covers the type and the data together, so
// these two are joined in `body` first.
void png_chunk(File &b, const char *type, const File &data) {
  put_be32(b, static_cast<uint32_t>(data.size()));
  File body = fxtest::text(type);
  put(body, data);
  put(b, body);
  put_be32(b, FreeImage_ZLibCRC32(0, body.data(), static_cast<DWORD>(body.size())));
}
// The length field counts its own two bytes as well as the payload, hence the 2, which limits a
// payload to 65533 bytes. Scan data that follows a segment is not part of it, so the caller
// appends that.
void jpeg_segment(File &b, uint8_t marker, const File &payload) {
  b.insert(b.end(), {0xff, marker});
  put_be16(b, static_cast<uint32_t>(payload.size() + 2));
  put(b, payload);
}
void write(const Inputs &in, const char *name, const File &bytes) { fxtest::write_file(in.dir + "/" + name, bytes); }
// Takes a view so that the caller can give an explicit length: a plain literal ends at its first
// zero byte, and most of the byte strings below contain zeros. When such a literal is edited, the
// length beside it has to be changed too.
File bytes_of(std::string_view s) { return fxtest::text(s); }

// Writes into the inputs folder, so that must be writable and must already hold 24bpp_7x5.png.
// Runs before the first row, since the children only read these files.
void make_fixtures(const Inputs &in) {
  // The same bytes under another extension: the original loads as an image, so a refusal of the
  // copy comes from its name.
  std::ifstream png(in.dir + "/24bpp_7x5.png", std::ios::binary);
  std::ofstream(in.dir + "/png_named.pict", std::ios::binary) << png.rdbuf();

  File p = bytes_of("\x89PNG\r\n\x1a\n"), ihdr;
  // 8193 x 4096 is 33,558,528 pixels, one column of 4096 above the budget of 2^25 = 33,554,432. A
  // width of 8192 would hit the budget exactly and not exceed it.
  put_be32(ihdr, 8193);
  put_be32(ihdr, 4096);
  put(ihdr, std::string_view("\x08\x00\x00\x00\x00", 5));  // 8-bit grey
  png_chunk(p, "IHDR", ihdr);
  png_chunk(p, "IDAT", bytes_of(std::string_view("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)));
  png_chunk(p, "IEND", {});
  write(in, "budget_8193x4096.png", p);

  // Screen and frame of 65535 x 65535, no colour table, a 2-bit code size.
  write(in, "frame_65535.gif",
        bytes_of(std::string_view("GIF89a\xff\xff\xff\xff\x00\x00\x00"
                                  "\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x4c\x01\x00\x3b",
                                  29)));

  File j = {0xff, 0xd8};
  jpeg_segment(j, 0xc2, bytes_of(std::string_view("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9)));
  // One scan more than the budget of 100. Each is the same short segment followed by one byte of
  // scan data, so the number of scans is what sets this file apart.
  for (int s = 0; s < 101; ++s) {
    jpeg_segment(j, 0xda, bytes_of(std::string_view("\x01\x01\x00\x00\x00\x00", 6)));
    j.push_back(0x00);
  }
  j.insert(j.end(), {0xff, 0xd9});
  write(in, "scans_101.jpg", j);

  // A raw thumbnail whose rows are far wider than its data.
  File thumb;
  // The fourth value, 100000, is the damage. The block comes to 24 + 4 + 16 = 44 bytes, and just
  // 16 of those are data.
  for (uint32_t v : {0u, 1u, 1u, 100000u, 0u, 0u}) put_be32(thumb, v);
  put_be16(thumb, 24);
  put_be16(thumb, 1);
  fxtest::put_zeros(thumb, 16);
  File res = bytes_of("8BIM");
  put_be16(res, 1036);
  fxtest::put_zeros(res, 2);
  // The real size of the thumbnail block, as is the size of `res` written further down. The
  // containers around it stay consistent, so a reader gets as far as the damaged field instead of
  // stopping earlier.
  put_be32(res, static_cast<uint32_t>(thumb.size()));
  put(res, thumb);
  File psd = bytes_of("8BPS");
  put_be16(psd, 1);
  fxtest::put_zeros(psd, 6);
  put_be16(psd, 3);
  put_be32(psd, 1);
  put_be32(psd, 1);
  put_be16(psd, 8);
  put_be16(psd, 3);
  put_be32(psd, 0);
  put_be32(psd, static_cast<uint32_t>(res.size()));
  put(psd, res);
  put_be32(psd, 0);
  put_be16(psd, 0);
  // The picture's own three bytes. The 1 x 1 image is complete apart from its thumbnail, which is
  // why the row expects a texture and not a refusal.
  psd.insert(psd.end(), {0xc8, 0x64, 0x32});
  write(in, "thumbnail_damaged.psd", psd);

  // A 7 x 5 JPEG with an Exif maker note that claims 4 GB at an offset
  // beyond its segment, right after SOI.
  FIBITMAP *dib = FreeImage_Allocate(7, 5, 24);
  FIMEMORY *mem = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_JPEG, dib, mem, 0);
  BYTE *data = nullptr;
  DWORD size = 0;
  // Hands out a pointer into the memory stream and not a copy, so `data` is valid until the stream
  // is closed. The bytes are copied into `jpeg` before that happens.
  FreeImage_AcquireMemory(mem, &data, &size);
  const File exif = bytes_of(
      std::string_view("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x92\x7c\0\x07\xff\xff\xff\xff\xff\xff\xff\x00\0\0\0\0", 32));
  // The first two bytes are the SOI marker. The Exif segment goes between them and the rest of the
  // encoded file, so the picture data itself is unchanged and the row can expect a 7 x 5 texture.
  File jpeg(data, data + 2);
  jpeg_segment(jpeg, 0xe1, exif);
  jpeg.insert(jpeg.end(), data + 2, data + size);
  FreeImage_CloseMemory(mem);
  FreeImage_Unload(dib);
  write(in, "makernote_damaged.jpg", jpeg);
}

}  // namespace

// Runs each row twice, in a control child without the call and in a test child with it, and builds
// the whole table as text. With no `check_file` it prints that text; otherwise it compares the
// two. Returns 0 when the rows met their expectations and the file, if given, matches, and 1
// otherwise.
int print_table(const Inputs &in, const std::string &check_file) {
  make_fixtures(in);
  std::ostringstream md;
  md << "# What bad input gets\n\n"
        "Generated by `fx_calls --table` (`fuzz/table.cpp`); the test `fuzz.table` fails when this file no longer\n"
        "matches what the libraries do. Each row runs in a fresh process with a GL context and, unless it says\n"
        "otherwise, the loader started (`glInitExt`). *Nothing else changes* compares the GL state and what the\n"
        "host can read afterwards (bindings, surfaces, particles, stack levels) with the same set-up run without\n"
        "the call; *no GL call* means the recorder saw none.\n\n"
        "| Input | Exports | Result | Nothing else changes |\n"
        "|---|---|---|---|\n";
  int unexpected = 0;
  for (const Row &row : rows()) {
    // A row needs every export it names (those not yet built are reported).
    std::string missing;
    {
      std::string names = row.exports;
      // Walks the names separated by a comma and a space. For "Render_Quad, Render_Line" the first
      // name ends at 11 and the next starts at 13; after the last name `pos` is past the end and
      // the loop stops.
      for (size_t pos = 0; pos < names.size();) {
        size_t end = names.find(", ", pos);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(pos, end - pos);
        pos = end + 2;
        if (name.find('/') != std::string::npos) continue;
        for (const auto &e : fx::exports())
          if (name == e.name && e.address == nullptr) missing += (missing.empty() ? "" : ", ") + name;
      }
    }
    // Counted as unexpected and skipped without starting a child, since calling an export with no
    // address would crash there and hide the real reason.
    if (!missing.empty()) {
      ++unexpected;
      md << "| " << cell(row.input) << " | " << cell(row.exports) << " | (not built: " << missing << ") | - |\n";
      continue;
    }
    // Used by both children, so that a difference between their probes points to the row's call
    // and not to how it was prepared.
    auto prepare = [&](Ctx &c) {
      if (row.loader) {
        fx::glInitExt();
        rec::wrap_loader();
      }
      row.setup(c);
    };
    // Index into the fields the control child returns. This enum and the one for the test child
    // must follow the order of the vectors built in the lambdas below.
    enum { kProbe };
    const ChildResult control = in_child([&] {
      Ctx c{in};
      prepare(c);
      return std::vector<std::string>{row.probe(c)};
    });
    enum { kResult, kGlCalls, kBefore, kAfter, kTestProbe };
    const ChildResult test = in_child([&] {
      Ctx c{in};
      prepare(c);
      // The order of these steps matters. The first snapshot is taken before the recorder starts
      // and the second after its calls have been taken, so the queries in gl_state are not counted
      // as the row's. The probe comes last because it may itself change the state.
      const std::string before = gl_state();
      rec::start();
      const std::string result = row.call(c);
      const size_t gl_calls = rec::take().size();
      const std::string after = gl_state();
      return std::vector<std::string>{result, std::to_string(gl_calls), before, after, row.probe(c)};
    });
    std::string result, changes;
    bool ok = true;
    // A death in either child fails the row, because without both runs there is nothing to
    // compare. If both died, the test child's death is the one shown.
    if (!test.death.empty() || !control.death.empty()) {
      result = "**" + (test.death.empty() ? "control run: " + control.death : test.death) + "**";
      changes = "-";
      ok = false;
    } else {
      // A row that records its own calls leaves a count of 0 that proves nothing, so it is not
      // credited with having made no GL call.
      const bool no_gl = test[kGlCalls] == "0" && !row.records_gl;
      const bool gl_same = test[kBefore] == test[kAfter];
      const bool probe_same = test[kTestProbe] == control[kProbe];
      result = test[kResult];
      // Derives a result for calls that give nothing back. The same state and no counted call
      // gives "nothing", the same state with three calls gives "3 GL calls", and a changed state
      // is named whatever the count. A row that uses the recorder itself gets "nothing" from the
      // unchanged state alone.
      if (result.empty())
        result = gl_same && (no_gl || row.records_gl) ? "nothing"
                 : gl_same                            ? test[kGlCalls] + " GL calls"
                                                      : "changes the GL state";
      changes = (probe_same ? "yes" : "no: afterwards " + test[kTestProbe] + " instead of " + control[kProbe]);
      // A change of GL state is noted in the last column but does not fail the row by itself. It
      // does so through the result, when the row expects "nothing" and its call returned an empty
      // string.
      if (no_gl) changes += "; no GL call";
      else if (!gl_same) changes += "; GL state changes";
      if (row.no_gl && !no_gl) ok = false;
      if (!probe_same) ok = false;
      // Skipped for rows that expect any result; the phrases checked next still apply to those.
      if (row.expected[0] != '\0' && result != row.expected) ok = false;
      // Wordings that stand for a broken rule wherever they appear. They are written by `load`,
      // the feedback rows and the tForm_PointI row, so rewording one there means changing it here
      // too, or rows that expect any result would stop being checked for it.
      for (const char *bad : {"OUT OF RANGE", "left in feedback mode", "changes something", "GL error 0x"})
        if (result.find(bad) != std::string::npos) ok = false;
    }
    if (!ok) {
      // The mark goes into the table text as well as the count, so a failing row can be found in
      // the printed output and also makes the comparison with a stored table fail.
      ++unexpected;
      result += " (UNEXPECTED";
      if (row.expected[0]) result += std::string(": expected ") + row.expected + (row.no_gl ? ", no GL call" : "");
      result += ")";
    }
    md << "| " << cell(row.input) << " | " << cell(row.exports) << " | " << cell(result) << " | " << cell(changes)
       << " |\n";
  }
  const std::string text = md.str();
  if (check_file.empty()) {
    std::fputs(text.c_str(), stdout);
    return unexpected ? 1 : 0;
  }
  std::ifstream f(check_file);
  std::stringstream ss;
  ss << f.rdbuf();
  // Compared byte for byte, introduction included. A file that cannot be opened reads as empty
  // text and so counts as a mismatch.
  if (ss.str() != text) {
    std::fprintf(stderr, "%s does not match what the libraries do; regenerate it with fx_calls --table > %s\n",
                 check_file.c_str(), check_file.c_str());
    std::fputs(text.c_str(), stdout);
    return 1;
  }
  // A matching file is not enough: a table stored while some rows were unexpected would match
  // itself, so the count still decides.
  return unexpected ? 1 : 0;
}

}  // namespace fuzz
