#include "scene.h"

#ifdef _WIN32
#  include <windows.h>
#endif
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fx_api.h"
#include "hud.h"
#include "math3d.h"

#ifndef GL_ARRAY_BUFFER
#  define GL_ARRAY_BUFFER 0x8892
#endif
#ifndef GL_STREAM_DRAW
#  define GL_STREAM_DRAW 0x88E0
#endif

namespace {

constexpr float kVirtualHeight = 720;  // 2D layout units; the width follows the window's aspect
constexpr int kParticleCapacity = 50000;
constexpr int kGrid = 24;
constexpr float kSpacing = 2.2f;
const V3 kLight = normalize(V3{0.45f, 0.8f, 0.3f});
const V3 kTorusCentre = {0, 3.4f, 0};
const float kInsideRgb[3] = {70, 200, 245}, kCrossRgb[3] = {255, 150, 50}, kOutsideRgb[3] = {120, 124, 140};

void push_vertex(std::vector<float> &out, V3 p, V3 n) { out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z}); }

// A unit sphere as flat-shaded triangles.
std::vector<float> make_sphere(int stacks, int slices) {
  std::vector<float> out;
  auto at = [&](int i, int j) {
    float th = kPi * i / stacks, ph = 2 * kPi * j / slices;
    return V3{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
  };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      V3 a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
      V3 n = normalize(a + b + c + d);
      if (i > 0) push_vertex(out, a, n), push_vertex(out, b, n), push_vertex(out, c, n);
      if (i < stacks - 1) push_vertex(out, c, n), push_vertex(out, b, n), push_vertex(out, d, n);
    }
  return out;
}

// A cube of half edge 1 as triangles with face normals.
std::vector<float> make_cube() {
  std::vector<float> out;
  const V3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float s : {-1.0f, 1.0f}) {
      V3 n = axes[a] * s, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
      V3 p0 = n - u - v, p1 = n + u - v, p2 = n - u + v, p3 = n + u + v;
      push_vertex(out, p0, n), push_vertex(out, p1, n), push_vertex(out, p2, n);
      push_vertex(out, p1, n), push_vertex(out, p3, n), push_vertex(out, p2, n);
    }
  return out;
}

// Flat shading from one directional light, colours on the 0-1 scale.
void shade(const float rgb[3], V3 n, float extra = 1.0f) {
  float k = (0.35f + 0.65f * std::max(0.0f, dot(n, kLight))) * extra / 255.0f;
  ofx.Color_Rgb(rgb[0] * k, rgb[1] * k, rgb[2] * k);
}

// How many updates a particle of this opacity and fade lives: the library
// subtracts the fade in double precision and removes the particle in the
// update that takes the opacity below 0.02. The host mirrors it to know how
// many particles are alive.
int lifetime(float alpha, float fade) {
  double a = alpha;
  int n = 0;
  do {
    a -= fade;
    ++n;
  } while (!(a < 0.02) && n < 255);
  return n;
}

}  // namespace

float Scene::random(float lo, float hi) {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return lo + (hi - lo) * static_cast<float>(rng_ & 0xFFFFFF) / 16777216.0f;
}

bool Scene::load(const std::string &dir, const char *file, ofx_handle &out) {
  const std::string path = dir + file;
  // ZintuFx's file reader checks the signature first, so a broken install
  // says which file is wrong rather than just that a texture is missing.
  unsigned char head[8] = {};
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!zfx.streamFile(path.c_str(), reinterpret_cast<intptr_t>(head), 8) || std::memcmp(head, png, 8) != 0) {
    std::fprintf(stderr, "fxdemo: %s is missing or not a PNG file\n", path.c_str());
    return false;
  }
  out = ofx.Texture_Load(path.c_str());
  if (out == 0) {
    std::fprintf(stderr, "fxdemo: Texture_Load failed for %s\n", path.c_str());
    return false;
  }
  return true;
}

