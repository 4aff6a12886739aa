#include <gtest/gtest.h>

#include "private_session.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Before any test touches GLib, which reads the bus address and the XDG folders once.
  if (GTEST_FLAG_GET(list_tests)) {
    return RUN_ALL_TESTS();
  }
  velmor_test::PrivateSession session;
  return RUN_ALL_TESTS();
}
