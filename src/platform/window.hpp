// Platform interface: native windows.
#pragma once

#include <cstdint>
#include <string>

#include "app/result.hpp"

namespace vantrel::platform {

struct Size {
  double width = 0;
  double height = 0;
};

struct WindowSettings {
  std::string label;
  std::string title;
  Size content_size;
  Size min_size;
};

using WindowId = std::uint64_t;

// Creates the window on the main thread: visible, key, in front, with the settings above.
// Fails with "failed to create window" when the system gives no window.
Result<WindowId> create_window(const WindowSettings& settings);

// Releases the window (and its web view). The backend then reports LoopHandler::window_destroyed.
void close_window(WindowId window);

}  // namespace vantrel::platform
