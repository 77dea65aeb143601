// What the program tells the toolkit and the engine before either starts. No GTK header: the decision is
// plain file-system facts, tested on its own.
#pragma once

#include <string>

namespace vantrel::platform::gtk {

// True when this process may open a device that a GL driver renders with: a DRM render node
// (<dev_dir>/dri/renderD*), the NVIDIA control device or the WSL GPU device. Without one, every GL driver
// rasterises on the CPU. Nothing is opened: opening a render node can wake a sleeping discrete GPU.
bool has_gpu_device(const std::string& dev_dir);

// Sets the toolkit's and the engine's variables to the program's choices, each only where the
// environment holds no value of its own, so that a user's setting still wins. Call before GTK starts
// and while the process has one thread.
void apply_render_defaults();

// Whether apply_render_defaults found a GPU device. Without one the web views draw their pages on the
// CPU (their hardware-acceleration policy is "never"): compositing through a software GL rasteriser
// made the first frame slower and the process tree about 90 MiB larger than the engine's CPU drawing.
bool gpu_rendering();

// Whether apply_render_defaults switched GL off in GDK itself (no GPU, and no GDK_DEBUG of the user's).
bool gl_disabled_by_program();

}  // namespace vantrel::platform::gtk