bool Scene::init(const std::string &dir) {
  bool ok = load(dir, "spark.png", spark_) && load(dir, "star.png", star_) && load(dir, "ring.png", ring_) &&
            load(dir, "smoke.png", smoke_) && load(dir, "tile.png", ground_) && load(dir, "tile.png", tile_) &&
            load(dir, "tile.png", torus_tex_) && load(dir, "detail.png", detail_) && load(dir, "logo.png", logo_) &&
            load(dir, "checker.png", checker_nearest_) && load(dir, "checker.png", checker_linear_);
  if (!ok) return false;
  std::printf("fxdemo: textures loaded: logo %dx%d, its corner pixel r=%d g=%d b=%d (black, the colour key)\n",
              ofx.Texture_Width(logo_), ofx.Texture_Height(logo_), ofx.Texture_PickRed(logo_, 0, 0),
              ofx.Texture_PickGreen(logo_, 0, 0), ofx.Texture_PickBlue(logo_, 0, 0));

  // Sprites are drawn smaller than they are stored: mipmapped minification.
  // Modulate lets the particle's opacity dim its colour as well as its alpha,
  // so thousands of overlapping sprites fade instead of saturating.
  for (ofx_handle t : {spark_, star_, ring_, smoke_}) {
    ofx.Texture_Filter(t, 2);
    ofx.Texture_Blend(t, 2);
  }
  // The ground repeats the bricks 24 times through the texture matrix and
  // takes the vertex colour as shading (modulate).
  ofx.Texture_Scale(ground_, 24, 24, 1);
  ofx.Texture_Filter(ground_, 2);
  ofx.Texture_Blend(ground_, 2);
  ofx.Texture_Blend(torus_tex_, 2);
  ofx.Texture_Scale(torus_tex_, 1, 1, 1);
  ofx.Texture_Filter(torus_tex_, 2);
  ofx.Texture_Filter(checker_nearest_, 0);
  ofx.Texture_Filter(checker_linear_, 1);
  ofx.Texture_Blend(detail_, 2);
  grab_ = ofx.Texture_Create2D(static_cast<float>(grab_w_), static_cast<float>(grab_h_));

  // The field: spheres and cubes on a grid around the origin.
  for (int i = 0; i < kGrid; ++i)
    for (int k = 0; k < kGrid; ++k) {
      float x = (i - (kGrid - 1) * 0.5f) * kSpacing, z = (k - (kGrid - 1) * 0.5f) * kSpacing;
      if (std::fabs(x) < 4.5f && std::fabs(z) < 4.5f) z += (z < 0 ? -1 : 1) * 4.0f;  // room for the torus
      objects_.push_back({x, 0.7f, z, random(0, 2 * kPi), ((i + k) & 1) != 0});
    }
  sphere_ = make_sphere(7, 12);
  cube_ = make_cube();

  // The torus lives in host arrays; the surface only points at them.
  const int nu = torus_u_ + 1, nv = torus_v_ + 1, n = nu * nv;
  verts_.assign(3 * n, 0);
  normals_.assign(3 * n, 0);
  coords_.assign(3 * n, 0);
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      coords_[3 * (i * nv + j)] = 4.0f * i / torus_u_;
      coords_[3 * (i * nv + j) + 1] = 1.0f * j / torus_v_;
    }
  for (int i = 0; i < torus_u_; ++i)
    for (int j = 0; j < torus_v_; ++j) {
      int a = i * nv + j, b = (i + 1) * nv + j, c = a + 1, d = b + 1;
      tris_.insert(tris_.end(), {a, b, c, b, d, c});
    }
  update_torus(0);
  surface_ = ofx.Surface_Make();
  ofx.Surface_SetVerts(surface_, reinterpret_cast<intptr_t>(verts_.data()), n);
  ofx.Surface_SetTris(surface_, reinterpret_cast<intptr_t>(tris_.data()), static_cast<int32_t>(tris_.size() / 3));
  ofx.Surface_SetNormals(surface_, reinterpret_cast<intptr_t>(normals_.data()));
  ofx.Surface_SetCoords(surface_, reinterpret_cast<intptr_t>(coords_.data()), 0);
  entity_ = ofx.Entity_Make();
  ofx.Entity_Surface(entity_, surface_, 0);
  ofx.Entity_Position(entity_, kTorusCentre.x, kTorusCentre.y, kTorusCentre.z);
  ofx.Entity_GenTangents(entity_);
  tangents_ = reinterpret_cast<const float *>(ofx.Surface_GetTangents(ofx.Entity_GetSurface(entity_, 0)));
  if (tangents_) {
    double worst_len = 0, worst_dot = 0;
    for (int k = 0; k < n; ++k) {
      V3 t{tangents_[4 * k], tangents_[4 * k + 1], tangents_[4 * k + 2]};
      V3 nn{normals_[3 * k], normals_[3 * k + 1], normals_[3 * k + 2]};
      worst_len = std::max(worst_len, std::fabs(length(t) - 1.0));
      worst_dot = std::max(worst_dot, static_cast<double>(std::fabs(dot(t, nn))));
    }
    std::printf("fxdemo: tangents for %d vertices, %zu triangles: | |t| - 1 | <= %.2g, |t.n| <= %.2g\n", n,
                tris_.size() / 3, worst_len, worst_dot);
  } else {
    std::printf("fxdemo: Surface_GetTangents gave no array\n");
  }

  // Tangent frames go through a vertex buffer when the driver has them.
  use_vbo_ = zfx.glSupportsVBO() == 1;
  if (use_vbo_) zfx.glGenBuffersObj(1, reinterpret_cast<intptr_t>(&vbo_));

  // Particle kinds: opacity, fade per update and weight (gravity in host
  // pixels per update; y grows downward, so smoke has a negative weight).
  const struct {
    ofx_handle tex;
    float alpha, fade, weight;
  } kinds[4] = {{spark_, 0.9f, 0.0105f, 0.17f},
                {star_, 0.85f, 0.0085f, 0.15f},
                {ring_, 0.8f, 0.012f, 0.12f},
                {smoke_, 0.5f, 0.008f, -0.004f}};
  for (int i = 0; i < 4; ++i) {
    ofx_handle k = ofx.CreateParticle(kinds[i].tex);
    ofx.Particle_SetAlpha(k, kinds[i].alpha, kinds[i].fade);
    ofx.Particle_SetWeight(k, kinds[i].weight);
    kinds_[i] = {k, kinds[i].alpha, kinds[i].fade, ofx.Particle_GetWeight(k)};
  }
  // The fountain's layout as emitter records: three nozzles (valves) and the
  // kinds they use. The library keeps them for the host and does not
  // interpret them; the demo reads its own copy of the layout.
  emitter_ = ofx.CreateEmitter();
  const float nozzle_dx[3] = {-0.28f, 0.0f, 0.28f};
  for (int i = 0; i < 3; ++i) {
    ofx_handle v = ofx.CreateValve();
    ofx.ValveOffset(v, nozzle_dx[i], 0, 0);
    ofx.Valve_spawnType(v, 1);
    ofx.Valve_particleIndex(v, i == 1 ? 0 : 1);
    ofx.Emitter_setValve(emitter_, v, i);
  }
  for (int i = 0; i < 4; ++i) ofx.Emitter_setParticle(emitter_, kinds_[i].handle, i);
  emitter_ = ofx.Emitter_Spawn(emitter_, 0, 0, 0, 0, 0, 0);  // the copy the scene keeps
  return true;
}

