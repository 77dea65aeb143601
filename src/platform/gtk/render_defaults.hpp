// What the program tells the toolkit and the engine before either starts. No GTK header: the decision is
// plain file-system facts, tested on its own.
#pragma once

#include <optional>
#include <string>

namespace vantrel::platform::gtk {

// True when this process may open a device that a GL driver renders with: a DRM render node
// (<dev_dir>/dri/renderD*), the NVIDIA control device or the WSL GPU device. Without one, every GL driver
// rasterises on the CPU. Nothing is opened: opening a render node can wake a sleeping discrete GPU.
bool has_gpu_device(const std::string& dev_dir);

// How GDK is told to leave GL alone, which depends on the GTK that runs, not the one the program was built
// with: GTK 4.16 (4.15.6 in its development series) moved the switch from GDK_DEBUG=gl-disable to
// GDK_DISABLE=gl, and each GTK prints "Unrecognized value" on every start for the other's.
struct GlSwitch {
  const char* variable;
  const char* value;
  // GDK's answer when GL is then asked for, as the engine quotes it in its warning.
  const char* refusal;
};
GlSwitch gl_switch(unsigned gtk_minor, unsigned gtk_micro);

// Sets the toolkit's and the engine's variables to the program's choices, each only where the
// environment holds no value of its own, so that a user's setting still wins. `gtk_minor` and `gtk_micro`
// are the running GTK 4's version. Call before GTK starts and while the process has one thread.
void apply_render_defaults(unsigned gtk_minor, unsigned gtk_micro);

// Whether apply_render_defaults found a GPU device. Without one the web views draw their pages on the
// CPU (their hardware-acceleration policy is "never"): compositing through a software GL rasteriser
// made the first frame slower and the process tree about 90 MiB larger than the engine's CPU drawing.
bool gpu_rendering();

// The switch apply_render_defaults set to keep GL out of GDK itself, if it did: without a GPU, where the
// user had not set that variable.
std::optional<GlSwitch> gl_disabled_by_program();

}  // namespace vantrel::platform::gtk
