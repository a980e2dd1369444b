// GoogleTest fixtures over the GL window of gl_window.h.
#pragma once

#include <gtest/gtest.h>

#include "gl_window.h"

namespace fxtest {

// A current GL context, loader not started.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A current GL context with the loader started by the test itself and its
// entry points wrapped for the recorder.
class GLEWTest : public GLTest {
 protected:
  void SetUp() override;
};

}  // namespace fxtest