// ---------------------------------------------------------------- the 3D view

void Scene::update_torus(float t) {
  // A torus whose tube swells in three waves that travel around it; normals
  // from the parametric derivatives, so they stay unit length and exact.
  const float R = 2.1f, r0 = 0.62f;
  const int nv = torus_v_ + 1;
  auto point = [&](float th, float ph) {
    float r = r0 * (1.0f + 0.22f * std::sin(3 * th + 2.0f * t));
    return V3{(R + r * std::cos(ph)) * std::cos(th), r * std::sin(ph), (R + r * std::cos(ph)) * std::sin(th)};
  };
  for (int i = 0; i <= torus_u_; ++i)
    for (int j = 0; j < nv; ++j) {
      float th = 2 * kPi * i / torus_u_, ph = 2 * kPi * j / torus_v_;
      V3 p = point(th, ph);
      const float e = 1e-3f;
      V3 dth = point(th + e, ph) - point(th - e, ph), dph = point(th, ph + e) - point(th, ph - e);
      V3 n = normalize(cross(dph, dth));
      int k = 3 * (i * nv + j);
      verts_[k] = p.x, verts_[k + 1] = p.y, verts_[k + 2] = p.z;
      normals_[k] = n.x, normals_[k + 1] = n.y, normals_[k + 2] = n.z;
    }
}

void Scene::draw_field(float t, FrameStats &stats) {
  // Cull every object against the frustum planes that GetFrustum took from
  // the current matrices; draw what is not outside, coloured by its state.
  ofx.Texture_AllOff();
  ofx.Render_Begin();
  for (const Object &o : objects_) {
    const float y = o.y + 0.35f * std::sin(1.3f * t + o.phase);
    const float size = o.cube ? 0.5f : 0.62f;
    const int state = o.cube ? ofx.CubeFrustumState(o.x, y, o.z, size) : ofx.SphereFrustumState(o.x, y, o.z, size);
    if (state == 0) {
      ++stats.outside;
      continue;
    }
    (state == 2 ? stats.inside : stats.intersecting)++;
    const float *rgb = state == 2 ? kInsideRgb : kCrossRgb;
    const std::vector<float> &mesh = o.cube ? cube_ : sphere_;
    for (size_t v = 0; v < mesh.size(); v += 18) {
      shade(rgb, {mesh[v + 3], mesh[v + 4], mesh[v + 5]}, o.cube ? 0.9f : 1.0f);
      for (size_t c = v; c < v + 18; c += 6)
        ofx.Render3D_PointFast(o.x + mesh[c] * size, y + mesh[c + 1] * size, o.z + mesh[c + 2] * size);
    }
  }
  ofx.Render_End();
}

