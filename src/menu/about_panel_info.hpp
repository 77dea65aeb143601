// What the About panel shows: a record of optional values, filled once from the descriptor when the menu
// bar is built. A backend passes each present value to its panel and nothing for an absent one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/descriptor.hpp"

namespace vantrel::menu {

struct AboutPanelInfo {
  std::optional<std::string> name;                  // the product name
  std::optional<std::string> version;               // the package version as semantic-version text
  std::optional<std::string> short_version;         // nothing fills it
  std::optional<std::vector<std::string>> authors;  // the publisher, when there is one; no panel shows it
  std::optional<std::string> copyright;
  std::optional<std::string> credits;  // nothing fills it
  std::optional<RgbaImage> icon;       // nothing fills it: the panel shows the application's own icon
};

AboutPanelInfo about_panel_info(const AppDescriptor& descriptor);

}  // namespace vantrel::menu
