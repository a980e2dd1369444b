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
#include "recorder.h"

namespace fuzz {
namespace {

// State a row's set-up leaves for its call and probe.
struct Ctx {
  const Inputs &in;
  intptr_t tex = 0, tex2 = 0, made = 0, loaded = 0, kind = 0, kind0 = 0, emitter = 0, valve = 0, entity = 0,
           surface = 0, scratch = 0;
  float vec[3] = {1, 2, 3};
  float mat[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  // A name in the inputs folder, or an absolute path as it is (/dev/zero).
  std::string path(const char *name) const { return name[0] == '/' ? name : in.dir + "/" + name; }
};

struct Row {
  const char *input;
  const char *exports;
  std::function<void(Ctx &)> setup;
  std::function<std::string(Ctx &)> call;   // the bad call; describes its result
  std::function<std::string(Ctx &)> probe;  // what the host can read afterwards
  const char *expected;                     // the result it must get
  bool no_gl;                               // and it must make no GL call
  bool loader = true;                       // glInitExt before the set-up
};

std::string gl_state() {
  std::ostringstream s;
  GLint v[4];
  auto geti = [&](GLenum e) {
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
  if (glActiveTexture != nullptr) {
    geti(GL_ACTIVE_TEXTURE);
    geti(GL_CLIENT_ACTIVE_TEXTURE);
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
  while (glGetError() != GL_NO_ERROR) {
  }
  return s.str();
}

std::string num(double v) {
  if (std::isnan(v)) return "nan";
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string returns(double v) { return "returns " + num(v); }
std::string returns_h(intptr_t h, intptr_t self = 0) {
  if (h == 0) return "returns 0";
  return self != 0 && h == self ? "returns the handle" : "returns a handle";
}

// GL calls of a texture bind sequence, for probes of the binding table.
std::string calls_of(const std::function<void()> &f, std::initializer_list<const char *> names) {
  rec::start();
  f();
  const rec::Calls c = rec::only(rec::take(), names);
  std::string s;
  for (const auto &x : c) s += x + ";";
  return s;
}

std::string all_off_calls() {
  return calls_of([] { fx::Texture_AllOff(); }, {"glBindTexture", "glDisable"});
}

// Number of particles Render_Particle2D draws (two triangles each).
std::string particles_drawn() {
  rec::start();
  fx::Render_Particle2D();
  const rec::Calls c = rec::only(rec::take(), {"glColor4f"});
  return std::to_string(c.size()) + " particles drawn";
}

std::string surfaces_of(intptr_t e) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += fx::Entity_GetSurface(e, k) ? "S" : "-";
  return s;
}

std::string stack_probe() {
  // Pops until the base, reporting the levels seen.
  int pops = 0, level = -1;
  while ((level = fx::Texture_Pop()) > 0) ++pops;
  return "popped " + std::to_string(pops + 1) + " levels";
}

void make_textures(Ctx &c) {
  c.tex = fx::Texture_Create2D(4, 4);
  c.tex2 = fx::Texture_Create2D(2, 2);
  c.made = fx::Texture_Make(99, 4, 4);
  c.loaded = fx::Texture_Load(c.path("24bpp_7x5.png").c_str());
}

// The rows, one function per family, in the order the table prints them. A
// row is {input, exports, set-up, call, probe, expected result, no GL call,
// loader}; the families' call makers (stream, create, load, fb, ...) give
// the call of a new row of their kind in one line.
using Rows = std::vector<Row>;
const float nan = std::nanf(""), inf = INFINITY;
void none(Ctx &) {}
std::string state_only(Ctx &) { return std::string(); }

void draw_rows(Rows &r) {
  r.push_back({"NaN and infinite coordinates", "Render_Quad, Render_Line, Render_Point, Render_TriFast", none,
               [=](Ctx &) {
                 fx::Render_Quad(nan, inf, -inf, 1e30f);
                 fx::Render_Line(nan, nan, inf, -inf);
                 fx::Render_Point(inf, nan);
                 fx::Render_Begin();
                 fx::Render_TriFast(nan, inf, -inf, nan, 0, 0);
                 fx::Render_End();
                 return std::string("vertices go to GL as given");
               },
               state_only, "vertices go to GL as given", false});
  r.push_back({"2D primitive before the loader is started", "Render_Quad, Render_Line, Render_Point", none,
               [](Ctx &) {
                 rec::start();
                 fx::Render_Quad(1, 2, 3, 4);
                 fx::Render_Line(1, 2, 3, 4);
                 fx::Render_Point(1, 2);
                 const auto v = rec::only(rec::take(), {"glVertex2f"});
                 return std::to_string(v.size()) + " vertices drawn, without texture coordinates";
               },
               state_only, "9 vertices drawn, without texture coordinates", false, false});
  r.push_back({"blend mode 8, -1, INT_MIN; alpha-test mode 5, -1", "Render_BlendMode, Render_AlphaTest", none,
               [](Ctx &) {
                 fx::Render_BlendMode(8);
                 fx::Render_BlendMode(-1);
                 fx::Render_BlendMode(INT32_MIN);
                 fx::Render_AlphaTest(5, 0.5f);
                 fx::Render_AlphaTest(-1, 0.5f);
                 return std::string("nothing");
               },
               state_only, "nothing", true});
  r.push_back({"NaN alpha-test reference", "Render_AlphaTest", none,
               [=](Ctx &) {
                 const std::string calls = calls_of([=] { fx::Render_AlphaTest(2, nan); }, {"glAlphaFunc"});
                 return "passed to GL unchanged: " + calls.substr(0, calls.size() - 1);
               },
               state_only, "passed to GL unchanged: glAlphaFunc(516, nan)", false});
}

void zintu_rows(Rows &r) {
  r.push_back({"forwarding wrapper before the loader is started",
               "glBindBufferObj, glGenBuffersObj, glIsBufferObj, glMapBufferObj, glUnmapBufferObj, glActiveTexUnit",
               none,
               [](Ctx &) {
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
               state_only, "no call; results 0, 0, 0; names untouched", true, false});
  r.push_back({"null string", "ShuffleString", none,
               [](Ctx &) {
                 const char *s = fx::ShuffleString(nullptr);
                 return s == nullptr ? std::string("returns null") : "returns \"" + std::string(s) + "\"";
               },
               state_only, "returns \"\"", true});
  r.push_back({"the previous result passed back in", "ShuffleString", none,
               [](Ctx &) {
                 const char *a = fx::ShuffleString("abcdefghij");
                 const std::string copy = a;
                 const char *b = fx::ShuffleString(a);
                 std::string sa = copy, sb = b;
                 std::sort(sa.begin(), sa.end());
                 std::sort(sb.begin(), sb.end());
                 return std::string(sa == sb ? "a shuffle of it" : "other bytes");
               },
               state_only, "a shuffle of it", true});
  r.push_back({"100,000-byte string", "ShuffleString", none,
               [](Ctx &) {
                 const std::string big(100000, 'x');
                 const char *s = fx::ShuffleString(big.c_str());
                 return std::to_string(std::strlen(s)) + " bytes back";
               },
               state_only, "100000 bytes back", true});
  auto stream = [](const char *name, bool buffer, int count) {
    return [=](Ctx &c) {
      unsigned char buf[16];
      std::memset(buf, 0xA5, sizeof buf);
      const std::string p = name ? c.path(name) : "";
      const int v = fx::streamFile(name ? p.c_str() : nullptr, buffer ? reinterpret_cast<intptr_t>(buf) : 0, count);
      int changed = 0;
      for (unsigned char b : buf) changed += b != 0xA5;
      return returns(v) + ", " + std::to_string(changed) + " bytes written";
    };
  };
  r.push_back({"missing file", "streamFile", none, stream("missing.png", true, 16), state_only,
               "returns 0, 0 bytes written", true});
  r.push_back({"null file name", "streamFile", none, stream(nullptr, true, 16), state_only,
               "returns 0, 0 bytes written", true});
  r.push_back({"negative count (-1, INT_MIN)", "streamFile", none,
               [=](Ctx &c) {
                 const std::string a = stream("bytes.bin", true, -1)(c), b = stream("bytes.bin", true, INT32_MIN)(c);
                 return a == b ? a : a + " / " + b;
               },
               state_only, "returns 1, 0 bytes written", true});
  r.push_back({"null buffer with a positive count", "streamFile", none, stream("bytes.bin", false, 16), state_only,
               "returns 0, 0 bytes written", true});
  r.push_back(
      {"folder", "streamFile", none, stream("folder.png", true, 16), state_only, "returns 0, 0 bytes written", true});
  r.push_back({"FIFO without a writer", "streamFile", none, stream("fifo.png", true, 16), state_only,
               "returns 0, 0 bytes written", true});
  r.push_back({"device (/dev/zero)", "streamFile", none, stream("/dev/zero", true, 16), state_only,
               "returns 0, 0 bytes written", true});
}

void texture_rows(Rows &r) {
  auto init = [](Ctx &c) {
    c.scratch = fx::Texture_InitSystem();
    make_textures(c);
    fx::Texture_Activate(c.tex, 0);
  };
  r.push_back({"unit -1, 8, 255, INT_MAX, INT_MIN", "Texture_Activate, Texture_Off", init,
               [](Ctx &c) {
                 for (int u : {-1, 8, 255, INT32_MAX, INT32_MIN}) {
                   fx::Texture_Activate(c.tex2, u);
                   fx::Texture_Off(c.tex2, u);
                 }
                 return std::string("nothing");
               },
               [](Ctx &) { return all_off_calls(); }, "nothing", true});
  r.push_back({"push beyond level 2549", "Texture_Push",
               [=](Ctx &c) {
                 init(c);
                 for (int k = 0; k < 2549; ++k) fx::Texture_Push();
               },
               [](Ctx &) {
                 for (int k = 0; k < 3; ++k) fx::Texture_Push();
                 return std::string("nothing");
               },
               [](Ctx &) { return stack_probe(); }, "nothing", true});
  r.push_back({"Texture_Off on a unit with nothing bound (count 0)", "Texture_Off",
               [](Ctx &c) {
                 c.scratch = fx::Texture_InitSystem();
                 make_textures(c);
               },
               [](Ctx &c) {
                 fx::Texture_Off(c.tex, 0);
                 fx::Texture_Off(c.tex, 0);
                 return std::string("unit 0 unbound; the count stays 0");
               },
               [](Ctx &c) {
                 fx::Texture_Activate(c.tex, 0);
                 return all_off_calls();
               },
               "unit 0 unbound; the count stays 0", false});
  r.push_back({"pop with an empty slot below the count", "Texture_Pop",
               [](Ctx &c) {
                 c.scratch = fx::Texture_InitSystem();
                 make_textures(c);
                 fx::Texture_Activate(c.tex, 1);  // count 1, slot 0 empty
                 fx::Texture_Push();
               },
               [](Ctx &) { return returns(fx::Texture_Pop()); }, [](Ctx &) { return all_off_calls(); }, "returns 0",
               false});
  r.push_back({"pop at the base level", "Texture_Pop", init, [](Ctx &) { return returns(fx::Texture_Pop()); },
               [](Ctx &) { return all_off_calls(); }, "returns 0", true});
  r.push_back({"null texture", "Texture_Activate, Texture_Setup, Texture_Off", init,
               [](Ctx &) {
                 fx::Texture_Activate(0, 1);
                 fx::Texture_Setup(0);
                 return std::string("nothing");
               },
               [](Ctx &) { return all_off_calls(); }, "nothing", true});
  r.push_back({"null texture", "Texture_Width, Texture_Height, Texture_PickRed/Green/Blue, Texture_GetName", none,
               [](Ctx &) {
                 const int sum = fx::Texture_Width(0) + fx::Texture_Height(0) + fx::Texture_PickRed(0, 0, 0) +
                                 fx::Texture_PickGreen(0, 0, 0) + fx::Texture_PickBlue(0, 0, 0) +
                                 fx::Texture_GetName(0) + fx::Texture_GetCoordSet(0);
                 return sum == 0 ? std::string("each returns 0") : "returns " + std::to_string(sum);
               },
               state_only, "each returns 0", true});
  r.push_back({"pick outside the image: (-1, 0), (7, 0), (0, 5), (INT_MIN, INT_MAX)",
               "Texture_PickRed, Texture_PickGreen, Texture_PickBlue", init,
               [](Ctx &c) {
                 int sum = 0;
                 const int pts[][2] = {{-1, 0}, {7, 0}, {0, 5}, {INT32_MIN, INT32_MAX}, {INT32_MAX, 0}};
                 for (const auto &p : pts)
                   sum += fx::Texture_PickRed(c.loaded, p[0], p[1]) + fx::Texture_PickGreen(c.loaded, p[0], p[1]) +
                          fx::Texture_PickBlue(c.loaded, p[0], p[1]);
                 return sum == 0 ? std::string("each returns 0") : "returns " + std::to_string(sum);
               },
               state_only, "each returns 0", true});
  r.push_back({"pick on a texture without pixels (Texture_Make)", "Texture_PickRed", init,
               [](Ctx &c) { return returns(fx::Texture_PickRed(c.made, 1, 1)); }, state_only, "returns 0", true});
  r.push_back({"upload of a texture without an upload buffer", "Texture_Upload", init,
               [](Ctx &c) {
                 fx::Texture_Upload(c.made);
                 fx::Texture_Upload(c.loaded);
                 return std::string("nothing");
               },
               state_only, "nothing", true});
  auto create = [](float w, float h) {
    return [=](Ctx &) {
      const intptr_t t = fx::Texture_Create2D(w, h);
      return t == 0 ? std::string("returns 0")
                    : "returns a " + std::to_string(fx::Texture_Width(t)) + " x " +
                          std::to_string(fx::Texture_Height(t)) + " texture";
    };
  };
  r.push_back({"negative size (-1, 4)", "Texture_Create2D", none, create(-1, 4), state_only, "returns 0", true});
  r.push_back({"NaN size", "Texture_Create2D", none, create(nan, 4), state_only, "returns 0", true});
  r.push_back({"infinite size", "Texture_Create2D", none, create(4, inf), state_only, "returns 0", true});
  r.push_back(
      {"size beyond the int range (3e9, 1)", "Texture_Create2D", none, create(3e9f, 1), state_only, "returns 0", true});
  r.push_back({"size beyond GL's maximum (20000, 1)", "Texture_Create2D", none, create(20000, 1), state_only,
               "returns 0", false});
  auto load = [](const char *name) {
    return [=](Ctx &c) {
      const std::string p = c.path(name);
      const intptr_t t = fx::Texture_Load(p.c_str());
      if (t == 0) return std::string("returns 0");
      const int w = fx::Texture_Width(t), h = fx::Texture_Height(t);
      bool in_range = true;
      for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w && x < 64; ++x) {
          const int v = fx::Texture_PickRed(t, x, y);
          in_range = in_range && v >= 0 && v <= 255 && (x >= 0 && y >= 0 && x < w && y < h ? true : v == 0);
        }
      return "a " + std::to_string(w) + " x " + std::to_string(h) + " texture, picks " +
             (in_range ? "in range" : "OUT OF RANGE");
    };
  };
  auto tinit = [](Ctx &c) { c.scratch = fx::Texture_InitSystem(); };
  r.push_back(
      {"missing file", "Texture_Load, Texture_LoadAdv", tinit, load("missing.png"), state_only, "returns 0", true});
  r.push_back({"empty file", "Texture_Load", tinit, load("trunc_empty_24bpp_7x5.png"), state_only, "returns 0", true});
  r.push_back({"folder named like an image", "Texture_Load", tinit, load("folder.png"), state_only, "returns 0", true});
  r.push_back({"FIFO named like an image", "Texture_Load", tinit, load("fifo.png"), state_only, "returns 0", true});
  r.push_back({"PNG named .pict (a refused format)", "Texture_Load", tinit, load("png_named.pict"), state_only,
               "returns 0", true});
  r.push_back({"image wider than GL's maximum (20000 x 1)", "Texture_Load", tinit, load("24bpp_20000x1.png"),
               state_only, "returns 0", false});
  r.push_back({"no extension / text named .png / PNG named .bmp", "Texture_Load", tinit,
               [=](Ctx &c) {
                 const std::string a = load("noextension")(c), b = load("text.png")(c), d = load("png_named.bmp")(c);
                 return a == b && b == d ? a : a + " / " + b + " / " + d;
               },
               state_only, "returns 0", true});
  for (const char *name : {"trunc_half_24bpp_7x5.png", "trunc_half_24bpp_7x5.bmp", "trunc_half_24bpp_7x5.tga",
                           "trunc_lastbyte_8bpp_7x5.bmp", "corrupt_head_24bpp_7x5.png", "corrupt_mid_24bpp_7x5.png",
                           "corrupt_head_24bpp_7x5.bmp", "corrupt_head_32bpp_7x5.tga"}) {
    static std::vector<std::string> labels;
    labels.push_back(std::string(std::strncmp(name, "trunc", 5) == 0 ? "truncated " : "corrupted ") + name);
    r.push_back({labels.back().c_str(), "Texture_Load", tinit, load(name), state_only, "", false});
  }
  // Files under the repository's test data: the damaged files the image
  // fuzzer found, and valid files of the formats the loader refuses.
  auto data_files = [](const char *folder, std::initializer_list<const char *> extensions) {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(std::string(FX_TEST_DATA_DIR) + "/images/" + folder)) {
      const std::string ext = e.path().extension().string();
      const bool wanted =
          extensions.size() == 0 || std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
      if (e.is_regular_file() && wanted) out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  auto load_each = [=](const char *folder, std::initializer_list<const char *> extensions) {
    const std::vector<std::string> files = data_files(folder, extensions);
    return [=](Ctx &c) {
      int zero = 0, textures = 0;
      for (const std::string &f : files) (load(f.c_str())(c) == "returns 0" ? zero : textures) += 1;
      if (textures == 0) return "each of " + std::to_string(zero) + " returns 0";
      return std::to_string(zero) + " return 0, " + std::to_string(textures) + " give a texture";
    };
  };
  // The budget, checked on the header before any pixel is decoded, and the
  // blocks that make no pixel, which the decoders never see.
  r.push_back({"picture of more than 2^25 pixels (an 8193 x 4096 PNG header)", "Texture_Load", tinit,
               load("budget_8193x4096.png"), state_only, "returns 0", true});
  r.push_back({"GIF frame of 65535 x 65535 (29 bytes)", "Texture_Load", tinit, load("frame_65535.gif"), state_only,
               "returns 0", false});
  r.push_back({"progressive JPEG of 101 scans (the budget is 100)", "Texture_Load", tinit, load("scans_101.jpg"),
               state_only, "returns 0", true});
  r.push_back({"damaged thumbnail in a PSD; damaged Exif maker note in a JPEG", "Texture_Load", tinit,
               [=](Ctx &c) {
                 const std::string a = load("thumbnail_damaged.psd")(c), b = load("makernote_damaged.jpg")(c);
                 return a + " / " + b;
               },
               state_only, "a 1 x 1 texture, picks in range / a 7 x 5 texture, picks in range", false});
  r.push_back({"valid TIFF, OpenEXR, JPEG 2000 and PICT files (refused formats)", "Texture_Load", tinit,
               load_each("valid", {".tif", ".exr", ".j2k", ".jp2", ".pct"}), state_only, "each of 5 returns 0", true});
  r.push_back({"damaged files the image fuzzer found (tests/data/images/hostile)", "Texture_Load", tinit,
               load_each("hostile", {}), state_only, "", false});
  r.push_back({"null bitmap, zero width or height", "Convert_Bitmap", none,
               [](Ctx &) {
                 FIBITMAP *b = FreeImage_Allocate(2, 2, 24);
                 const intptr_t a = fx::Convert_Bitmap(0, 4, 4),
                                w = fx::Convert_Bitmap(reinterpret_cast<intptr_t>(b), 0, 2),
                                h = fx::Convert_Bitmap(reinterpret_cast<intptr_t>(b), 2, 0);
                 FreeImage_Unload(b);
                 return a == 0 && w == 0 && h == 0 ? std::string("returns 0") : std::string("returns a buffer");
               },
               state_only, "returns 0", true});
}

void particle_rows(Rows &r) {
  auto pinit = [](Ctx &c) {
    c.scratch = fx::Texture_InitSystem();
    make_textures(c);
    c.kind = fx::CreateParticle(c.tex);
    c.kind0 = fx::CreateParticle(0);
    c.emitter = fx::CreateEmitter();
    c.valve = fx::CreateValve();
  };
  r.push_back({"part with 50,000 particles alive", "part",
               [=](Ctx &c) {
                 pinit(c);
                 fx::Particle_SetAlpha(c.kind, 1, 0);
                 for (int k = 0; k < 50000; ++k) fx::part(c.kind, 1, 1, 1, 0, 0, 0);
               },
               [](Ctx &c) { return returns_h(fx::part(c.kind, 1, 1, 1, 0, 0, 0)); },
               [](Ctx &) { return particles_drawn(); }, "returns 0", true});
  r.push_back({"particle without texture after a textured one", "Render_Particle2D",
               [=](Ctx &c) {
                 pinit(c);
                 fx::part(c.kind, 10, 10, 4, 0, 0, 0);
                 fx::part(c.kind0, 20, 20, 4, 0, 0, 0);
               },
               [](Ctx &) {
                 rec::start();
                 fx::Render_Particle2D();
                 const rec::Calls calls = rec::only(rec::take(), {"glBindTexture", "glVertex2f"});
                 std::string seq;
                 for (const auto &x : calls) {
                   const char k =
                       x.rfind("glBindTexture", 0) == 0 ? (x.find(", 0)") != std::string::npos ? 'u' : 'b') : 'v';
                   if (k != 'v' || seq.empty() || seq.back() != 'v') seq += k;
                 }
                 return std::string(seq.find("bvuv") != std::string::npos || seq.find("bvbuv") != std::string::npos
                                        ? "drawn with unit 0 unbound"
                                        : "drawn textured (" + seq + ")");
               },
               state_only, "drawn with unit 0 unbound", false});
  r.push_back({"slot 255, -1, INT_MAX", "Emitter_setValve, Emitter_setParticle", pinit,
               [](Ctx &c) {
                 std::string s;
                 for (int slot : {255, -1, INT32_MAX}) {
                   const int a = fx::Emitter_setValve(c.emitter, c.valve, slot);
                   const int b = fx::Emitter_setParticle(c.emitter, c.kind, slot);
                   if (a != slot || b != slot) s = "returns another value";
                 }
                 return s.empty() ? std::string("returns the slot") : s;
               },
               [](Ctx &c) {
                 return returns_h(fx::Emitter_Spawn(c.emitter, 0, 0, 0, 0, 0, 0)) != "returns 0" ? "spawns"
                                                                                                 : "no spawn";
               },
               "returns the slot", true});
}

void mesh_rows(Rows &r) {
  auto minit = [](Ctx &c) {
    c.entity = fx::Entity_Make();
    c.surface = fx::Surface_Make();
    fx::Entity_Surface(c.entity, c.surface, 0);
  };
  r.push_back({"slot -1, 2555, INT_MAX, INT_MIN", "Entity_Surface", minit,
               [](Ctx &c) {
                 const intptr_t s2 = fx::Surface_Make();
                 for (int slot : {-1, 2555, INT32_MAX, INT32_MIN}) fx::Entity_Surface(c.entity, s2, slot);
                 return std::string("nothing");
               },
               [](Ctx &c) { return surfaces_of(c.entity); }, "nothing", true});
  r.push_back({"a 2556th surface", "Entity_Surface",
               [=](Ctx &c) {
                 minit(c);
                 for (int k = 1; k < 2555; ++k) fx::Entity_Surface(c.entity, c.surface, k);
               },
               [](Ctx &c) {
                 fx::Entity_Surface(c.entity, fx::Surface_Make(), 2555);
                 return std::string(fx::Entity_GetSurface(c.entity, 2554) == c.surface ? "nothing"
                                                                                       : "slot 2554 replaced");
               },
               [](Ctx &c) { return surfaces_of(c.entity); }, "nothing", true});
  r.push_back({"slot -1, 2555, INT_MAX", "Entity_GetSurface", minit,
               [](Ctx &c) {
                 const intptr_t s = fx::Entity_GetSurface(c.entity, -1) | fx::Entity_GetSurface(c.entity, 2555) |
                                    fx::Entity_GetSurface(c.entity, INT32_MAX);
                 return s == 0 ? std::string("returns 0") : std::string("returns a handle");
               },
               state_only, "returns 0", true});
  r.push_back({"set 128, -1, INT_MAX", "Surface_SetCoords", minit,
               [](Ctx &c) {
                 static float coords[3] = {0, 0, 0};
                 bool all = true;
                 for (int set : {128, -1, INT32_MAX})
                   all = all && fx::Surface_SetCoords(c.surface, reinterpret_cast<intptr_t>(coords), set) == set;
                 return std::string(all ? "returns the set" : "returns another value");
               },
               [](Ctx &c) {
                 fx::Surface_GenTangents(c.surface);  // set 0 is still empty: nothing generated
                 return std::string(fx::Surface_GetTangents(c.surface) ? "tangents" : "no tangents");
               },
               "returns the set", true});
  r.push_back({"before any generation", "Surface_GetTangents", minit,
               [](Ctx &c) { return returns(static_cast<double>(fx::Surface_GetTangents(c.surface))); }, state_only,
               "returns 0", true});
  r.push_back({"vertex and triangle counts without their arrays", "Surface_GenTangents",
               [=](Ctx &c) {
                 static float coords[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
                 minit(c);
                 fx::Surface_SetCoords(c.surface, reinterpret_cast<intptr_t>(coords), 0);
                 fx::Surface_SetVerts(c.surface, 0, 3);
                 fx::Surface_SetTris(c.surface, 0, 1);
               },
               [](Ctx &c) {
                 fx::Surface_GenTangents(c.surface);
                 return std::string("nothing");
               },
               [](Ctx &c) { return std::string(fx::Surface_GetTangents(c.surface) ? "tangents" : "no tangents"); },
               "nothing", true});
}

void feedback_rows(Rows &r) {
  auto fb = [](int size) {
    return [=](Ctx &) {
      const int begin = fx::tForm_Begin(size, 0);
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
  r.push_back({"size 0", "tForm_Begin", none, fb(0), state_only, "", false});
  r.push_back({"size -1", "tForm_Begin", none, fb(-1), state_only, "", false});
  r.push_back({"size INT_MIN", "tForm_Begin", none, fb(INT32_MIN), state_only, "", false});
  r.push_back({"size INT_MAX", "tForm_Begin", none, fb(INT32_MAX), state_only, "", false});
  r.push_back({"tForm_Begin or tForm_Free while in feedback mode", "tForm_Begin, tForm_Free", none,
               [](Ctx &) {
                 fx::tForm_Begin(8, 0);
                 fx::tForm_Begin(8, 0);
                 fx::tForm_Free();
                 GLint mode = 0;
                 glGetIntegerv(GL_RENDER_MODE, &mode);
                 return std::string(mode == GL_RENDER ? "GL back in render mode" : "GL left in feedback mode");
               },
               state_only, "GL back in render mode", false});
  r.push_back({"index -1, the size, INT_MAX; before tForm_Begin; after tForm_Free", "tForm_X, tForm_Y, tForm_Z", none,
               [](Ctx &) {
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
               state_only, "each returns 0.0", false});
  r.push_back(
      {"before Texture_InitSystem", "tForm_PointI", none,
       [](Ctx &c) {
         const float before[3] = {c.vec[0], c.vec[1], c.vec[2]};
         const intptr_t v = fx::tForm_PointI(reinterpret_cast<intptr_t>(c.vec), reinterpret_cast<intptr_t>(c.mat));
         return std::string(v == reinterpret_cast<intptr_t>(c.vec) && std::memcmp(before, c.vec, sizeof before) == 0
                                ? "returns the vector, writes nothing"
                                : "changes something");
       },
       state_only, "returns the vector, writes nothing", true});
}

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

// Runs f in a child with a fresh GL context and the libraries' statics at
// their load values; returns what it printed, or how it died.
std::string in_child(const std::function<std::string()> &f) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    alarm(120);
    if (!fxtest::make_context()) _exit(4);
    fxtest::ortho_host_pixels();
    const std::string s = f();
    if (::write(fds[1], s.data(), s.size()) < 0) _exit(5);
    _exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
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
  if (WIFSIGNALED(status)) return "\x01killed by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "\x01exit status " + std::to_string(WEXITSTATUS(status));
  return out;
}

std::string cell(const std::string &s) {
  std::string out;
  for (char c : s) out += c == '|' ? '/' : c;
  return out;
}

// Files only the table's rows name, made beside the harness's inputs (which
// already hold a folder named like an image, folder.png, a FIFO, fifo.png,
// and an image wider than GL takes, 24bpp_20000x1.png).
void put16be(std::string &b, uint32_t v) {
  b += char(v >> 8);
  b += char(v);
}
void put32be(std::string &b, uint32_t v) {
  put16be(b, v >> 16);
  put16be(b, v & 0xffff);
}
void png_chunk(std::string &b, const char *type, const std::string &data) {
  put32be(b, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  b += body;
  put32be(b, FreeImage_ZLibCRC32(0, reinterpret_cast<BYTE *>(const_cast<char *>(body.data())),
                                 static_cast<DWORD>(body.size())));
}
void jpeg_segment(std::string &b, uint8_t marker, const std::string &payload) {
  b += '\xff';
  b += char(marker);
  put16be(b, static_cast<uint32_t>(payload.size() + 2));
  b += payload;
}
void write(const Inputs &in, const char *name, const std::string &bytes) {
  std::ofstream(in.dir + "/" + name, std::ios::binary) << bytes;
}

void make_fixtures(const Inputs &in) {
  std::ifstream png(in.dir + "/24bpp_7x5.png", std::ios::binary);
  std::ofstream(in.dir + "/png_named.pict", std::ios::binary) << png.rdbuf();

  std::string p = "\x89PNG\r\n\x1a\n", ihdr;
  put32be(ihdr, 8193);
  put32be(ihdr, 4096);
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
  png_chunk(p, "IHDR", ihdr);
  png_chunk(p, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  png_chunk(p, "IEND", "");
  write(in, "budget_8193x4096.png", p);

  // Screen and frame of 65535 x 65535, no colour table, a 2-bit code size.
  write(in, "frame_65535.gif",
        std::string("GIF89a\xff\xff\xff\xff\x00\x00\x00"
                    "\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x4c\x01\x00\x3b",
                    29));

  std::string j = "\xff\xd8";
  jpeg_segment(j, 0xc2, std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9));
  for (int s = 0; s < 101; ++s) {
    jpeg_segment(j, 0xda, std::string("\x01\x01\x00\x00\x00\x00", 6));
    j += '\x00';
  }
  j += "\xff\xd9";
  write(in, "scans_101.jpg", j);

  // A raw thumbnail whose rows are far wider than its data.
  std::string thumb;
  for (uint32_t v : {0u, 1u, 1u, 100000u, 0u, 0u}) put32be(thumb, v);
  put16be(thumb, 24);
  put16be(thumb, 1);
  thumb += std::string(16, '\0');
  std::string res = "8BIM";
  put16be(res, 1036);
  res += std::string(2, '\0');
  put32be(res, static_cast<uint32_t>(thumb.size()));
  res += thumb;
  std::string psd = "8BPS";
  put16be(psd, 1);
  psd += std::string(6, '\0');
  put16be(psd, 3);
  put32be(psd, 1);
  put32be(psd, 1);
  put16be(psd, 8);
  put16be(psd, 3);
  put32be(psd, 0);
  put32be(psd, static_cast<uint32_t>(res.size()));
  psd += res;
  put32be(psd, 0);
  put16be(psd, 0);
  psd += "\xc8\x64\x32";
  write(in, "thumbnail_damaged.psd", psd);

  // A 7 x 5 JPEG with an Exif maker note that claims 4 GB at an offset
  // beyond its segment, right after SOI.
  FIBITMAP *dib = FreeImage_Allocate(7, 5, 24);
  FIMEMORY *mem = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_JPEG, dib, mem, 0);
  BYTE *data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(mem, &data, &size);
  std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x92\x7c\0\x07\xff\xff\xff\xff\xff\xff\xff\x00\0\0\0\0", 32);
  std::string jpeg(reinterpret_cast<const char *>(data), 2);
  jpeg_segment(jpeg, 0xe1, exif);
  jpeg.append(reinterpret_cast<const char *>(data) + 2, size - 2);
  FreeImage_CloseMemory(mem);
  FreeImage_Unload(dib);
  write(in, "makernote_damaged.jpg", jpeg);
}

}  // namespace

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
    if (!missing.empty()) {
      ++unexpected;
      md << "| " << cell(row.input) << " | " << cell(row.exports) << " | (not built: " << missing << ") | - |\n";
      continue;
    }
    const std::string sep = "\x02";
    auto prepare = [&](Ctx &c) {
      if (row.loader) {
        fx::glInitExt();
        rec::wrap_loader();
      }
      row.setup(c);
    };
    const std::string control = in_child([&] {
      Ctx c{in};
      prepare(c);
      const std::string before = gl_state();
      return before + sep + row.probe(c);
    });
    const std::string test = in_child([&] {
      Ctx c{in};
      prepare(c);
      const std::string before = gl_state();
      rec::start();
      const std::string result = row.call(c);
      const size_t gl_calls = rec::take().size();
      const std::string after = gl_state();
      return result + sep + std::to_string(gl_calls) + sep + after + sep + row.probe(c) + sep + before;
    });
    std::string result, changes;
    bool ok = true;
    if (!test.empty() && test[0] == '\x01') {
      result = "**" + test.substr(1) + "**";
      changes = "-";
      ok = false;
    } else {
      std::vector<std::string> t, k;
      std::stringstream ts(test), ks(control);
      for (std::string part; std::getline(ts, part, '\x02');) t.push_back(part);
      for (std::string part; std::getline(ks, part, '\x02');) k.push_back(part);
      while (t.size() < 5) t.push_back("");
      while (k.size() < 2) k.push_back("");
      result = t[0];
      // A row that watches its own calls with the recorder leaves none here.
      const bool watches = result.find("glAlphaFunc") != std::string::npos || result.find("drawn") != std::string::npos;
      const bool no_gl = t[1] == "0" && !watches;
      const bool gl_same = t[2] == t[4];
      const bool probe_same = t[3] == k[1];
      changes = (probe_same ? "yes" : "no: afterwards " + t[3] + " instead of " + k[1]);
      if (no_gl) changes += "; no GL call";
      else if (!gl_same) changes += "; GL state changes";
      if (row.no_gl && !no_gl) ok = false;
      if (!probe_same) ok = false;
      if (row.expected[0] != '\0' && result != row.expected) ok = false;
      for (const char *bad : {"OUT OF RANGE", "left in feedback mode", "changes something", "GL error 0x"})
        if (result.find(bad) != std::string::npos) ok = false;
    }
    if (!ok) {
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
  if (ss.str() != text) {
    std::fprintf(stderr, "%s does not match what the libraries do; regenerate it with fx_calls --table > %s\n",
                 check_file.c_str(), check_file.c_str());
    std::fputs(text.c_str(), stdout);
    return 1;
  }
  return unexpected ? 1 : 0;
}

}  // namespace fuzz