void Scene::draw_torus(float t) {
  if (!ofx.SphereInFrustum(kTorusCentre.x, kTorusCentre.y, kTorusCentre.z, 3.0f)) return;
  glPushMatrix();
  glTranslatef(kTorusCentre.x, kTorusCentre.y, kTorusCentre.z);
  glRotatef(28.0f, 1, 0, 0.3f);
  glRotatef(t * 20.0f, 0, 1, 0);
  ofx.Texture_Activate(torus_tex_, 0);
  ofx.Render_Begin();
  const float white[3] = {255, 245, 235};
  for (size_t i = 0; i < tris_.size(); ++i) {
    const int k = tris_[i];
    shade(white, {normals_[3 * k], normals_[3 * k + 1], normals_[3 * k + 2]});
    glTexCoord2f(coords_[3 * k], coords_[3 * k + 1]);
    ofx.Render3D_PointFast(verts_[3 * k], verts_[3 * k + 1], verts_[3 * k + 2]);
  }
  ofx.Render_End();
  ofx.Texture_Off(torus_tex_, 0);
  draw_tangent_frames();
  glPopMatrix();
}

void Scene::draw_tangent_frames() {
  if (!tangents_) return;
  // Tangent (red), bitangent = handedness * normal x tangent (green) and
  // normal (blue) at every other vertex.
  lines_.clear();
  const int nv = torus_v_ + 1;
  const float len = 0.28f;
  auto line = [&](V3 p, V3 d, float r, float g, float b) {
    V3 q = p + d * len;
    lines_.insert(lines_.end(), {p.x, p.y, p.z, r, g, b, q.x, q.y, q.z, r, g, b});
  };
  for (int i = 0; i < torus_u_; i += 2)
    for (int j = 0; j < torus_v_; j += 2) {
      const int k = i * nv + j;
      V3 p{verts_[3 * k], verts_[3 * k + 1], verts_[3 * k + 2]};
      V3 n{normals_[3 * k], normals_[3 * k + 1], normals_[3 * k + 2]};
      V3 tg{tangents_[4 * k], tangents_[4 * k + 1], tangents_[4 * k + 2]};
      V3 bt = cross(n, tg) * tangents_[4 * k + 3];
      p = p + n * 0.01f;
      line(p, tg, 1, 0.25f, 0.2f);
      line(p, bt, 0.3f, 1, 0.3f);
      line(p, n, 0.35f, 0.55f, 1);
    }
  const int count = static_cast<int>(lines_.size() / 6);
  ofx.Render_LineSize(1.5f);
  if (use_vbo_) {
    // Through ZintuFx's buffer-object and compiled-array wrappers.
    zfx.glBindBufferObj(GL_ARRAY_BUFFER, vbo_);
    zfx.glBufferDataObj(GL_ARRAY_BUFFER, static_cast<int32_t>(lines_.size() * sizeof(float)),
                        reinterpret_cast<intptr_t>(lines_.data()), GL_STREAM_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
    glColorPointer(3, GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void *>(3 * sizeof(float)));
    zfx.glLockArrays(0, count);
    glDrawArrays(GL_LINES, 0, count);
    zfx.glUnlockArrays(0, 0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    zfx.glBindBufferObj(GL_ARRAY_BUFFER, 0);
  } else {
    glBegin(GL_LINES);
    for (int v = 0; v < count; ++v) {
      const float *p = &lines_[6 * v];
      ofx.Color_Rgb(p[3], p[4], p[5]);
      ofx.Render3D_PointFast(p[0], p[1], p[2]);
    }
    glEnd();
  }
}

void Scene::place_labels(float t, int width, int height, float virtual_width, FrameStats &stats) {
  // Label the fully visible objects nearest the camera: SphereDistFrustum
  // ranks them by distance from the near plane, and feedback mode tells
  // where their label points land in the window.
  std::vector<std::pair<float, int>> nearest;
  for (int i = 0; i < static_cast<int>(objects_.size()); ++i) {
    const Object &o = objects_[i];
    const float y = o.y + 0.35f * std::sin(1.3f * t + o.phase) + 1.0f;
    if (ofx.SphereFrustumState(o.x, y, o.z, 0.3f) != 2 || !ofx.PointInFrustum(o.x, y, o.z)) continue;
    nearest.push_back({ofx.SphereDistFrustum(o.x, y, o.z, 0.3f), i});
  }
  std::sort(nearest.begin(), nearest.end());
  if (nearest.size() > 6) nearest.resize(6);
  labels_.clear();
  if (nearest.empty()) return;
  const int n = static_cast<int>(nearest.size());
  float points[6 * 3];
  for (int i = 0; i < n; ++i) {
    const Object &o = objects_[nearest[i].second];
    const float p[3] = {o.x, o.y + 0.35f * std::sin(1.3f * t + o.phase) + 1.0f, o.z};
    std::memcpy(points + 3 * i, p, sizeof p);
  }
  // The points go from a client array, not Render3D_Point: Mesa (22.3)
  // keeps a reference to the immediate-mode vertex buffer of every draw
  // made in feedback mode, so each later refill of that buffer would leave
  // the old one allocated (about 0.5 MB a frame here). GL records the
  // same four values per point either way.
  ofx.tForm_Begin(4 * n, 0);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  if (use_vbo_) zfx.glBindBufferObj(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, points);
  glDrawArrays(GL_POINTS, 0, n);
  glPopClientAttrib();
  // Every point was inside the frustum, so GL recorded each one (4 values).
  if (ofx.tForm_End() != 4 * n) return;
  for (int i = 0; i < n; ++i) {
    const float hx = ofx.tForm_X(i) * virtual_width / width;
    const float hy = (height - ofx.tForm_Y(i)) * kVirtualHeight / height;  // GL's window y grows upward
    labels_.push_back({hx, hy, nearest[i].second});
  }
  stats.labels = n;
}

void Scene::draw_world(float t, int width, int height, FrameStats &stats) {
  // Camera: circling inside the field, so objects lie behind it, beside it
  // and across the frustum's edges.
  const float a = 0.12f * t + 0.6f;
  const V3 eye{15.0f * std::cos(a), 6.5f + 1.5f * std::sin(0.21f * t), 15.0f * std::sin(a)};
  const V3 target{0, 2.0f, 0};
  const float aspect = static_cast<float>(width) / height, znear = 0.5f, zfar = 70.0f;
  const float top = znear * std::tan(27.5f * kPi / 180);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-top * aspect, top * aspect, -top, top, znear, zfar);
  glMatrixMode(GL_MODELVIEW);
  const M4 view = look_at(eye, target, {0, 1, 0});
  glLoadMatrixf(view.m);
  ofx.Camera_Set(eye.x, eye.y, eye.z, target.x, target.y, target.z);
  ofx.GetFrustum();

  glEnable(GL_DEPTH_TEST);
  ofx.glDepthMaskOn();
  ofx.Render_BlendMode(0);
  ofx.Render_AlphaTest(0, 0);
  const float fog[4] = {0.04f, 0.06f, 0.11f, 1};
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 14);
  glFogf(GL_FOG_END, 48);
  glFogfv(GL_FOG_COLOR, fog);
  zfx.glRadialFog();

  // Ground: one big quad, the bricks repeated by the texture matrix.
  ofx.Texture_Activate(ground_, 0);
  ofx.Render_Color(150, 150, 160, 1);
  ofx.Render_Begin();
  const float g = 30;
  const float corners[6][2] = {{-g, -g}, {g, -g}, {-g, g}, {g, -g}, {g, g}, {-g, g}};
  for (const auto &c : corners) {
    glTexCoord2f((c[0] + g) / (2 * g), (c[1] + g) / (2 * g));
    ofx.Render3D_PointFast(c[0], 0, c[1]);
  }
  ofx.Render_End();
  ofx.Texture_Off(ground_, 0);

  draw_field(t, stats);
  update_torus(t);
  ofx.Surface_GenTangents(surface_);
  tangents_ = reinterpret_cast<const float *>(ofx.Surface_GetTangents(surface_));
  draw_torus(t);
  place_labels(t, width, height, virtual_width_, stats);

  glDisable(GL_FOG);
  glDisable(GL_DEPTH_TEST);
  // A copy of the middle of the view for the monitor in the texture panel.
  if (width >= grab_w_ && height >= grab_h_ && grab_)
    ofx.Texture_Grab(grab_, static_cast<float>((width - grab_w_) / 2), static_cast<float>((height - grab_h_) / 2));
}

