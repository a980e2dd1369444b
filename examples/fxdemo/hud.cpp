/*
 * Draws seven-segment text, bars and outlines through the ofx function pointers, so load_libraries
 * must have succeeded first. A string becomes one batch: text opens it, segments adds quads for
 * each digit or minus sign, and text closes it. Colour is the library's current state, which text
 * and frame use as found and bar overwrites.
 */
#include "hud.h"

#include <algorithm>
#include <cstdint>

#include "fx_api.h"

namespace hud {
namespace {

// Segments a-g as bits 0-6: a top, b upper right, c lower right, d bottom,
// e lower left, f upper left, g middle.
constexpr uint8_t kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void segments(float x, float y, float h, uint8_t mask) {
  const float w = h * 0.55f, t = std::max(1.0f, h * 0.13f), half = h * 0.5f;
  // Makes the lower strokes end where the bottom one starts: at h = 12, t is 1.56 and vlen 3.66,
  // so c spans 6.78 to 10.44, which is h - t. Below h = 3 it turns negative.
  const float vlen = half - t * 1.5f;
  struct Seg {
    float x, y, w, h;
  };
  const Seg seg[7] = {
      {x + t, y, w - 2 * t, t},                    // a
      {x + w - t, y + t, t, vlen + t * 0.5f},      // b
      {x + w - t, y + half + t * 0.5f, t, vlen},   // c
      {x + t, y + h - t, w - 2 * t, t},            // d
      {x, y + half + t * 0.5f, t, vlen},           // e
      {x, y + t, t, vlen + t * 0.5f},              // f
      {x + t, y + half - t * 0.5f, w - 2 * t, t},  // g
  };
  for (int i = 0; i < 7; ++i)
    if (mask & (1u << i)) ofx.Render_QuadFast(seg[i].x, seg[i].y, seg[i].w, seg[i].h);
}

}  // namespace

float char_width(float height) { return height * 0.75f; }

float text_width(const std::string &s, float height) {
  float w = 0;
  // These advances must match those in text, or centred labels drift; "2.5" at height 12 gives 9 +
  // 4.2 + 9 = 22.2.
  for (char c : s) w += (c == '.' || c == ':') ? height * 0.35f : char_width(height);
  return w;
}

float text(float x, float y, float h, const std::string &s) {
  const float t = std::max(1.0f, h * 0.13f);
  ofx.Render_Begin();
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      segments(x, y, h, kDigits[c - '0']);
      x += char_width(h);
    } else if (c == '-') {
      segments(x, y, h, 0x40);
      x += char_width(h);
    } else if (c == '.') {
      ofx.Render_QuadFast(x, y + h - t, t, t);
      x += h * 0.35f;
    } else if (c == ':') {
      ofx.Render_QuadFast(x, y + h * 0.25f, t, t);
      ofx.Render_QuadFast(x, y + h * 0.7f, t, t);
      x += h * 0.35f;
    } else {
      // A space or unsupported character leaves a blank full-width cell.
      x += char_width(h);
    }
  }
  ofx.Render_End();
  return x;
}

void bar(float x, float y, float width, float height, float fraction, const float rgb[3]) {
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  ofx.Render_Color(rgb[0] * 0.25f, rgb[1] * 0.25f, rgb[2] * 0.25f, 0.8f);
  ofx.Render_Quad(x, y, width, height);
  // Components run 0 to 255 but alpha 0 to 1; this colour stays current after return.
  ofx.Render_Color(rgb[0], rgb[1], rgb[2], 1.0f);
  ofx.Render_Quad(x, y, width * fraction, height);
}

void frame(float x, float y, float w, float h) {
  ofx.Render_Line(x, y, x + w, y);
  ofx.Render_Line(x + w, y, x + w, y + h);
  ofx.Render_Line(x + w, y + h, x, y + h);
  ofx.Render_Line(x, y + h, x, y);
}

}  // namespace hud
