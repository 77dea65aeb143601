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

// The variables the program may set, cleared before and after each test.
class RenderEnvironment : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* name : {"GSK_RENDERER", "GDK_DEBUG", "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR",
                             "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"})
      unsetenv(name);
  }
};

TEST_F(RenderEnvironment, AUsersOwnSettingsWin) {
  setenv("GSK_RENDERER", "ngl", 1);
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "0", 1);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
  setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129", 1);
  apply_render_defaults();
  EXPECT_STREQ(getenv("GSK_RENDERER"), "ngl");
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
  EXPECT_STREQ(getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), "/dev/dri/renderD129");
  // GL stays available to the renderer the user asked for.
  EXPECT_EQ(getenv("GDK_DEBUG"), nullptr);
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR"), "0");
}

TEST_F(RenderEnvironment, AUsersOwnDebugFlagsStay) {
  setenv("GDK_DEBUG", "events", 1);
  apply_render_defaults();
  EXPECT_STREQ(getenv("GDK_DEBUG"), "events");
}

TEST_F(RenderEnvironment, WithoutUserSettingsTheProgramChooses) {
  apply_render_defaults();
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR"), "1");
  EXPECT_EQ(gpu_rendering(), has_gpu_device("/dev"));
  if (gpu_rendering()) {
    EXPECT_EQ(getenv("GSK_RENDERER"), nullptr);
    EXPECT_EQ(getenv("GDK_DEBUG"), nullptr);
    // With a GPU the engine's own choice of renderer and render node stands.
    EXPECT_EQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), nullptr);
    EXPECT_EQ(getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), nullptr);
  } else {
    EXPECT_STREQ(getenv("GSK_RENDERER"), "cairo");
    EXPECT_STREQ(getenv("GDK_DEBUG"), "gl-disable");
    EXPECT_STREQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
    EXPECT_STREQ(getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), "/dev/null");
  }
}

}  // namespace
}  // namespace vantrel::platform::gtk