// ---------------------------------------------------------------- the 2D layer

void Scene::run_particles(int index, float vw, FrameStats &stats) {
  // Spawn in runs of one kind, so neighbours in the live list share a
  // texture and the renderer changes textures rarely.
  const float base_y = kVirtualHeight - 6, cx = vw * 0.5f;
  const float pulse = 0.75f + 0.25f * std::sin(index * 0.05f);
  auto spawn = [&](int kind, int count, auto &&make) {
    for (int i = 0; i < count; ++i) {
      float x, y, size, vx, vy, vsize;
      make(x, y, size, vx, vy, vsize);
      ++stats.spawned;
      ofx_handle p = ofx.part(kinds_[kind].handle, x, y, size, vx, vy, vsize);
      if (p == 0) {
        ++stats.spawn_refused;
        continue;
      }
      // Vary the fade per particle on the live handle; the kind stays as it is.
      const float fade = kinds_[kind].fade * random(0.8f, 1.25f);
      ofx.Particle_SetAlpha(p, kinds_[kind].alpha, fade);
      ++alive_;
      deaths_[(index + lifetime(kinds_[kind].alpha, fade) - 1) & 255]++;
    }
  };
  spawn(0, 200, [&](float &x, float &y, float &s, float &vx, float &vy, float &vs) {
    x = cx + random(-10, 10), y = base_y, s = random(10, 16);
    vx = random(-2.2f, 2.2f), vy = -random(9.5f, 12.5f) * pulse, vs = -0.06f;
  });
  spawn(1, 90, [&](float &x, float &y, float &s, float &vx, float &vy, float &vs) {
    const float side = random(0, 1) < 0.5f ? -1.0f : 1.0f;
    x = cx + side * vw * 0.28f, y = base_y, s = random(12, 18);
    vx = -side * random(1.2f, 3.4f), vy = -random(8.0f, 10.5f), vs = -0.06f;
  });
  spawn(2, 45, [&](float &x, float &y, float &s, float &vx, float &vy, float &vs) {
    x = cx + random(-20, 20), y = base_y - 10, s = 6;
    vx = random(-3.0f, 3.0f), vy = -random(6.0f, 9.0f), vs = 0.35f;
  });
  spawn(3, 40, [&](float &x, float &y, float &s, float &vx, float &vy, float &vs) {
    x = cx + random(-14, 14), y = base_y, s = random(16, 24);
    vx = random(-0.6f, 0.6f), vy = -random(1.5f, 3.0f), vs = 0.5f;
  });

  ofx.Particle_Update();
  alive_ -= deaths_[index & 255];
  deaths_[index & 255] = 0;
  stats.alive = alive_;

  // The renderer turns off the units bound at the current level of the
  // binding stack; a pushed level keeps the level below intact.
  ofx.glDepthMaskOff();
  ofx.Render_BlendMode(2);
  ofx.Texture_Push();
  ofx.Render_Particle2D();
  ofx.Texture_Pop();
  ofx.Render_BlendMode(0);
  ofx.glDepthMaskOn();
}

