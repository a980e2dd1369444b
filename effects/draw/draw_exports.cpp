// Exports of render state and primitives.
#include "draw/draw.h"
#include "frame/frame.h"

using namespace ofx;

extern "C" {

// The exports are noexcept, so an exception ends the process instead of unwinding into a host that
// may not be C++.
void OFX_CALL Render_Color(float r, float g, float b, float a) noexcept { draw::render_color(r, g, b, a); }
void OFX_CALL Render_BlendMode(int32_t mode) noexcept { draw::blend_mode(mode); }
void OFX_CALL Render_AlphaTest(int32_t mode, float reference) noexcept { draw::alpha_test(mode, reference); }
// Until Render_End, GL accepts little beyond vertices and their attributes. Line width, point
// size, depth mask and state pushes or pops belong outside the pair.
void OFX_CALL Render_Begin() noexcept { glBegin(GL_TRIANGLES); }
void OFX_CALL Render_End() noexcept { glEnd(); }
void OFX_CALL Render_LineSize(float width) noexcept { glLineWidth(width); }
void OFX_CALL Render_Line(float x1, float y1, float x2, float y2) noexcept { draw::line(x1, y1, x2, y2); }
void OFX_CALL Render_PointSize(float size) noexcept { glPointSize(size); }
void OFX_CALL Render_Point(float x, float y) noexcept { draw::point(x, y); }
void OFX_CALL Render_TriFast(float x1, float y1, float x2, float y2, float x3, float y3) noexcept {
  draw::tri_fast(x1, y1, x2, y2, x3, y3);
}
void OFX_CALL Render_QuadFast(float x, float y, float w, float h) noexcept { draw::quad_fast(x, y, w, h); }
void OFX_CALL Render_Quad(float x, float y, float w, float h) noexcept { draw::quad(x, y, w, h); }
void OFX_CALL Render3D_Point(float x, float y, float z) noexcept { draw::point3d(x, y, z); }
// Sends a bare vertex with y not negated; it draws only inside an open batch, where every three
// calls make one triangle.
void OFX_CALL Render3D_PointFast(float x, float y, float z) noexcept { glVertex3f(x, y, z); }
void OFX_CALL Color_Rgb(float r, float g, float b) noexcept { draw::color_rgb(r, g, b); }
void OFX_CALL Color_Alpha(float a) noexcept { draw::color_alpha(a); }
void OFX_CALL glDepthMaskOn() noexcept { glDepthMask(GL_TRUE); }
// Stops depth writes, including depth clears, but leaves depth testing as it was.
void OFX_CALL glDepthMaskOff() noexcept { glDepthMask(GL_FALSE); }
// The GL 1.1 headers' GL_ALL_ATTRIB_BITS: every attribute group.
void OFX_CALL Zintu_PushState() noexcept { glPushAttrib(0x000FFFFF); }
// Restores the latest push, so calls must pair up. GL's current colour comes back, but the
// library's own draw_color is not part of GL's attribute stack.
void OFX_CALL Zintu_PopState() noexcept { glPopAttrib(); }

}  // extern "C"
