/*
 * Copies the About panel's values out of the descriptor; a publisher becomes a one-entry authors
 * list, and without one authors stays absent.
 */
#include "menu/about_panel_info.hpp"

namespace vantrel::menu {

AboutPanelInfo about_panel_info(const AppDescriptor& descriptor) {
  AboutPanelInfo info;
  info.name = descriptor.settings.product_name;
  info.version = descriptor.package.version.to_string();
  if (descriptor.settings.publisher)
    info.authors = std::vector<std::string>{*descriptor.settings.publisher};
  info.copyright = descriptor.settings.copyright;
  return info;
}

}  // namespace vantrel::menu
