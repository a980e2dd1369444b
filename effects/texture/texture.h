// Texture records and the unit-binding operations that other subsystems use:
// the particle renderer binds its textures through activate/off/all_off, and
// feedback projection writes into the scratch point.
#pragma once

#include <cstdint>

#include "frame/frame.h"
#include "frame/vec3.h"

namespace ofx {

struct Texture {
  uint32_t glTexture;  // GL texture object name
  int32_t width;       // pixels; also the row length of the client copy
  int32_t height;
  int32_t blend;          // combine-mode selector 0-6
  int32_t filter;         // 0 nearest, 1 linear, 2 linear with mipmaps
  float colorScale;       // RGB scale of the texture environment
  uint8_t *pixels;        // client RGBA copy read by the pick operations, or null
  uint8_t *uploadPixels;  // what Texture_Upload sends, or null
  int32_t coordSet;       // kept for the host, never read
  Vec3 scale;             // texture-matrix scale
  Vec3 position;          // texture-matrix translation
  Vec3 rotation;          // degrees about X, Y and Z
  int32_t clampS;         // 1 clamps to edge, anything else repeats
  int32_t clampT;
  int32_t name;  // the host's own integer
};

namespace texture {

// A record with the defaults of Texture_Make; null when allocation fails.
Texture *make(uint32_t gl_name, int32_t width, int32_t height);

// Unit operations; units outside 0-7 and null textures change nothing.
void activate(Texture *t, int unit);
void off(Texture *t, int unit);
void all_off();
void setup(Texture *t);

// Fills the unit enumerants, empties the binding stack and starts the library
// (frame/system.h): FreeImage and a new scratch point, which it returns (null
// when allocation fails; the previous scratch point then stays current). No
// GL call.
Vec3 *init_system();
void push();
int pop();  // the level now current

constexpr int kUnits = 8;      // units 0-7, the ones with an enumerant
constexpr int kSlots = 255;    // slots per binding level
constexpr int kLevels = 2550;  // binding levels 0-2549

// Records and pixel data.
Texture *create_2d(float width, float height);
// GL's largest texture side, or 0 when no context is current (without one the
// query goes to GL's no-context dispatch, which leaves the value as it was).
GLint max_texture_size();
// Level 0's width of the texture bound to GL_TEXTURE_2D, 0 when GL holds no
// such level; the query leaves the host's GL error flags alone, which
// glGetError would not.
GLint level0_width();
Texture *load(const char *file_name);
void grab(Texture *t, float x, float y);
void upload(Texture *t);
int pick(const Texture *t, int x, int y, int channel);  // 0 red, 1 green, 2 blue

}  // namespace texture
}  // namespace ofx
