// The menu bar model. (Placeholder shape; the full model is built in this folder.)
#pragma once

#include <string>
#include <vector>

#include "app/result.hpp"

namespace vantrel {
class Application;
}

namespace vantrel::menu {

struct ApplicationMenu {
  std::vector<std::string> submenus;
};

Result<ApplicationMenu> build_application_menu(const Application& app);
Result<void> install_application_menu(const ApplicationMenu& menu);

}  // namespace vantrel::menu
