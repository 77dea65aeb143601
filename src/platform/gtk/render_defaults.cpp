#include "platform/gtk/render_defaults.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vantrel::platform::gtk {
namespace {

bool g_gpu_rendering = true;
std::optional<GlSwitch> g_gl_disabled;

bool usable(const std::string& path) {
  return access(path.c_str(), R_OK | W_OK) == 0;
}

}  // namespace

bool has_gpu_device(const std::string& dev_dir) {
  if (usable(dev_dir + "/nvidiactl") || usable(dev_dir + "/dxg"))
    return true;
  DIR* dri = opendir((dev_dir + "/dri").c_str());
  if (!dri)
    return false;
  bool found = false;
  while (dirent* entry = readdir(dri)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0 && usable(dev_dir + "/dri/" + entry->d_name)) {
      found = true;
      break;
    }
  }
  closedir(dri);
  return found;
}

GlSwitch gl_switch(unsigned gtk_minor, unsigned gtk_micro) {
  if (gtk_minor > 15 || (gtk_minor == 15 && gtk_micro >= 6))
    return {"GDK_DISABLE", "gl", "OpenGL support disabled via GDK_DISABLE"};
  return {"GDK_DEBUG", "gl-disable", "GL support disabled via GDK_DEBUG"};
}

void apply_render_defaults(unsigned gtk_minor, unsigned gtk_micro) {
  // GTK draws with GL when it can get a context, and a software rasteriser always gives one: then its GL
  // renderer costs the window about 400 ms before it maps and about 120 MiB, for pictures the cairo
  // renderer draws as well. Even with the cairo renderer GDK loads the GL driver when it opens the
  // display, to choose the windows' visual: another 250-500 ms before the window maps, so GL is switched
  // off in GDK too. With a GPU the GL renderer is the better one and GTK's own choice stands. A renderer
  // the user names is left alone, and so is GL with it. The switch is the one the running GTK knows: the
  // program may run with a newer GTK than it was built with.
  g_gpu_rendering = has_gpu_device("/dev");
  g_gl_disabled.reset();
  if (!g_gpu_rendering && !std::getenv("GSK_RENDERER")) {
    setenv("GSK_RENDERER", "cairo", 1);
    GlSwitch gl = gl_switch(gtk_minor, gtk_micro);
    if (!std::getenv(gl.variable)) {
      setenv(gl.variable, gl.value, 1);
      g_gl_disabled = gl;
    }
  }
  // Without a GPU the pages are drawn on the CPU (see gpu_rendering), and the engine still opened a GL
  // display in this process at the first web view, which loads the software rasteriser and its compiler:
  // about 24 MiB of this process for nothing it draws. Two things asked for it. The DMA-BUF renderer, whose
  // only work here would be to pass CPU-drawn frames, which the engine's plain shared-memory path does as
  // well; and the question which GPU render node the web process should use, which the engine puts to the
  // GL driver unless the variable below names one. There is none to name: /dev/null is no render node, so
  // the web process finds no GPU to allocate on, as the driver's answer would have told it, and draws and
  // runs WebGL on the CPU as before.
  if (!g_gpu_rendering) {
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", 0);
  }
  // The engine's memory-pressure monitor wakes a thread of this process every few seconds for as long
  // as the program runs and reads /proc/meminfo and the cgroup's memory files one byte per system call:
  // about 800 calls a poll, 1,500 in ten seconds of idle. It is the engine's only way to learn of
  // pressure on the whole system; one dashboard page does not justify waking the machine for it. The same
  // switch stops the web and network processes' own pressure handlers, so the kernel's limits stand for all
  // of them (a web process ended that way is reloaded like any crash).
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
}

bool gpu_rendering() {
  return g_gpu_rendering;
}

std::optional<GlSwitch> gl_disabled_by_program() {
  return g_gl_disabled;
}

}  // namespace vantrel::platform::gtk
