// The menu bar of the application: six submenus of standard items, built once on the main thread during the
// application build and installed before the loop runs. The application keeps it, unchanged, until the end.
#pragma once

#include <string_view>
#include <vector>

#include "app/result.hpp"
#include "menu/menu_item.hpp"

namespace vantrel {
class Application;
}

namespace vantrel::menu {

// The fixed identifiers of the two submenus that are registered with the system (Windows and Help menus).
// All other identifiers are generated ("vantrel.menu.<n>") and never looked up.
inline constexpr std::string_view kWindowMenuId = "vantrel.window-menu";
inline constexpr std::string_view kHelpMenuId = "vantrel.help-menu";

struct ApplicationMenu {
  std::string id;
  // In order: the application submenu (the product name), "File", "Edit", "View", "Window", "Help".
  std::vector<Submenu> submenus;
};

// The first top-level submenu with this identifier, or null. Installing registers the Window and Help
// submenus found this way; a missing one is no error.
const Submenu* find_top_level_submenu(const ApplicationMenu& menu, std::string_view id);

// Builds the standard bar. The About, Hide and Quit titles use the name the platform reports for the running
// application; the About panel info comes from the application's descriptor. Main thread only: creating a
// menu object elsewhere stops the process.
Result<ApplicationMenu> build_application_menu(const Application& app);

// Makes `menu` the application's menu bar and registers its Window and Help submenus; the first error ends
// it.
Result<void> install_application_menu(const ApplicationMenu& menu);

}  // namespace vantrel::menu
