// Platform interface: the application's menu bar. One implementation per backend and a recording double.
#pragma once

#include <optional>
#include <string>

#include "app/result.hpp"
#include "menu/application_menu.hpp"

namespace vantrel::platform {

// The name the system reports for the running application (NSRunningApplication's localizedName on macOS;
// GLib's application name, else the program name, on Linux). Absent when the system knows none.
std::optional<std::string> running_application_name();

// Renders `menu` and makes it the application's menu bar, then registers the submenu with kWindowMenuId as
// the Windows menu and the one with kHelpMenuId as the Help menu (each only when present, in that order).
// Main thread only; called once, before the loop runs. Returns the first error.
Result<void> install_menu_bar(const menu::ApplicationMenu& menu);

}  // namespace vantrel::platform
