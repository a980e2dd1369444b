// The demo's scene: a field of spheres and cubes culled against the view
// frustum, a deforming torus with its tangent frames, a particle fountain, a
// panel of texture settings and a head-up display, all drawn through the
// libraries' exports. The host (fxdemo.cpp) owns the window and the loop.
#pragma once

#include <OrvaneFx.h>

#include <string>
#include <vector>

struct FrameStats {
  int inside = 0, intersecting = 0, outside = 0;  // objects of the field this frame
  int spawned = 0, spawn_refused = 0;             // particles asked for this frame / refused (list full)
  int alive = 0;                                  // live particles after this frame's update
  int labels = 0;                                 // labels placed through feedback projection
};

// What the head-up display shows about the host's own timing.
struct HudTiming {
  std::vector<float> frame_ms;  // recent frame times, oldest first
  float mean_ms = 0;            // over the last second
};

class Scene {
 public:
  // Needs the GL context current, glInitExt and Texture_InitSystem done.
  // Loads the sprites from asset_dir; false (with a message) when one is missing.
  bool init(const std::string &asset_dir);

  // Draws frame number `index` into a width x height window. Animation runs on
  // the frame number, so a given frame always shows the same picture.
  void frame(int index, int width, int height, const HudTiming &timing, FrameStats &stats);

  static constexpr int kObjects = 24 * 24;

 private:
  struct Object {
    float x, y, z, phase;
    bool cube;
  };
  struct Kind {
    ofx_handle handle;
    float alpha, fade, weight;
  };
  struct Label {
    float x, y;
    int object;
  };

  bool load(const std::string &dir, const char *file, ofx_handle &out);
  void draw_world(float t, int width, int height, FrameStats &stats);
  void draw_field(float t, FrameStats &stats);
  void update_torus(float t);
  void draw_torus(float t);
  void draw_tangent_frames();
  void place_labels(float t, int width, int height, float virtual_width, FrameStats &stats);
  void run_particles(int index, float virtual_width, FrameStats &stats);
  void draw_texture_panel(float t, float virtual_width);
  void draw_hud(const HudTiming &timing, const FrameStats &stats);
  void draw_labels();

  // Textures.
  ofx_handle spark_ = 0, star_ = 0, ring_ = 0, smoke_ = 0;
  ofx_handle ground_ = 0, tile_ = 0, torus_tex_ = 0, detail_ = 0, logo_ = 0;
  ofx_handle checker_nearest_ = 0, checker_linear_ = 0, grab_ = 0;
  int grab_w_ = 256, grab_h_ = 128;

  // The field.
  std::vector<Object> objects_;
  std::vector<float> sphere_;  // unit sphere triangles: position, normal (6 floats a vertex)
  std::vector<float> cube_;

  // The torus: host arrays that the surface points at.
  ofx_handle entity_ = 0, surface_ = 0;
  int torus_u_ = 48, torus_v_ = 20;
  std::vector<float> verts_, normals_, coords_;
  std::vector<int32_t> tris_;
  const float *tangents_ = nullptr;  // the library's array, valid until the next generation
  bool use_vbo_ = false;
  uint32_t vbo_ = 0;
  std::vector<float> lines_;

  // Particles.
  Kind kinds_[4] = {};
  ofx_handle emitter_ = 0;
  uint32_t rng_ = 0x2545F491u;
  int alive_ = 0;
  int deaths_[256] = {};  // particles the library removes in update n, by n mod 256

  std::vector<Label> labels_;
  int frame_index_ = 0;
  float virtual_width_ = 1280;

  float random(float lo, float hi);
};