void Scene::draw_texture_panel(float t, float vw) {
  // Twelve tiles of one brick texture (and a few others) with different
  // settings; each setting takes effect when the texture is activated.
  const float s = 78, gap = 8, x0 = vw - 14 - 3 * s - 2 * gap, y0 = 14;
  auto slot = [&](int i, float &x, float &y) {
    x = x0 + (i % 3) * (s + gap);
    y = y0 + (i / 3) * (s + gap);
  };
  auto reset_tile = [&] {
    ofx.Texture_Blend(tile_, 0);
    ofx.Texture_Filter(tile_, 1);
    ofx.Texture_ColorScale(tile_, 1);
    ofx.Texture_Scale(tile_, 1, 1, 1);
    ofx.Texture_Position(tile_, 0, 0, 0);
    ofx.Texture_Rotate(tile_, 0, 0, 0);
    ofx.Texture_Clamp(tile_, 0, 0);
  };
  auto quad = [&](ofx_handle tex, int i) {
    float x, y;
    slot(i, x, y);
    ofx.Texture_Activate(tex, 0);
    ofx.Render_Begin();
    ofx.Render_QuadFast(x, y, s, s);
    ofx.Render_End();
  };
  ofx.Render_BlendMode(0);

  // Combine modes: replace, modulate, add, dot3, subtract, then an RGB scale of 2.
  const struct {
    int blend;
    float r, g, b;
  } combine[5] = {{0, 255, 255, 255}, {2, 90, 200, 255}, {3, 40, 60, 150}, {4, 200, 160, 128}, {6, 70, 70, 30}};
  for (int i = 0; i < 5; ++i) {
    reset_tile();
    ofx.Texture_Blend(tile_, combine[i].blend);
    ofx.Render_Color(combine[i].r, combine[i].g, combine[i].b, 1);
    quad(tile_, i);
  }
  reset_tile();
  ofx.Texture_ColorScale(tile_, 2.0f);
  ofx.Render_Color(255, 255, 255, 1);
  quad(tile_, 5);

  // The texture matrix: scaled, turning and scrolling; then clamped at the edges.
  reset_tile();
  ofx.Texture_Scale(tile_, 2.5f, 2.5f, 1);
  ofx.Texture_Rotate(tile_, 0, 0, t * 30.0f);
  ofx.Texture_Position(tile_, t * 0.15f, 0, 0);
  quad(tile_, 6);
  reset_tile();
  ofx.Texture_Scale(tile_, 2, 2, 1);
  ofx.Texture_Position(tile_, -0.25f, -0.25f, 0);
  ofx.Texture_Clamp(tile_, 1, 1);
  quad(tile_, 7);

  // Two units: bricks on unit 0, a drifting cloud modulating them on unit 1.
  // The push saves the bindings with only unit 0; the pop turns unit 1 off
  // and binds unit 0 again.
  reset_tile();
  ofx.Texture_Activate(tile_, 0);
  ofx.Texture_Push();
  ofx.Texture_Scale(detail_, 1.5f, 1.5f, 1);
  ofx.Texture_Position(detail_, 0.3f * std::sin(t * 0.7f), t * 0.1f, 0);
  ofx.Texture_Activate(detail_, 1);
  {
    float x, y;
    slot(8, x, y);
    ofx.Render_Begin();
    ofx.Render_QuadFast(x, y, s, s);
    ofx.Render_End();
  }
  ofx.Texture_Pop();

  // Filters: an 8 x 8 checker magnified with nearest and with linear filtering.
  quad(checker_nearest_, 9);
  quad(checker_linear_, 10);

  // The colour key: the logo's black is transparent, so the alpha test lets
  // the stripes behind it through while its dark red shadow stays.
  {
    float x, y;
    slot(11, x, y);
    ofx.Texture_AllOff();
    ofx.Render_Begin();
    for (int k = 0; k < 6; ++k) {
      ofx.Render_Color(k % 2 ? 40.0f : 70.0f, k % 2 ? 110.0f : 160.0f, k % 2 ? 90.0f : 120.0f, 1);
      ofx.Render_QuadFast(x, y + k * s / 6, s, s / 6);
    }
    ofx.Render_End();
    ofx.Render_AlphaTest(2, 0.5f);
    ofx.Texture_Activate(logo_, 0);
    ofx.Render_Begin();
    ofx.Render_QuadFast(x + 3, y + s * 0.25f + 3 * std::sin(t * 2), s - 6, (s - 6) * 0.5f);
    ofx.Render_End();
    ofx.Render_AlphaTest(0, 0);
  }

  // Mode numbers under the combine tiles.
  ofx.Texture_AllOff();
  ofx.Render_BlendMode(3);
  for (int i = 0; i < 6; ++i) {
    float x, y;
    slot(i, x, y);
    ofx.Render_Color(0, 0, 0, 0.6f);
    ofx.Render_Quad(x, y + s - 18, 20, 18);
    ofx.Render_Color(255, 255, 255, 1);
    hud::text(x + 4, y + s - 15, 12, i == 5 ? "2" : std::to_string(combine[i].blend));
  }

  // The monitor: the middle of the 3D view, copied from the frame buffer.
  const float mw = 3 * s + 2 * gap, mh = mw * grab_h_ / grab_w_, my = y0 + 4 * (s + gap);
  ofx.Render_BlendMode(0);
  ofx.Texture_Activate(grab_, 0);
  ofx.Render_Begin();
  ofx.Render_QuadFast(x0, my, mw, mh);
  ofx.Render_End();
  ofx.Texture_AllOff();
  ofx.Render_LineSize(1);
  ofx.Render_Color(120, 170, 255, 1);
  hud::frame(x0, my, mw, mh);
}

