// Platform interface: what the system tells of screen readers.
#pragma once

#include <functional>

namespace vantrel::platform {

// Whether a screen reader reaches the page inside a window's web view on this system, beyond the window,
// its menus and its notices.
bool screen_readers_reach_pages();

// Calls `on_change` on the main thread with whether the desktop's screen reader is on: once when that is
// known, and again each time it changes. Returns at once, without waiting for the answer. `on_change` is
// never called where the system cannot say (no session bus, no accessibility bus), nor where screen
// readers reach pages anyway (nothing there needs the answer).
void watch_screen_reader(std::function<void(bool on)> on_change);

}  // namespace vantrel::platform
