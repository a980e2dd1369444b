// Numbers and bars for the demo's head-up display. The libraries have no
// font, so digits are seven-segment figures made of the library's quads.
// Every function draws in the host's 2D coordinates (x right, y down) and
// expects texturing to be off.
#pragma once

#include <string>

namespace hud {

// Width of one character of the given height, spacing included.
float char_width(float height);
float text_width(const std::string &text, float height);

// Draws digits, '.', '-', ':' and ' ' at (x, y) (top left) in the current colour.
// Returns the x after the last character.
float text(float x, float y, float height, const std::string &text);

// A filled bar of width * fraction on a dim track of the full width.
void bar(float x, float y, float width, float height, float fraction, const float rgb[3]);

// A one-pixel frame around a rectangle in the current colour.
void frame(float x, float y, float width, float height);

}  // namespace hud