void Scene::draw_hud(const HudTiming &timing, const FrameStats &st) {
  ofx.Texture_AllOff();
  ofx.Zintu_PushState();
  const float px = 14, py = 14, pw = 300, ph = 196;
  ofx.Render_BlendMode(3);
  ofx.Render_Color(8, 12, 28, 0.72f);
  ofx.Render_Quad(px, py, pw, ph);
  ofx.Render_LineSize(1);
  ofx.Render_Color(90, 140, 255, 0.9f);
  hud::frame(px, py, pw, ph);

  char buf[32];
  // Frame time in milliseconds.
  const float cyan[3] = {90, 220, 255}, orange[3] = {255, 160, 60};
  ofx.Render_Color(cyan[0], cyan[1], cyan[2], 1);
  ofx.Render_Quad(px + 12, py + 14, 10, 22);
  std::snprintf(buf, sizeof buf, "%.1f", timing.mean_ms);
  ofx.Render_Color(235, 240, 255, 1);
  float x = hud::text(px + 32, py + 14, 22, buf);
  if (timing.mean_ms > 0) {
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(1000.0f / timing.mean_ms + 0.5f));
    ofx.Render_Color(150, 160, 190, 1);
    hud::text(x + 16, py + 22, 14, buf);
  }
  // Live particles out of the list's 50,000.
  ofx.Render_Color(orange[0], orange[1], orange[2], 1);
  ofx.Render_Quad(px + 12, py + 48, 10, 22);
  std::snprintf(buf, sizeof buf, "%d", st.alive);
  ofx.Render_Color(235, 240, 255, 1);
  hud::text(px + 32, py + 48, 22, buf);
  hud::bar(px + 12, py + 76, pw - 24, 6, static_cast<float>(st.alive) / kParticleCapacity, orange);

  // Culling: inside, intersecting, outside, with a stacked bar.
  const int total = st.inside + st.intersecting + st.outside;
  const int counts[3] = {st.inside, st.intersecting, st.outside};
  const float *colours[3] = {kInsideRgb, kCrossRgb, kOutsideRgb};
  float bx = px + 12;
  for (int i = 0; i < 3; ++i) {
    const float cx = px + 12 + i * 94;
    ofx.Render_Color(colours[i][0], colours[i][1], colours[i][2], 1);
    ofx.Render_Quad(cx, py + 94, 8, 16);
    ofx.Render_Color(235, 240, 255, 1);
    hud::text(cx + 14, py + 94, 16, std::to_string(counts[i]));
    const float w = total ? (pw - 24) * counts[i] / total : 0;
    ofx.Render_Color(colours[i][0], colours[i][1], colours[i][2], 1);
    ofx.Render_Quad(bx, py + 116, w, 6);
    bx += w;
  }

  // Frame-time graph: lines through the last 120 frames, a mark every 25 ms
  // (the range grows with the slowest frame), a point every tenth frame.
  const float gx = px + 12, gy = py + 132, gw = pw - 24, gh = 52;
  const auto &h = timing.frame_ms;
  const size_t first = h.size() > 120 ? h.size() - 120 : 0;
  float range = 50;
  for (size_t i = first; i < h.size(); ++i) range = std::max(range, 25.0f * std::ceil(h[i] / 25.0f));
  range = std::min(range, 500.0f);
  ofx.Render_Color(60, 70, 100, 1);
  for (float ms = 0; ms < range; ms += 25)
    ofx.Render_Line(gx, gy + gh - gh * ms / range, gx + gw, gy + gh - gh * ms / range);
  if (h.size() > 1) {
    const float step = gw / 119;
    auto yat = [&](float ms) { return gy + gh - gh * std::min(ms, range) / range; };
    ofx.Render_LineSize(1.5f);
    ofx.Render_Color(cyan[0], cyan[1], cyan[2], 1);
    for (size_t i = first + 1; i < h.size(); ++i)
      ofx.Render_Line(gx + (i - 1 - first) * step, yat(h[i - 1]), gx + (i - first) * step, yat(h[i]));
    ofx.Render_PointSize(4);
    ofx.Render_Color(255, 255, 255, 1);
    for (size_t i = first; i < h.size(); i += 10) ofx.Render_Point(gx + (i - first) * step, yat(h[i]));
  }
  ofx.Zintu_PopState();
}

