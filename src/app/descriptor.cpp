#include "app/descriptor.hpp"

#include <utility>

#include "app/build_config.hpp"
#include "app/default_icon.hpp"
#include "app/permission_catalogue.hpp"

namespace vantrel {

Result<AppDescriptor> build_app_descriptor(EmbeddedAssets assets) {
  AppDescriptor d;

  DescriptorSettings& s = d.settings;
  s.product_name = "Vantrel";
  s.version = "0.1.0";
  s.identifier = std::string(build_config::kIdentifier);
  s.bundle_icons = {"icons/icon.icns", "icons/icon.png"};

  auto version = parse_semantic_version("0.1.0");
  if (!version)
    return make_error("Descriptor", "the package version \"0.1.0\" is not a semantic version");
  d.package = PackageInfo{
      "Vantrel",         std::move(*version), "", "Vantrel \xE2\x80\x94 your dashboard, on your desktop",
      "vantrel-desktop",
  };

  d.images.default_window_icon =
      RgbaImage{kDefaultIconSize, kDefaultIconSize, std::span<const std::uint8_t>(kDefaultIconPixels)};

  d.assets = std::move(assets);
  d.access.catalogue = build_permission_catalogue();
  return d;
}

}  // namespace vantrel
