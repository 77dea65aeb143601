#include "menu/application_menu.hpp"

namespace vantrel::menu {

Result<ApplicationMenu> build_application_menu(const Application& /*app*/) {
  return ApplicationMenu{};
}

Result<void> install_application_menu(const ApplicationMenu& /*menu*/) {
  return {};
}

}  // namespace vantrel::menu
