// Exports of texture records, pixel data, units and the binding stack.
#include "frame/frame.h"
#include "texture/image.h"
#include "texture/texture.h"

using namespace ofx;

namespace {

Texture *tex(ofx_handle h) { return from_handle<Texture>(h); }

}  // namespace

extern "C" {

ofx_handle OFX_CALL Texture_Make(int32_t glName, int32_t width, int32_t height) noexcept {
  return to_handle(texture::make(static_cast<uint32_t>(glName), width, height));
}
ofx_handle OFX_CALL Texture_Create2D(float width, float height) noexcept {
  return to_handle(texture::create_2d(width, height));
}
// FreeImage's decoders and conversions are C++ inside and may throw (a
// damaged file has made one throw std::bad_array_new_length); what they had
// allocated is held by owners that release it on the way out.
ofx_handle OFX_CALL Texture_Load(const char *fileName) noexcept {
  try {
    return to_handle(texture::load(fileName));
  } catch (...) {
    return 0;
  }
}
ofx_handle OFX_CALL Texture_LoadAdv(const char *fileName, int32_t) noexcept { return Texture_Load(fileName); }
intptr_t OFX_CALL Convert_Bitmap(ofx_handle bitmap, uint32_t width, uint32_t height) noexcept {
  try {
    return reinterpret_cast<intptr_t>(texture::convert_bitmap(from_handle<FIBITMAP>(bitmap), width, height));
  } catch (...) {
    return 0;
  }
}
void OFX_CALL Texture_Grab(ofx_handle t, float x, float y) noexcept { texture::grab(tex(t), x, y); }
void OFX_CALL Texture_Upload(ofx_handle t) noexcept { texture::upload(tex(t)); }
// Nothing is ever copied back from GL into the client buffers.
void OFX_CALL Texture_Download(ofx_handle) noexcept {}

// Getters give 0 for a null handle.
int32_t OFX_CALL Texture_Width(ofx_handle t) noexcept { return tex(t) ? tex(t)->width : 0; }
int32_t OFX_CALL Texture_Height(ofx_handle t) noexcept { return tex(t) ? tex(t)->height : 0; }
int32_t OFX_CALL Texture_GetCoordSet(ofx_handle t) noexcept { return tex(t) ? tex(t)->coordSet : 0; }
int32_t OFX_CALL Texture_GetName(ofx_handle t) noexcept { return tex(t) ? tex(t)->name : 0; }

int32_t OFX_CALL Texture_PickRed(ofx_handle t, int32_t x, int32_t y) noexcept { return texture::pick(tex(t), x, y, 0); }
int32_t OFX_CALL Texture_PickGreen(ofx_handle t, int32_t x, int32_t y) noexcept {
  return texture::pick(tex(t), x, y, 1);
}
int32_t OFX_CALL Texture_PickBlue(ofx_handle t, int32_t x, int32_t y) noexcept {
  return texture::pick(tex(t), x, y, 2);
}
float OFX_CALL Texture_PickAlpha(ofx_handle, int32_t, int32_t) noexcept { return 1.0f; }

// Setters store without a range check and take effect at the next bind. With a
// null handle they store nothing and still return what they would.
int32_t OFX_CALL Texture_Blend(ofx_handle t, int32_t mode) noexcept {
  if (tex(t)) tex(t)->blend = mode;
  return mode;
}
int32_t OFX_CALL Texture_Filter(ofx_handle t, int32_t mode) noexcept {
  if (tex(t)) tex(t)->filter = mode;
  return mode;
}
ofx_handle OFX_CALL Texture_ColorScale(ofx_handle t, float scale) noexcept {
  if (tex(t)) tex(t)->colorScale = scale;
  return t;
}
ofx_handle OFX_CALL Texture_Scale(ofx_handle t, float x, float y, float z) noexcept {
  if (tex(t)) tex(t)->scale = {x, y, z};
  return t;
}
ofx_handle OFX_CALL Texture_Position(ofx_handle t, float x, float y, float z) noexcept {
  if (tex(t)) tex(t)->position = {x, y, z};
  return t;
}
ofx_handle OFX_CALL Texture_Rotate(ofx_handle t, float x, float y, float z) noexcept {
  if (tex(t)) tex(t)->rotation = {x, y, z};
  return t;
}
ofx_handle OFX_CALL Texture_Clamp(ofx_handle t, int32_t clampS, int32_t clampT) noexcept {
  if (tex(t)) {
    tex(t)->clampS = clampS;
    tex(t)->clampT = clampT;
  }
  return t;
}
int32_t OFX_CALL Texture_SetCoordSet(ofx_handle t, int32_t value) noexcept {
  if (tex(t)) tex(t)->coordSet = value;
  return value;
}
int32_t OFX_CALL Texture_SetName(ofx_handle t, int32_t value) noexcept {
  if (tex(t)) tex(t)->name = value;
  return value;
}

ofx_handle OFX_CALL Texture_InitSystem() noexcept { return to_handle(texture::init_system()); }
void OFX_CALL Texture_Activate(ofx_handle t, int32_t unit) noexcept { texture::activate(tex(t), unit); }
void OFX_CALL Texture_Off(ofx_handle t, int32_t unit) noexcept { texture::off(tex(t), unit); }
void OFX_CALL Texture_AllOff() noexcept { texture::all_off(); }
void OFX_CALL Texture_Push() noexcept { texture::push(); }
int32_t OFX_CALL Texture_Pop() noexcept { return texture::pop(); }
// The one export with the C convention under its plain name.
void OFX_CDECL Texture_Setup(ofx_handle t) noexcept { texture::setup(tex(t)); }

}  // extern "C"
