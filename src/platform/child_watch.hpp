// Platform interface: being told, on the main loop, that a child process has ended. The GTK backend has
// it; on macOS the opener waits for open(1), which returns as soon as the system has taken the address.
#pragma once

#include <sys/types.h>

#include <functional>

namespace vantrel::platform {

// Once `pid` (a child of this process) has ended, collects it and calls `on_exit` with its wait status on
// the main thread. Returns at once; nothing polls. Main thread only.
void watch_child(pid_t pid, std::function<void(int wait_status)> on_exit);

}  // namespace vantrel::platform
