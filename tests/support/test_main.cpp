// Loads the libraries the way a host does, then runs the tests. CTest runs
// each test in a process of its own, so library statics start at their
// load-time values in every test.
#include <gtest/gtest.h>

#include "fx.h"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests) && !fx::load()) return 2;
  return RUN_ALL_TESTS();
}
