/*
 * Checks the application descriptor that build_app_descriptor makes from empty assets, and the
 * parser for semantic versions. The descriptor tests read one shared instance and compare its
 * settings, icon and permission catalogue with fixed values, so a deliberate change to any of
 * these needs the matching change here. The catalogue is checked in two steps: what permissions
 * exist, then that none of them is granted.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/descriptor.hpp"
#include "app/permission_catalogue.hpp"

namespace vantrel {
namespace {

// Built on first use and then shared as const, so no test can alter what another one sees.
const AppDescriptor& descriptor() {
  static const AppDescriptor d = build_app_descriptor(EmbeddedAssets{}).value();
  return d;
}

TEST(Descriptor, SettingsAndPackage) {
  const auto& d = descriptor();
  EXPECT_EQ(d.settings.product_name, "Vantrel");
  EXPECT_EQ(d.settings.version, "0.1.0");
  EXPECT_EQ(d.settings.identifier, "com.meridianwork.vantrel");
  EXPECT_EQ(d.settings.identifier.size(), 24u);
  EXPECT_TRUE(d.settings.windows.empty());
  EXPECT_FALSE(d.settings.publisher.has_value());
  EXPECT_FALSE(d.settings.copyright.has_value());
  EXPECT_FALSE(d.settings.content_security_policy.has_value());
  EXPECT_FALSE(d.settings.freeze_prototype);
  EXPECT_EQ(d.settings.bundle_icons, (std::vector<std::string>{"icons/icon.icns", "icons/icon.png"}));

  EXPECT_EQ(d.package.name, "Vantrel");
  EXPECT_EQ(d.package.version, (SemanticVersion{0, 1, 0, "", ""}));
  EXPECT_EQ(d.package.version.to_string(), "0.1.0");
  EXPECT_EQ(d.package.description, "Vantrel \u2014 your dashboard, on your desktop");
  // size() counts bytes, not characters: the dash takes three in UTF-8, so 8 + 3 + 32 makes 43.
  EXPECT_EQ(d.package.description.size(), 43u);
  EXPECT_EQ(d.package.package_name, "vantrel-desktop");
  EXPECT_TRUE(d.package.authors.empty());
  // Nothing was embedded in the input, so neither assets nor page hashes may appear.
  EXPECT_TRUE(d.assets.assets.empty());
  EXPECT_TRUE(d.assets.page_hashes.empty());
}

TEST(Descriptor, DefaultIconIsCompiledInOpaqueAndReferenced) {
  const auto& icon = *descriptor().images.default_window_icon;
  EXPECT_EQ(icon.width, 512u);
  EXPECT_EQ(icon.height, 512u);
  // 512 x 512 pixels of four bytes each. This stops the test on a mismatch, before the loop judges
  // bytes by their position.
  ASSERT_EQ(icon.pixels.size(), 1048576u);
  // Starts at the fourth byte of the first pixel, its alpha, and steps a pixel at a time; 255 is
  // opaque. The assertion ends the test at the first failure rather than reporting up to 262144 of
  // them.
  for (std::size_t i = 3; i < icon.pixels.size(); i += 4)
    ASSERT_EQ(icon.pixels[i], 255) << "pixel " << i / 4;
  // Two descriptors refer to the same compiled-in bytes: nothing was copied.
  auto other = build_app_descriptor(EmbeddedAssets{}).value();
  EXPECT_EQ(other.images.default_window_icon->pixels.data(), icon.pixels.data());
  EXPECT_FALSE(descriptor().images.app_icon.has_value());
}

TEST(Descriptor, CatalogueCounts) {
  // Commands per module. A command added to or removed from a module changes its number here as
  // well as both totals at the end.
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"core", 0},      {"core:app", 15},      {"core:event", 4}, {"core:image", 5},    {"core:menu", 22},
      {"core:path", 8}, {"core:resources", 1}, {"core:tray", 12}, {"core:webview", 18}, {"core:window", 78}};
  const auto& catalogue = descriptor().access.catalogue;
  // With ten distinct names looked up below, this size also rules out a module that the table does
  // not list.
  ASSERT_EQ(catalogue.size(), 10u);
  std::size_t permissions = 0;
  std::size_t commands = 0;
  for (const auto& [name, count] : expected) {
    SCOPED_TRACE(name);
    const Manifest& m = catalogue.at(name);
    EXPECT_EQ(m.commands.size(), count);
    // Each command brings one permission that allows it and one that denies it.
    EXPECT_EQ(m.permissions.size(), 2 * count);
    EXPECT_TRUE(m.other_sets.empty());
    for (const auto& command : m.commands) {
      auto suffix = command_to_permission_suffix(command);
      // Permission names are hyphenated, so no underscore of a command name may survive in the
      // suffix.
      EXPECT_EQ(suffix.find('_'), std::string::npos);
      // at() throws when the name is missing, which fails the test instead of comparing against an
      // empty permission.
      const Permission& allow = m.permissions.at("allow-" + suffix);
      const Permission& deny = m.permissions.at("deny-" + suffix);
      EXPECT_EQ(allow.allow, std::vector<std::string>{command});
      EXPECT_TRUE(allow.deny.empty());
      EXPECT_EQ(deny.deny, std::vector<std::string>{command});
    }
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    // The default set of "core" names the other modules' sets, such as "core:path:default", rather
    // than its own "allow-" permissions, so it is compared in the next test.
    if (name != "core") {
      for (const auto& p : m.default_set->permissions) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(p.rfind("allow-", 0), 0u) << p;
        EXPECT_TRUE(m.permissions.count(p)) << p;
      }
    }
    permissions += m.permissions.size();
    commands += m.commands.size();
  }
  // The command counts in the table add up to 163, and two permissions for each make 326.
  EXPECT_EQ(permissions, 326u);
  EXPECT_EQ(commands, 163u);
}

TEST(Descriptor, CoreDefaultSetOrderAndBridgeCommands) {
  const auto& catalogue = descriptor().access.catalogue;
  // Vectors compare element by element, so a changed order fails as well as a changed name.
  EXPECT_EQ(catalogue.at("core").default_set->permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  // The commands that the page scripts send exist in the catalogue, so a future grant would find them.
  const auto& window = catalogue.at("core:window").permissions;
  EXPECT_TRUE(window.count("allow-start-dragging"));
  EXPECT_TRUE(window.count("allow-toggle-maximize"));
  EXPECT_TRUE(catalogue.at("core:webview").permissions.count("allow-print"));
}

// Listing a permission in the catalogue must not grant it: the resolved commands and scopes all
// stay empty.
TEST(Descriptor, NothingIsGranted) {
  const auto& access = descriptor().access;
  EXPECT_TRUE(access.allowed_commands.empty());
  EXPECT_TRUE(access.denied_commands.empty());
  EXPECT_TRUE(access.command_scopes.empty());
  EXPECT_TRUE(access.global_scopes.empty());
  EXPECT_FALSE(access.has_app_manifest);
}

TEST(SemanticVersion, ParsesAndRejects) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The refused texts cover a leading zero, too few and too many parts, a hyphen with nothing
  // after it, an empty part, letters for numbers, and no text at all.
  for (auto c : {Case{"0.1.0", true}, Case{"1.2.3-rc.1+build.5", true}, Case{"10.20.30", true},
                 Case{"01.1.0", false}, Case{"1.2", false}, Case{"1.2.3.4", false}, Case{"1.2.3-", false},
                 Case{"1..3", false}, Case{"a.b.c", false}, Case{"", false}}) {
    EXPECT_EQ(parse_semantic_version(c.text).has_value(), c.ok) << c.text;
  }
  // The pre-release and build parts are stored without their "-" and "+", and to_string has to put
  // both back.
  auto v = parse_semantic_version("1.2.3-rc.1+build.5").value();
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.pre_release, "rc.1");
  EXPECT_EQ(v.build, "build.5");
  EXPECT_EQ(v.to_string(), "1.2.3-rc.1+build.5");
}

}  // namespace
}  // namespace vantrel
