// Texture units 0-7, the table of what is bound to them and its push/pop
// stack. Everything here is a fixed static table: binding, unbinding, pushing
// and popping allocate nothing.
#include "frame/frame.h"
#include "frame/system.h"
#include "texture/texture.h"

namespace ofx::texture {
namespace {

struct TextureStackLevel {
  Texture *slots[kSlots];
  uint32_t boundCount;
};

struct TextureStack {
  int32_t top;
  TextureStackLevel levels[kLevels];
};

// Entry i is GL_TEXTURE0 + i once Texture_InitSystem ran, 0 before.
constinit GLenum TextureUnitEnums[kUnits] = {};
constinit TextureStack stack = {};

TextureStackLevel &current() { return stack.levels[stack.top]; }

bool valid_unit(int unit) { return unit >= 0 && unit < kUnits; }

// Both the server-side and the client-side active unit. The entry points come
// from the loader; before it has started they are empty and nothing is
// selected.
void select_unit(int unit) {
  if (glActiveTexture != nullptr) glActiveTexture(TextureUnitEnums[unit]);
  if (glClientActiveTexture != nullptr) glClientActiveTexture(TextureUnitEnums[unit]);
}

// Unbinds and disables the selected unit.
void unbind_selected() {
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

Vec3 *init_system() {
  for (int i = 0; i < kUnits; ++i) TextureUnitEnums[i] = GL_TEXTURE0 + i;
  stack.top = 0;
  for (TextureStackLevel &level : stack.levels) {
    for (Texture *&s : level.slots) s = nullptr;
    level.boundCount = 0;
  }
  return start_system();
}

void activate(Texture *t, int unit) {
  if (t == nullptr || !valid_unit(unit)) return;
  TextureStackLevel &level = current();
  if (level.slots[unit] == nullptr) ++level.boundCount;
  level.slots[unit] = t;
  select_unit(unit);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  setup(t);
}

// The texture argument plays no part: the slot is cleared whatever it held.
void off(Texture *, int unit) {
  if (!valid_unit(unit)) return;
  select_unit(unit);
  TextureStackLevel &level = current();
  level.slots[unit] = nullptr;
  if (level.boundCount > 0) --level.boundCount;
  unbind_selected();
}

void all_off() {
  TextureStackLevel &level = current();
  for (uint32_t u = 0; u < level.boundCount && u < kUnits; ++u) {
    select_unit(static_cast<int>(u));
    unbind_selected();
    level.slots[u] = nullptr;
  }
  level.boundCount = 0;
}

// No GL call: what is bound in GL stays bound.
void push() {
  if (stack.top >= kLevels - 1) return;
  const TextureStackLevel &below = current();
  ++stack.top;
  TextureStackLevel &level = current();
  for (uint32_t u = 0; u < below.boundCount; ++u) level.slots[u] = below.slots[u];
  level.boundCount = below.boundCount;
}

int pop() {
  if (stack.top == 0) return 0;
  const uint32_t n = current().boundCount;
  for (uint32_t u = 0; u < n; ++u) off(current().slots[u], static_cast<int>(u));
  --stack.top;
  // Each texture is bound again with its settings as they are now. A slot
  // left empty below the count (units bound with a gap) is turned off in GL
  // instead; the count of the level stays as it was.
  TextureStackLevel &level = current();
  for (uint32_t u = 0; u < level.boundCount && u < kUnits; ++u) {
    if (level.slots[u] != nullptr) {
      activate(level.slots[u], static_cast<int>(u));
    } else {
      select_unit(static_cast<int>(u));
      unbind_selected();
    }
  }
  return stack.top;
}

}  // namespace ofx::texture
