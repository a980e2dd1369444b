// What a correct refusal of an image file is, checked the same way in every
// build: the format's reader refuses the bytes (the verdict the loader acts
// on, asked through the readers' API), both loaders give 0, and GL is asked
// nothing and left without an error. A broken check then fails here, not
// only where a sanitizer sees the decoder read past the end.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fx.h"
#include "image_bytes.h"
#include "recorder.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"

namespace refusal_test {

// Whether the reader of the format `name` is named as plans a decode of `bytes`.
inline bool reader_accepts(const std::string &name, const std::vector<uint8_t> &bytes) {
  ofx::texture::Plan plan;
  return ofx::texture::plan_image(ofx::texture::image_format(FreeImage_GetFIFFromFilename(name.c_str())),
                                  ofx::texture::Bytes{bytes.data(), bytes.size()}, plan);
}

inline std::vector<uint8_t> file_bytes(const std::string &path) { return fxtest::read_file(path); }

// The file at `path` (holding `bytes`) is refused as described above.
inline ::testing::AssertionResult refused(const std::string &path, const std::vector<uint8_t> &bytes) {
  if (reader_accepts(path, bytes)) return ::testing::AssertionFailure() << "the format's reader accepts " << path;
  while (glGetError() != GL_NO_ERROR) {
  }
  rec::start();
  const ofx_handle a = fx::Texture_Load(path.c_str());
  const ofx_handle b = fx::Texture_LoadAdv(path.c_str(), 1);
  const rec::Calls calls = rec::take();
  const GLenum error = glGetError();
  if (a != 0 || b != 0) return ::testing::AssertionFailure() << "a texture from " << path;
  if (!calls.empty()) return ::testing::AssertionFailure() << path << " made GL calls, the first " << calls[0];
  if (error != GL_NO_ERROR) return ::testing::AssertionFailure() << path << " left GL error 0x" << std::hex << error;
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult refused(const std::string &path) { return refused(path, file_bytes(path)); }

}  // namespace refusal_test
