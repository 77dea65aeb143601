#include <gtest/gtest.h>

#include "window/navigation/external_opener.hpp"

namespace vantrel {
namespace {

// open(1) ends its options at "--", so an address can never be read as one.
TEST(SystemLauncher, IsOpenWithEndOfOptions) {
  Launcher system = system_launcher();
  EXPECT_EQ(system.program, "/usr/bin/open");
  EXPECT_TRUE(system.takes_end_of_options);
}

}  // namespace
}  // namespace vantrel
