// Platform-neutral parts of the test context.
#include <GL/glew.h>

#include "gl_context.h"
#include "recorder.h"

namespace fxtest {

void GLTest::SetUp() { ASSERT_TRUE(make_context()) << "a GL context is needed for this test"; }

void GLTest::TearDown() {
  rec::stop();
  destroy_context();
}

void GLEWTest::SetUp() {
  GLTest::SetUp();
  ASSERT_EQ(start_glew(), 0u);
  rec::wrap_loader();
}

}  // namespace fxtest
