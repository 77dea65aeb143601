// Platform interface: being told, on the main loop, that a child process has ended, so that the outside
// links' launchers are collected without the window waiting for them.
#pragma once

#include <sys/types.h>

#include <functional>

namespace vantrel::platform {

// Once `pid` (a child of this process) has ended, collects it and calls `on_exit` with its wait status on
// the main thread. Returns at once; nothing polls. Main thread only.
void watch_child(pid_t pid, std::function<void(int wait_status)> on_exit);

}  // namespace vantrel::platform
