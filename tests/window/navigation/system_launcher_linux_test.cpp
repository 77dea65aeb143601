#include <gtest/gtest.h>

#include "app/build_config.hpp"
#include "window/navigation/external_opener.hpp"

namespace vantrel {
namespace {

// The Linux launcher is the build setting, which is xdg-open-like: no "--".
TEST(SystemLauncher, IsTheBuildSettingWithoutEndOfOptions) {
  Launcher system = system_launcher();
  EXPECT_EQ(system.program, build_config::kLinuxLauncher);
  EXPECT_FALSE(system.takes_end_of_options);
}

}  // namespace
}  // namespace vantrel
