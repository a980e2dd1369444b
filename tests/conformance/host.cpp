// The conformance lane's host: loads pictures through the libraries as a host
// program does (both bound by name, glInitExt, Texture_InitSystem, then
// Texture_Load per file) and writes what each load gave.
//
//   fx_conformance_host OUT_DIR < list     (one "id<TAB>path" a line)
//   fx_conformance_host                    (binds, makes the context, exits 0:
//                                           warms wine's helper processes up)
//
// For every line it prints "begin ID" before the load, so that the driver
// knows which file a crash belongs to, and then
//   "done ID 0" for a refused file, or
//   "done ID 1 W H PICKS_WRONG GL_W GL_H GL_BLACK"
// and writes OUT_DIR/ID.rgba: the client pixel copy, W x H x 4 bytes. PICKS_WRONG
// counts channel bytes where Texture_PickRed/Green/Blue disagree with that
// copy; GL_W x GL_H is level 0 as GL holds it and GL_BLACK its texels whose
// red, green and blue are all 0.
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_window.h"

namespace {

// The texture record as the library lays it out: the host only reads its
// first fields and the client pixel copy behind `pixels`. The pick
// operations are compared against that copy, so a layout that moved shows up
// as wrong picks on every file.
struct TextureRecord {
  uint32_t glTexture;
  int32_t width;
  int32_t height;
  int32_t blend;
  int32_t filter;
  float colorScale;
  uint8_t *pixels;
};

bool write_file(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: fx_conformance_host [OUT_DIR < list]\n");
    return 2;
  }
  if (!fx::load() || !fxtest::make_context()) return 2;
  if (argc == 1) {
    fxtest::destroy_context();
    return 0;
  }
  const std::string out_dir = argv[1];
  fx::glInitExt();
  fx::Texture_InitSystem();

  std::string line;
  std::vector<uint8_t> level0;
  while (std::getline(std::cin, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string id = line.substr(0, tab), path = line.substr(tab + 1);
    std::printf("begin %s\n", id.c_str());
    std::fflush(stdout);

    const ofx_handle handle = fx::Texture_Load(path.c_str());
    if (handle == 0) {
      std::printf("done %s 0\n", id.c_str());
      std::fflush(stdout);
      continue;
    }
    const auto *t = reinterpret_cast<const TextureRecord *>(handle);
    const int32_t w = fx::Texture_Width(handle), h = fx::Texture_Height(handle);
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    long picks_wrong = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t *p = t->pixels + (static_cast<size_t>(y) * w + x) * 4;
        picks_wrong += (fx::Texture_PickRed(handle, x, y) != p[0]) + (fx::Texture_PickGreen(handle, x, y) != p[1]) +
                       (fx::Texture_PickBlue(handle, x, y) != p[2]);
      }
    }
    if (!write_file(out_dir + "/" + id + ".rgba", t->pixels, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s.rgba\n", out_dir.c_str(), id.c_str());
      return 2;
    }

    // Level 0 as GL holds it (GLU may have rescaled it to a power of two).
    GLint gw = 0, gh = 0;
    glBindTexture(GL_TEXTURE_2D, t->glTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &gw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &gh);
    long black = 0;
    if (gw > 0 && gh > 0) {
      level0.assign(static_cast<size_t>(gw) * gh * 4, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
      for (size_t i = 0; i < level0.size(); i += 4) black += level0[i] == 0 && level0[i + 1] == 0 && level0[i + 2] == 0;
    }
    // The host owns its context's texture names; dropping them keeps a run
    // over thousands of files from holding every picture in GL.
    GLuint name = t->glTexture;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    std::printf("done %s 1 %d %d %ld %d %d %ld\n", id.c_str(), w, h, picks_wrong, gw, gh, black);
    std::fflush(stdout);
  }
  fxtest::destroy_context();
  return 0;
}
