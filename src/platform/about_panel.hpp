// Platform interface: the standard About panel. The About item's action; main thread only.
#pragma once

#include "menu/about_panel_info.hpp"

namespace vantrel::platform {

// Shows the system's standard About panel with the values present in `info` (name, version, short version,
// copyright, icon, credits) and nothing for an absent one; the authors list is not passed. No failure of it
// reaches the user.
void show_about_panel(const menu::AboutPanelInfo& info);

}  // namespace vantrel::platform
