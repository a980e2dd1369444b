// ZintuFx: the forwarding wrappers after glInitExt, checked by the calls they
// forward and by the GL state those calls leave, and radial fog.
#include <GL/glew.h>

#include <cstdint>
#include <cstring>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"

using fxtest::GLTest;
using rec::call;

namespace {

// The product path: the host's glInitExt starts the loader, then the
// recorder wraps what it filled.
class ZintuWrappers : public GLTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because glInitExt returns 0 when no GL context is current.
    GLTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test calls a wrapper whose
    // loader did not start.
    ASSERT_EQ(fx::glInitExt(), 1);
    // Wrapping must follow glInitExt, which refills the loader's variables and would overwrite
    // wrappers put there earlier.
    rec::wrap_loader();
  }
};

// The wrappers take addresses as integers, so each pointer argument passes through here.
template <class T>
intptr_t addr(T *p) {
  return reinterpret_cast<intptr_t>(p);
}

GLint get_integer(GLenum pname) {
  // If GL rejects the query it writes nothing, and -1 then fails the comparison where 0 might pass
  // for a real answer.
  GLint v = -1;
  glGetIntegerv(pname, &v);
  return v;
}

}  // namespace

// The enumerant must arrive unchanged, with no second GL_TEXTURE0 added. Units 2 and 3 differ so
// that swapping the server and client selectors would show.
TEST_F(ZintuWrappers, TextureUnitsTakeTheEnumerant) {
  rec::start();
  fx::glActiveTexUnit(GL_TEXTURE0 + 2);
  fx::glClientActiveTexUnit(GL_TEXTURE0 + 3);
  EXPECT_EQ(rec::take(),
            rec::calls({call("glActiveTextureARB", GL_TEXTURE2), call("glClientActiveTextureARB", GL_TEXTURE3)}));
  EXPECT_EQ(get_integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
  EXPECT_EQ(get_integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE3);
}

TEST_F(ZintuWrappers, BufferObjectRoundTrip) {
  const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint8_t patch[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
  GLuint names[2] = {0, 0};
  GLint size = -1;

  rec::start();
  fx::glGenBuffersObj(2, addr(names));
  fx::glBindBufferObj(GL_ARRAY_BUFFER, names[0]);
  fx::glBufferDataObj(GL_ARRAY_BUFFER, 16, addr(data), GL_STATIC_DRAW);
  // Overwrites bytes 4 to 11, so values 5 to 12 give way to A0 to A7, while 1 to 4 and 13 to 16
  // must survive on either side.
  fx::glBufferSubDataObj(GL_ARRAY_BUFFER, 4, 8, addr(patch));
  fx::glGetBufferParObj(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, addr(&size));
  const intptr_t mapped = fx::glMapBufferObj(GL_ARRAY_BUFFER, GL_READ_ONLY);
  uint8_t seen[16] = {};
  // The copy has to happen before the unmap, which ends the pointer's validity. The null check
  // lets a failed map reach the assertion below instead of crashing here.
  if (mapped != 0) std::memcpy(seen, reinterpret_cast<const void *>(mapped), sizeof seen);
  const int32_t unmapped = fx::glUnmapBufferObj(GL_ARRAY_BUFFER);
  const int32_t unmapped_again = fx::glUnmapBufferObj(GL_ARRAY_BUFFER);  // not mapped: GL says false
  const int32_t bound_is_buffer = fx::glIsBufferObj(names[0]);
  // An offset of 1000 gives a name this test never generated.
  const int32_t stranger_is_buffer = fx::glIsBufferObj(names[1] + 1000);
  // Deleting leaves the names array itself untouched, so names[0] can still be queried afterwards.
  fx::glDeleteBuffersObj(2, addr(names));
  const rec::Calls calls = rec::take();

  ASSERT_NE(names[0], 0u);
  EXPECT_NE(names[0], names[1]);
  EXPECT_EQ(size, 16);
  ASSERT_NE(mapped, 0);
  const uint8_t expected[16] = {1, 2, 3, 4, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 13, 14, 15, 16};
  EXPECT_EQ(std::memcmp(seen, expected, sizeof seen), 0);
  EXPECT_EQ(unmapped, 1);
  EXPECT_EQ(unmapped_again, 0);
  EXPECT_EQ(bound_is_buffer, 1);
  EXPECT_EQ(stranger_is_buffer, 0);
  EXPECT_EQ(fx::glIsBufferObj(names[0]), 0) << "deleted";
  // glGetError clears the flag it returns, so the second read shows that no other error was
  // pending.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "from the second unmap only";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Sub-data goes to the core entry point, everything else to the ARB ones.
  EXPECT_EQ(
      rec::only(calls, {"glGenBuffersARB", "glBindBufferARB", "glBufferDataARB", "glBufferSubData",
                        "glGetBufferParameterivARB", "glMapBufferARB", "glUnmapBufferARB", "glIsBufferARB",
                        "glDeleteBuffersARB"}),
      rec::calls({call("glGenBuffersARB", 2, rec::ptr), call("glBindBufferARB", GL_ARRAY_BUFFER, names[0]),
                  call("glBufferDataARB", GL_ARRAY_BUFFER, 16L, rec::ptr, GL_STATIC_DRAW),
                  call("glBufferSubData", GL_ARRAY_BUFFER, 4L, 8L, rec::ptr),
                  call("glGetBufferParameterivARB", GL_ARRAY_BUFFER, GL_BUFFER_SIZE, rec::ptr),
                  call("glMapBufferARB", GL_ARRAY_BUFFER, GL_READ_ONLY), call("glUnmapBufferARB", GL_ARRAY_BUFFER),
                  call("glUnmapBufferARB", GL_ARRAY_BUFFER), call("glIsBufferARB", names[0]),
                  call("glIsBufferARB", names[1] + 1000), call("glDeleteBuffersARB", 2, rec::ptr)}));
}

TEST_F(ZintuWrappers, LockAndUnlockArrays) {
  // Eight vertices hold the locked range: first 2, count 5 covers vertices 2 to 6. Static storage
  // keeps the pointer given to GL valid after the test returns.
  static const float vertices[8 * 3] = {};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);

  rec::start();
  fx::glLockArrays(2, 5);
  rec::stop();
  // Read while the lock is held, since unlocking puts the count back to 0.
  const GLint first = get_integer(GL_ARRAY_ELEMENT_LOCK_FIRST_EXT);
  const GLint count = get_integer(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT);
  rec::start();
  fx::glUnlockArrays(7, -9);  // both values are dropped
  const rec::Calls calls = rec::take();

  EXPECT_EQ(first, 2);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(get_integer(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT), 0);
  EXPECT_EQ(calls, rec::calls({call("glUnlockArraysEXT")}));
  // The first lock's recording was never taken, so a second lock checks the forwarded call and its
  // arguments.
  rec::start();
  fx::glLockArrays(2, 5);
  EXPECT_EQ(rec::take(), rec::calls({call("glLockArraysEXT", 2, 5)}));
  fx::glUnlockArrays(0, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Fog needs no loader: glFogi is GL 1.1.
TEST_F(GLTest, RadialFogSetsOnlyTheDistanceMode) {
  // GL's default fog mode is GL_EXP, so setting GL_LINEAR makes a reset to the default visible. It
  // comes before the recording starts, which keeps this glFogi out of the expected calls.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  rec::start();
  fx::glRadialFog();
  EXPECT_EQ(rec::take(), rec::calls({call("glFogi", GL_FOG_DISTANCE_MODE_NV, GL_EYE_RADIAL_NV)}));
  EXPECT_EQ(get_integer(GL_FOG_DISTANCE_MODE_NV), GL_EYE_RADIAL_NV);
  EXPECT_EQ(get_integer(GL_FOG_MODE), GL_LINEAR);
  // Fog starts disabled in a GL context, and choosing the distance mode must not switch it on.
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
