// Loading image files through FreeImage into textures. A file the host did not
// make may be anything, so every step bounds what the next may cost: only a
// regular file is read into memory, and only as far as its format's reader
// (formats/) needs; the reader walks it by that format's rules and hands on a
// canonical copy with only what makes the pixels; the size its header declares
// must fit GL and the budget before any pixel is decoded; the decoder must
// return exactly that picture; and the texture is returned only once GL is
// seen to hold it.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "frame/frame.h"

#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture/image.h"
#include "texture/mipmaps.h"
#include "texture/refusal.h"
#include "texture/texture.h"

namespace ofx::texture {
namespace {

struct CloseMemory {
  void operator()(FIMEMORY *m) const { FreeImage_CloseMemory(m); }
};
struct FreeBytes {
  void operator()(uint8_t *p) const { std::free(p); }
};
using Pixels = std::unique_ptr<uint8_t, FreeBytes>;

// Decodes the planned bytes; FreeImage reads them through a stream over the
// buffer, never past its end.
Bitmap decode(const Plan &plan, const FileBytes &file) {
  uint8_t *data = plan.rewritten ? const_cast<uint8_t *>(plan.bytes.data()) : file.data;
  const size_t size = plan.rewritten ? plan.bytes.size() : file.size;
  if (size == 0 || size > UINT32_MAX) return refuse_step("decoder given no bytes"), nullptr;
  std::unique_ptr<FIMEMORY, CloseMemory> stream(FreeImage_OpenMemory(data, static_cast<DWORD>(size)));
  if (stream == nullptr) return refuse_step("out of memory", "decoder's stream"), nullptr;
  Bitmap bitmap(FreeImage_LoadFromMemory(freeimage_format(plan.decode_as), stream.get(), 0));
  if (bitmap == nullptr) refuse_step("decoder returned 0");
  return bitmap;
}

// The decoded picture in the library's layout, or null. A decoder that
// returns another size than the header declared has read something else
// than was checked, and its picture is not shown.
Pixels decode_pixels(const Plan &plan, const FileBytes &file, uint32_t &width, uint32_t &height) {
  Bitmap bitmap = decode(plan, file);
  if (bitmap == nullptr) return nullptr;
  if (FreeImage_GetWidth(bitmap.get()) != plan.width || FreeImage_GetHeight(bitmap.get()) != plan.height) {
    refuse_step("decoder");
    std::snprintf(last_refusal.detail, sizeof last_refusal.detail, "returned %u x %u, not the header's %u x %u",
                  FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()), plan.width, plan.height);
    return nullptr;
  }
  width = plan.crop_width != 0 ? plan.crop_width : plan.width;
  height = plan.crop_height != 0 ? plan.crop_height : plan.height;
  if (width != plan.width || height != plan.height) {
    // FreeImage_Copy counts rows from the top, as the picture does.
    bitmap.reset(FreeImage_Copy(bitmap.get(), 0, 0, static_cast<int>(width), static_cast<int>(height)));
    if (bitmap == nullptr) return refuse_step("out of memory", "cropping the decoded picture"), nullptr;
  }
  // Nothing refers to the decoded image once it is converted.
  Pixels pixels(convert_bitmap(bitmap.get(), width, height));
  if (pixels == nullptr) refuse_step("out of memory", "converting the picture");
  return pixels;
}

Texture *load_file(const char *file_name) {
  if (file_name == nullptr) return refuse_step("no file name"), nullptr;
  const ImageFormat format = image_format(FreeImage_GetFIFFromFilename(file_name));
  const FormatRow *row = format_row(format);
  if (row == nullptr) return refuse_step("no image format by that name"), nullptr;
  if (row->refused()) return refuse_step("format refused", row->refusal), nullptr;
  FileBytes file;
  Plan plan;
  if (!read_and_plan(file_name, format, file, plan)) {
    // A verdict the file step or the signature gate did not name is the
    // reader's.
    if (last_refusal.step == nullptr) last_refusal.step = kReaderStep;
    last_refusal.format = row->name;
    return nullptr;
  }
  // GL's maximum is asked for only once there is a size to compare, so a
  // file refused on its bytes makes no GL call. 0 means no context.
  if (!within_budget(plan, max_texture_size())) return nullptr;
  if (plan.rewritten) {  // the canonical copy is what is decoded
    std::free(file.data);
    file.data = nullptr;
    file.size = 0;
  }

  uint32_t width = 0, height = 0;
  Pixels pixels = decode_pixels(plan, file, width, height);
  if (pixels == nullptr) return nullptr;
  std::unique_ptr<Texture> t(make(0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
  if (t == nullptr) return refuse_step("out of memory", "the texture record"), nullptr;

  // Rows of the converted buffer are packed without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, &t->glTexture);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  // Level 0 as it is, then GLU's chain; a texture whose chain GL does not
  // hold is no loaded texture.
  const bool held = upload_with_mipmaps(pixels.get(), t->width, t->height);
  if (!held) {
    // Deleting the bound name leaves texture 0 bound.
    glDeleteTextures(1, &t->glTexture);
    return refuse_step("GL did not hold the texture"), nullptr;
  }
  t->pixels = pixels.release();
  return t.release();
}

}  // namespace

Texture *load(const char *file_name) {
  clear_refusal();
  Texture *t = load_file(file_name);
  if (t == nullptr) log_refusal(file_name);
  return t;
}

}  // namespace ofx::texture
