// AppDescriptor: everything the application knows about itself, fixed when the program is built.
// It is built once, on a thread of its own, and is read-only from then on.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/result.hpp"
#include "app/semantic_version.hpp"

namespace vantrel {

struct WindowSettingsEntry {};  // the descriptor lists no windows; the type only gives the list a shape

struct DescriptorSettings {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> schema_reference;
  std::optional<std::string> main_executable_name;
  std::vector<WindowSettingsEntry> windows;
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool asset_policy_modification_disabled = false;
  std::vector<std::string> bundle_icons;
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  std::map<std::string, std::string> extensions;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// An RGBA image whose pixels live elsewhere (compiled-in data); the descriptor refers to them.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> pixels;  // red, green, blue, alpha; rows top to bottom
};

struct Images {
  std::optional<RgbaImage> default_window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
};

struct EmbeddedAssets {
  std::map<std::string, std::vector<std::uint8_t>> assets;
  std::vector<std::string> global_hashes;
  std::map<std::string, std::vector<std::string>> page_hashes;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allow;  // commands it allows
  std::vector<std::string> deny;   // commands it denies
};

struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;
};

struct Manifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> other_sets;  // always empty
  std::vector<std::string> commands;                // in declaration order
};

struct GrantEntry {
  std::string window;
  std::string webview;
  std::string origin;
};

struct CommandAccess {
  std::map<std::string, Manifest> catalogue;
  std::map<std::string, std::vector<GrantEntry>> allowed_commands;
  std::map<std::string, std::vector<GrantEntry>> denied_commands;
  std::map<std::string, std::vector<std::string>> command_scopes;
  std::map<std::string, std::vector<std::string>> global_scopes;
  bool has_app_manifest = false;
};

struct AppDescriptor {
  DescriptorSettings settings;
  PackageInfo package;
  Images images;
  EmbeddedAssets assets;
  CommandAccess access;
};

// The order in which the catalogue is filled and in which "core:default" lists the module defaults.
extern const std::vector<std::string> kCatalogueOrder;

// Builds the descriptor from constants of the program and the (empty) embedded-asset table.
Result<AppDescriptor> build_app_descriptor(EmbeddedAssets assets);

}  // namespace vantrel
