// MainWindow: the one window, whose whole content is the web view on the dashboard.
#pragma once

#include <string_view>

#include "app/application.hpp"
#include "app/result.hpp"
#include "platform/web_view.hpp"
#include "platform/window.hpp"

namespace vantrel {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Vantrel";
inline constexpr platform::Size kMainWindowContentSize{1280, 820};
inline constexpr platform::Size kMainWindowMinSize{900, 600};

platform::WindowSettings main_window_settings();

// Parses the dashboard address, builds the window and its web view, and records the window under "main".
// Errors: "runtime error: failed to create window", "runtime error: failed to create webview: <engine>".
Result<void> create_main_window(Application& app);

}  // namespace vantrel
