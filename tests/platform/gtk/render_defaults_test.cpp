// The renderer choice rests on which GPU devices exist; a fake /dev shows each case.
#include "platform/gtk/render_defaults.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantrel::platform::gtk {
namespace {

namespace fs = std::filesystem;

struct DevCase {
  const char* name;
  std::vector<const char*> files;
  bool gpu;
};

class FakeDev : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrel-dev.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void add(const std::string& relative, mode_t mode = 0600) {
    fs::path path = fs::path(dir_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path).put('\0');
    chmod(path.c_str(), mode);
  }
  std::string dir_;
};

TEST_F(FakeDev, GpuDevicesDecide) {
  const DevCase cases[] = {
      {"nothing", {}, false},
      {"a display-only card", {"dri/card0"}, false},
      {"a render node", {"dri/card0", "dri/renderD128"}, true},
      {"a second render node only", {"dri/renderD129"}, true},
      {"NVIDIA's control device", {"nvidiactl", "nvidia0"}, true},
      {"WSL's GPU device", {"dxg"}, true},
      {"a look-alike name", {"dri/render"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* file : c.files)
      add(file);
    EXPECT_EQ(has_gpu_device(dir_), c.gpu);
  }
}

TEST_F(FakeDev, ARenderNodeThisUserMayNotOpenIsNoGpu) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root may open any device node";
  add("dri/renderD128", 0);
  EXPECT_FALSE(has_gpu_device(dir_));
}

TEST_F(FakeDev, MissingDirectoryIsNoGpu) {
  EXPECT_FALSE(has_gpu_device(dir_ + "/absent"));
}

TEST(GlSwitch, TheRunningGtkDecides) {
  // GTK 4.15.6 moved the switch to GDK_DISABLE; 4.16 is its first release.
  const struct {
    unsigned minor, micro;
    const char* variable;
    const char* value;
  } cases[] = {
      {8, 3, "GDK_DEBUG", "gl-disable"},  {14, 6, "GDK_DEBUG", "gl-disable"},
      {15, 5, "GDK_DEBUG", "gl-disable"}, {15, 6, "GDK_DISABLE", "gl"},
      {16, 0, "GDK_DISABLE", "gl"},       {18, 6, "GDK_DISABLE", "gl"},
      {20, 0, "GDK_DISABLE", "gl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "GTK 4." << c.minor << "." << c.micro);
    GlSwitch gl = gl_switch(c.minor, c.micro);
    EXPECT_STREQ(gl.variable, c.variable);
    EXPECT_STREQ(gl.value, c.value);
  }
}

// The variables the program may set, cleared before and after each test.
class RenderEnvironment : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* name :
         {"GSK_RENDERER", "GDK_DEBUG", "GDK_DISABLE", "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR",
          "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"})
      unsetenv(name);
  }
  // Debian 12's GTK and Debian 13's, on either side of the change of switch.
  static constexpr unsigned kGtkVersions[][2] = {{8, 3}, {18, 6}};
};

TEST_F(RenderEnvironment, AUsersOwnSettingsWin) {
  for (const auto& version : kGtkVersions) {
    SCOPED_TRACE(testing::Message() << "GTK 4." << version[0]);
    clear();
    setenv("GSK_RENDERER", "ngl", 1);
    setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "0", 1);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
    setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129", 1);
    apply_render_defaults(version[0], version[1]);
    EXPECT_STREQ(getenv("GSK_RENDERER"), "ngl");
    EXPECT_STREQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
    EXPECT_STREQ(getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), "/dev/dri/renderD129");
    // GL stays available to the renderer the user asked for.
    EXPECT_EQ(getenv("GDK_DEBUG"), nullptr);
    EXPECT_EQ(getenv("GDK_DISABLE"), nullptr);
    EXPECT_FALSE(gl_disabled_by_program());
    EXPECT_STREQ(getenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR"), "0");
  }
}

TEST_F(RenderEnvironment, AUsersOwnDebugFlagsStay) {
  if (has_gpu_device("/dev"))
    GTEST_SKIP() << "with a GPU device GL is never switched off";
  // The switch's own variable, set by the user: left as it is, and GL is the user's business.
  setenv("GDK_DEBUG", "events", 1);
  apply_render_defaults(8, 3);
  EXPECT_STREQ(getenv("GDK_DEBUG"), "events");
  EXPECT_FALSE(gl_disabled_by_program());

  clear();
  setenv("GDK_DISABLE", "vulkan", 1);
  apply_render_defaults(18, 6);
  EXPECT_STREQ(getenv("GDK_DISABLE"), "vulkan");
  EXPECT_FALSE(gl_disabled_by_program());

  // Debug flags are another variable since GTK 4.16: they stay, and GL is switched off beside them.
  clear();
  setenv("GDK_DEBUG", "events", 1);
  apply_render_defaults(18, 6);
  EXPECT_STREQ(getenv("GDK_DEBUG"), "events");
  EXPECT_STREQ(getenv("GDK_DISABLE"), "gl");
  ASSERT_TRUE(gl_disabled_by_program());
  EXPECT_STREQ(gl_disabled_by_program()->variable, "GDK_DISABLE");
}

TEST_F(RenderEnvironment, WithoutUserSettingsTheProgramChooses) {
  for (const auto& version : kGtkVersions) {
    SCOPED_TRACE(testing::Message() << "GTK 4." << version[0]);
    clear();
    apply_render_defaults(version[0], version[1]);
    GlSwitch gl = gl_switch(version[0], version[1]);
    const char* other = std::string(gl.variable) == "GDK_DEBUG" ? "GDK_DISABLE" : "GDK_DEBUG";
    EXPECT_STREQ(getenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR"), "1");
    EXPECT_EQ(gpu_rendering(), has_gpu_device("/dev"));
    // Only the variable this GTK knows: the other one would cost a line on stderr at every start.
    EXPECT_EQ(getenv(other), nullptr);
    if (gpu_rendering()) {
      EXPECT_EQ(getenv("GSK_RENDERER"), nullptr);
      EXPECT_EQ(getenv(gl.variable), nullptr);
      EXPECT_FALSE(gl_disabled_by_program());
      // With a GPU the engine's own choice of renderer and render node stands.
      EXPECT_EQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), nullptr);
      EXPECT_EQ(getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), nullptr);
    } else {
      EXPECT_STREQ(getenv("GSK_RENDERER"), "cairo");
      EXPECT_STREQ(getenv(gl.variable), gl.value);
      ASSERT_TRUE(gl_disabled_by_program());
      EXPECT_STREQ(gl_disabled_by_program()->variable, gl.variable);
      EXPECT_STREQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
      EXPECT_STREQ(getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), "/dev/null");
    }
  }
}

}  // namespace
}  // namespace vantrel::platform::gtk
