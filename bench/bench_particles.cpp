// The live list against references measured side by side in one run.
//
// Update: Particle_Update over 50,000 live particles against a loop that
// applies the same arithmetic to 50,000 records stored contiguously in one
// array, once with the list in spawn order and once after many spawn-and-fade
// cycles have shuffled it. The counter "ratio" is update time over reference
// time (bench/report.py holds the goals).
//
// Render: Render_Particle2D of 50,000 particles in two textures against the
// identical GL call sequence issued from here over packed records. Beside it, the same squares from client vertex
// arrays (filled from the records on every draw, one glDrawArrays per
// texture), checked once to give the same pixels: what immediate mode costs
// on this driver, with no goal. Needs an X display (Mesa's llvmpipe under
// Xvfb).
//
// The library's statics are process-wide: the packed cases run first, on a
// fresh pool ("adjacent" shows how packed the records are in list order).
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.h"
#include "fx.h"
#include "gl_window.h"

namespace {

constexpr int kLive = 50000;

// The library's record in declaration order, for the reference loops.
struct Record {
  ofx_handle texture;
  double alpha, fade;
  double vx, vy, vz;
  double x, y, z;
  double weight;
};

// Handles the benchmark spawned, so the list can be emptied between runs.
std::vector<ofx_handle> spawned;

ofx_handle kind(float alpha, float fade, float weight, ofx_handle texture = 0) {
  static std::vector<ofx_handle> kinds;  // kept reachable, as a host would
  const ofx_handle k = fx::CreateParticle(texture);
  fx::Particle_SetAlpha(k, alpha, fade);
  fx::Particle_SetWeight(k, weight);
  kinds.push_back(k);
  return k;
}

ofx_handle spawn(ofx_handle k, std::mt19937 &rng) {
  std::uniform_real_distribution<float> pos(0.0f, 250.0f), vel(-0.01f, 0.01f);
  const ofx_handle p = fx::part(k, pos(rng), pos(rng), 2.0f, vel(rng), vel(rng), 0.0f);
  if (p != 0) spawned.push_back(p);
  return p;
}

// Removes every particle still alive: records of removed ones may already
// serve new particles, but then those are set to go too.
void empty_list() {
  for (ofx_handle p : spawned) fx::Particle_SetAlpha(p, -1.0f, 0.0f);
  fx::Particle_Update();
  spawned.clear();
}

// 50,000 particles that never fade, spawned into an empty list: records taken
// in address order.
void fill_in_spawn_order(ofx_handle immortal) {
  empty_list();
  std::mt19937 rng(1);
  while (spawn(immortal, rng) != 0) {
  }
}

// Many cycles of spawning particles that live 2 to 20 updates among a few
// that never fade, one update per cycle, until the list is full of the
// immortal ones: removals moved entries around the list and records were
// reused in the order they were returned.
void fill_shuffled(ofx_handle immortal) {
  empty_list();
  std::mt19937 rng(2);
  std::vector<ofx_handle> mortal;
  for (float fade : {0.05f, 0.07f, 0.1f, 0.15f, 0.2f, 0.3f, 0.5f}) mortal.push_back(kind(1.0f, fade, 0.001f));
  std::uniform_int_distribution<size_t> pick(0, mortal.size() - 1);
  std::bernoulli_distribution immortal_share(0.1);
  for (int cycle = 0; cycle < 400; ++cycle) {
    for (int i = 0; i < 2500; ++i) spawn(immortal_share(rng) ? immortal : mortal[pick(rng)], rng);
    fx::Particle_Update();
  }
  for (int i = 0; i < 25; ++i) fx::Particle_Update();  // every mortal one has gone
  while (spawn(immortal, rng) != 0) {
  }
}

// The same steps as Particle_Update, over packed records, walked by pointer
// as the tightest loop over an array would be.
void reference_update(std::vector<Record> &records) {
  Record *p = records.data(), *end = p + records.size();
  while (p < end) {
    p->x += p->vx;
    p->y += p->vy;
    p->z += p->vz;
    p->vy += p->weight;
    p->alpha -= p->fade;
    if (p->alpha < 0.02) {
      *p = *--end;
    } else {
      ++p;
    }
  }
  records.resize(static_cast<size_t>(end - records.data()));
}

std::vector<Record> reference_records() {
  std::vector<Record> r(kLive);
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> pos(0.0f, 250.0f), vel(-0.01f, 0.01f);
  for (Record &p : r) p = {0, 1.0, 0.0, vel(rng), vel(rng), 0.0, pos(rng), pos(rng), 2.0, 0.0001};
  return r;
}

// The share of neighbours in spawn order whose records are neighbours in
// memory too: 1 for records taken from a fresh pool, near 0 once spawning and
// fading have scattered them. Meaningful while the list is in spawn order.
double adjacent_share() {
  if (spawned.size() < 2) return 0;
  size_t adjacent = 0;
  for (size_t i = 1; i < spawned.size(); ++i) {
    const ofx_handle d = spawned[i] - spawned[i - 1];
    adjacent += d == static_cast<ofx_handle>(sizeof(Record)) || d == -static_cast<ofx_handle>(sizeof(Record));
  }
  return static_cast<double>(adjacent) / static_cast<double>(spawned.size() - 1);
}

void update_against_reference(benchmark::State &state, void (*fill)(ofx_handle)) {
  const ofx_handle immortal = kind(1.0f, 0.0f, 0.0001f);
  fill(immortal);
  if (fill == fill_in_spawn_order) state.counters["adjacent"] = adjacent_share();
  std::vector<Record> records = reference_records();
  bench::compare(
      state, [] { fx::Particle_Update(); },
      [&] {
        reference_update(records);
        benchmark::ClobberMemory();
      },
      kLive, "_per_particle");
  empty_list();
}

void BM_UpdateSpawnOrder(benchmark::State &state) { update_against_reference(state, fill_in_spawn_order); }
void BM_UpdateShuffled(benchmark::State &state) { update_against_reference(state, fill_shuffled); }

// ---- Drawing --------------------------------------------------------------

struct Scene {
  bool ready = false;
  ofx_handle t1 = 0, t2 = 0;
  std::vector<Record> records;  // what the reference draws: the same particles in the same order
};

Scene &scene() {
  static Scene s;
  if (s.ready) return s;
  if (!fxtest::make_context() || fxtest::start_glew() != 0) return s;
  fx::Texture_InitSystem();
  fxtest::ortho_host_pixels();
  glDisable(GL_BLEND);
  GLuint names[2];
  glGenTextures(2, names);
  // A different pattern in each, so that the pixel check below would see a
  // wrong texture, coordinate or colour.
  unsigned char pixels[4 * 4 * 4];
  for (GLuint n : names) {
    for (int i = 0; i < 4 * 4 * 4; ++i) pixels[i] = static_cast<unsigned char>(40 + 13 * i + 90 * (n == names[1]));
    glBindTexture(GL_TEXTURE_2D, n);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  s.t1 = fx::Texture_Make(static_cast<int>(names[0]), 4, 4);
  s.t2 = fx::Texture_Make(static_cast<int>(names[1]), 4, 4);
  s.ready = true;
  return s;
}

// The GL calls of Render_QuadFast, issued here.
inline void emit(float s, float t, float x, float y) {
  glMultiTexCoord2f(GL_TEXTURE0, s, t);
  glMultiTexCoord2f(GL_TEXTURE1, s, t);
  glVertex2f(x, y);
}

inline void quad_fast(float x, float y, float w, float h) {
  const float left = x, right = x + w, top = -y, bottom = -y - h;
  emit(1, 0, left, top);
  emit(0, 0, right, top);
  emit(1, 1, left, bottom);
  emit(0, 0, right, top);
  emit(0, 1, right, bottom);
  emit(1, 1, left, bottom);
}

// The call sequence of Render_Particle2D over packed records; the unit
// operations through the library's exports, as they are a handful of calls.
void reference_render(const std::vector<Record> &records) {
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  fx::Texture_AllOff();
  glBegin(GL_TRIANGLES);
  ofx_handle current = 0;
  for (const Record &p : records) {
    if (p.texture != current) {
      current = p.texture;
      glEnd();
      fx::Texture_Activate(current, 0);
      glBegin(GL_TRIANGLES);
    }
    const float a = static_cast<float>(p.alpha);
    glColor4f(a, a, a, a);
    const float s = static_cast<float>(p.z);
    quad_fast(static_cast<float>(p.x) - s / 2, static_cast<float>(p.y) - s / 2, s, s);
  }
  glEnd();
  if (current != 0) fx::Texture_Off(current, 0);
}

// The same squares from client vertex arrays: positions, texture coordinates
// (for both units, as Render_QuadFast sends them) and colours filled from the
// records, then one glDrawArrays(GL_QUADS) per run of one texture.
struct Vertex {
  float s, t;
  float r, g, b, a;
  float x, y;
};

void array_render(const std::vector<Record> &records) {
  static std::vector<Vertex> vertices;
  vertices.resize(records.size() * 4);
  Vertex *v = vertices.data();
  for (const Record &p : records) {
    const float a = static_cast<float>(p.alpha);
    const float size = static_cast<float>(p.z);
    const float left = static_cast<float>(p.x) - size / 2, top = -(static_cast<float>(p.y) - size / 2);
    const float right = left + size, bottom = top - size;
    // Corners in the order that makes Mesa split the quad (v0 v1 v3, v1 v2 v3)
    // into the very triangles Render_QuadFast sends; with another order one
    // pixel in a frame differs by a rounding step.
    *v++ = {1, 0, a, a, a, a, left, top};
    *v++ = {0, 0, a, a, a, a, right, top};
    *v++ = {0, 1, a, a, a, a, right, bottom};
    *v++ = {1, 1, a, a, a, a, left, bottom};
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  fx::Texture_AllOff();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
  glColorPointer(4, GL_FLOAT, sizeof(Vertex), &vertices[0].r);
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
    glClientActiveTexture(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].s);
  }
  ofx_handle current = 0;
  size_t first = 0;
  for (size_t i = 0; i <= records.size(); ++i) {
    if (i < records.size() && records[i].texture == current) continue;
    if (i > first) glDrawArrays(GL_QUADS, static_cast<GLint>(first * 4), static_cast<GLsizei>((i - first) * 4));
    if (i == records.size()) break;
    current = records[i].texture;
    fx::Texture_Activate(current, 0);
    first = i;
  }
  if (current != 0) fx::Texture_Off(current, 0);
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
    glClientActiveTexture(unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

std::vector<unsigned char> frame_after(void (*draw)(const std::vector<Record> &), const std::vector<Record> &records) {
  glClear(GL_COLOR_BUFFER_BIT);
  draw(records);
  std::vector<unsigned char> pixels(size_t{fxtest::kWidth} * fxtest::kHeight * 4);
  glReadPixels(0, 0, fxtest::kWidth, fxtest::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

void library_render(const std::vector<Record> &) { fx::Render_Particle2D(); }

void render_against(benchmark::State &state, bool scatter, void (*reference)(const std::vector<Record> &)) {
  Scene &s = scene();
  if (!s.ready) {
    state.SkipWithError("no GL context (is DISPLAY set?)");
    return;
  }
  if (scatter) fill_shuffled(kind(1.0f, 0.0f, 0.0f));
  // Half the particles in each texture, in spawn order; the reference draws
  // copies of the very same records.
  empty_list();
  std::mt19937 rng(3);
  const ofx_handle k1 = kind(0.5f, 0.0f, 0.0f, s.t1), k2 = kind(0.5f, 0.0f, 0.0f, s.t2);
  for (int i = 0; i < kLive; ++i) spawn(i < kLive / 2 ? k1 : k2, rng);
  s.records.clear();
  for (ofx_handle p : spawned) s.records.push_back(*reinterpret_cast<const Record *>(p));
  state.counters["adjacent"] = adjacent_share();

  // Once each untimed: the driver prepares its state for the first draws.
  const std::vector<unsigned char> library_frame = frame_after(library_render, s.records);
  if (frame_after(reference, s.records) != library_frame) {
    state.SkipWithError("the reference does not draw the same pixels");
    empty_list();
    return;
  }
  if (std::count(library_frame.begin(), library_frame.end(), 0) == static_cast<std::ptrdiff_t>(library_frame.size())) {
    state.SkipWithError("nothing was drawn");
    empty_list();
    return;
  }
  glFinish();

  bench::compare(
      state,
      [] {
        fx::Render_Particle2D();
        glFinish();
      },
      [&] {
        reference(s.records);
        glFinish();
      },
      kLive, "_per_particle");
  empty_list();
}

// Records as a fresh pool hands them out, and after spawn-and-fade cycles
// scattered them.
void BM_RenderPacked(benchmark::State &state) { render_against(state, false, reference_render); }
void BM_RenderScattered(benchmark::State &state) { render_against(state, true, reference_render); }
void BM_RenderPackedArrays(benchmark::State &state) { render_against(state, false, array_render); }

// In this order: the packed cases need the pool before any shuffling.
BENCHMARK(BM_UpdateSpawnOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPacked)->MinTime(5.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPackedArrays)->MinTime(5.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateShuffled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderScattered)->MinTime(5.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!fx::load() || fx::Particle_Update == nullptr || fx::Render_Particle2D == nullptr) {
    std::fprintf(stderr, "bench_particles: the libraries could not be loaded\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
