// What the harness knows while a sequence runs: the handles it was given and
// what each record holds as far as the host can tell, the items it owns
// (arrays, vectors, matrices, bitmaps, strings) and the GL brackets it has
// opened. The generator draws arguments from it; the executor checks every
// call against it before issuing it, so that any subsequence of a recorded
// run (delta reduction replays those) still keeps the host's contract.
#pragma once

#include <FreeImage.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "harness.h"

namespace fuzz {

enum Where : uint8_t {
  Outside,   // makes GL calls: never between Render_Begin and Render_End
  Inside,    // a Fast primitive: only between them
  Anywhere,  // makes no GL call, or only a colour call
};

enum HandleKind : uint8_t { HTexture, HParticle, HLive, HValve, HEmitter, HEntity, HSurface, HScratch, HCount };

struct Handle {
  intptr_t value = 0;
  HandleKind kind = HTexture;
  bool alive = true;
};

struct TextureModel {
  int32_t width = 0, height = 0;
  bool pixels = false;   // has a client copy (loaded or created)
  bool cleared = false;  // created empty: every pick in range reads 0
  int32_t name = 0;      // 0 until Texture_SetName
  int32_t coord_set = 0;
};

struct ParticleModel {
  double alpha = 1.0, fade = 0.05, weight = 0.01;
  size_t live_pos = 0;  // index in Model::lives for a live particle
};

struct SurfaceModel {
  int verts = -1, normals = -1, coords0 = -1, tris = -1;  // float/int pool index, -1 null
  bool verts_set = false, normals_set = false, tris_set = false;
  int32_t vcount = 0, tcount = 0;
  bool generated = false;
  int32_t generated_n = 0;
};

struct EntityModel {
  std::vector<uint64_t> surfaces;
};

// Items the harness owns for the whole run.
struct FloatArray {
  std::vector<float> v;
  int n3 = 0;  // entries of three floats
  const char *tag = "";
};
struct IntArray {
  std::vector<int32_t> v;
  int ntri = 0;
  std::vector<int> prefix_max;  // largest index among the first k triangles
  const char *tag = "";
};
struct Pools {
  std::vector<std::array<float, 3>> vecs;
  std::vector<std::array<float, 9>> mats;
  std::vector<FloatArray> floats;
  std::vector<IntArray> ints;
  std::vector<FIBITMAP *> bitmaps;
  std::vector<std::string> bitmap_tags;
  std::vector<std::string> strings;  // for ShuffleString
  std::vector<unsigned char> bytes;  // data for the buffer-object wrappers
};
const Pools &pools();
void make_pools();

constexpr int kMaxLive = 50000;
constexpr int kSlots = 2555;
constexpr int kLevels = 2550;

struct Model {
  std::unordered_map<uint64_t, Handle> handles;
  std::vector<uint64_t> of[HCount];  // keys of the live handles of each kind
  std::unordered_map<uint64_t, TextureModel> textures;
  std::unordered_map<uint64_t, ParticleModel> particles;
  std::unordered_map<uint64_t, SurfaceModel> surfaces;
  std::unordered_map<uint64_t, EntityModel> entities;
  std::vector<uint64_t> lives;  // live particles, any order

  bool in_begin = false;     // inside Render_Begin/Render_End
  bool in_feedback = false;  // inside tForm_Begin/tForm_End
  bool loader = false;       // glInitExt returned with the loader started
  bool init = false;         // Texture_InitSystem has run
  uint64_t scratch = kNull;  // the latest ScratchPoint
  int top = 0;               // binding-stack level
  bool frustum = false;      // GetFrustum has run
  // Feedback buffer: capacity in floats, and whether its existence is known.
  int64_t fb_capacity = 0;
  bool fb_known = true;
  bool fb_exists = false;
  bool shuffled = false;  // a ShuffleString result exists
  const char *shuffle_last = nullptr;
  std::vector<uint32_t> buffers;    // names from glGenBuffersObj
  std::vector<intptr_t> converted;  // Convert_Bitmap results (the host's)

  void add(uint64_t key, intptr_t value, HandleKind kind);
  void kill(uint64_t key);
};

}  // namespace fuzz