void Scene::draw_labels() {
  ofx.Texture_AllOff();
  ofx.Render_BlendMode(3);
  ofx.Render_LineSize(1);
  std::vector<std::pair<float, float>> placed;
  for (const Label &l : labels_) {
    const std::string text = std::to_string(l.object);
    const float w = hud::text_width(text, 12) + 8, x = l.x - w / 2, y = l.y - 34;
    // Nearest first: a label that would cover one already drawn is left out.
    bool covered = false;
    for (const auto &p : placed) covered |= std::fabs(p.first - x) < w + 4 && std::fabs(p.second - y) < 24;
    if (covered) continue;
    placed.push_back({x, y});
    ofx.Render_Color(255, 255, 255, 0.8f);
    ofx.Render_Line(l.x, y + 20, l.x, l.y);
    ofx.Render_PointSize(5);
    ofx.Render_Point(l.x, l.y);
    ofx.Render_Color(10, 14, 30, 0.8f);
    ofx.Render_Quad(x, y, w, 20);
    ofx.Render_Color(255, 230, 120, 1);
    hud::text(x + 4, y + 4, 12, text);
  }
}

void Scene::frame(int index, int width, int height, const HudTiming &timing, FrameStats &stats) {
  frame_index_ = index;
  const float t = index / 60.0f;
  virtual_width_ = kVirtualHeight * width / height;

  glViewport(0, 0, width, height);
  glClearColor(0.04f, 0.06f, 0.11f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw_world(t, width, height, stats);

  // 2D: host x to the right and y down; the libraries send (x, -y).
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, virtual_width_, -kVirtualHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  run_particles(index, virtual_width_, stats);
  draw_texture_panel(t, virtual_width_);
  draw_labels();
  draw_hud(timing, stats);
}
