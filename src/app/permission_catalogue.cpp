#include "app/permission_catalogue.hpp"

#include <initializer_list>
#include <utility>

namespace vantrel {
namespace {

struct ModuleTable {
  const char* manifest;
  std::initializer_list<const char*> commands;
  // Commands whose "allow-" permission is in the module's default set: the read-only ones.
  std::initializer_list<const char*> defaults;
};

// Command names of the shell's built-in modules. The page bridge sends "start_dragging" and
// "toggle_maximize" (drag regions) and "print" (window.print) among them.
const ModuleTable kModules[] = {
    {"core:app",
     {"app_name", "app_version", "app_identifier", "shell_version", "show_app", "hide_app",
      "default_window_icon", "set_app_theme", "list_data_stores", "remove_data_store", "set_dock_visible",
      "bundle_kind", "set_badge_count", "set_badge_label", "request_attention"},
     {"app_name", "app_version", "app_identifier", "shell_version", "default_window_icon", "bundle_kind"}},
    {"core:event", {"listen", "unlisten", "emit", "emit_to"}, {"listen", "unlisten", "emit", "emit_to"}},
    {"core:image",
     {"image_new", "image_from_bytes", "image_from_path", "image_rgba", "image_size"},
     {"image_new", "image_from_bytes", "image_rgba", "image_size"}},
    {"core:menu",
     {"menu_new",
      "menu_append",
      "menu_prepend",
      "menu_insert",
      "menu_remove",
      "menu_remove_at",
      "menu_items",
      "menu_get",
      "menu_popup",
      "menu_create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "item_text",
      "item_set_text",
      "item_is_enabled",
      "item_set_enabled",
      "item_set_accelerator",
      "set_as_windows_menu",
      "set_as_help_menu",
      "item_is_checked",
      "item_set_checked",
      "item_set_icon"},
     {"menu_items", "menu_get", "item_text", "item_is_enabled", "item_is_checked"}},
    {"core:path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"core:resources", {"close_resource"}, {"close_resource"}},
    {"core:tray",
     {"tray_new", "tray_get_by_id", "tray_remove_by_id", "tray_set_icon", "tray_set_menu", "tray_set_tooltip",
      "tray_set_title", "tray_set_visible", "tray_set_temp_dir", "tray_set_icon_template",
      "tray_set_menu_on_left_click", "tray_rect"},
     {"tray_get_by_id", "tray_rect"}},
    {"core:webview",
     {"create_webview", "create_webview_window", "list_webviews", "webview_position", "webview_size",
      "webview_close", "set_webview_size", "set_webview_position", "set_webview_focus", "set_webview_zoom",
      "webview_hide", "webview_show", "set_webview_background", "clear_browsing_data", "reparent_webview",
      "print", "toggle_inspector", "set_webview_auto_resize"},
     {"list_webviews", "webview_position", "webview_size"}},
    {"core:window",
     {"create_window",
      "list_windows",
      "scale_factor",
      "inner_position",
      "outer_position",
      "inner_size",
      "outer_size",
      "is_fullscreen",
      "is_minimized",
      "is_maximized",
      "is_focused",
      "is_decorated",
      "is_resizable",
      "is_maximizable",
      "is_minimizable",
      "is_closable",
      "is_visible",
      "is_enabled",
      "is_always_on_top",
      "title",
      "current_monitor",
      "primary_monitor",
      "monitor_from_point",
      "available_monitors",
      "cursor_position",
      "theme",
      "center",
      "request_user_attention",
      "set_enabled",
      "set_resizable",
      "set_maximizable",
      "set_minimizable",
      "set_closable",
      "set_title",
      "maximize",
      "unmaximize",
      "minimize",
      "unminimize",
      "show",
      "hide",
      "close",
      "destroy",
      "set_decorations",
      "set_shadow",
      "set_effects",
      "set_always_on_top",
      "set_always_on_bottom",
      "set_content_protected",
      "set_size",
      "set_min_size",
      "set_max_size",
      "set_size_constraints",
      "set_position",
      "set_fullscreen",
      "set_simple_fullscreen",
      "set_focus",
      "set_icon",
      "set_skip_taskbar",
      "set_cursor_grab",
      "set_cursor_visible",
      "set_cursor_icon",
      "set_cursor_position",
      "set_ignore_cursor_events",
      "start_dragging",
      "start_resize_dragging",
      "set_progress_bar",
      "set_badge_count",
      "set_badge_label",
      "set_overlay_icon",
      "set_icon_template",
      "set_visible_on_all_workspaces",
      "set_title_bar_style",
      "set_theme",
      "set_background_color",
      "toggle_maximize",
      "set_focusable",
      "set_traffic_light_position",
      "activate"},
     {"list_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
      "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
      "is_visible", "title", "current_monitor", "primary_monitor", "theme"}},
};

Manifest make_manifest(const ModuleTable& table) {
  Manifest m;
  PermissionSet defaults{"default", {}};
  for (const char* command : table.commands) {
    m.commands.emplace_back(command);
    std::string suffix = command_to_permission_suffix(command);
    Permission allow{"allow-" + suffix, {command}, {}};
    Permission deny{"deny-" + suffix, {}, {command}};
    m.permissions.emplace(allow.identifier, std::move(allow));
    m.permissions.emplace(deny.identifier, std::move(deny));
  }
  for (const char* command : table.defaults)
    defaults.permissions.push_back("allow-" + command_to_permission_suffix(command));
  m.default_set = std::move(defaults);
  return m;
}

}  // namespace

const std::vector<std::string> kCatalogueOrder = {
    "core",      "core:app",       "core:event", "core:image",   "core:menu",
    "core:path", "core:resources", "core:tray",  "core:webview", "core:window"};

std::string command_to_permission_suffix(std::string_view command) {
  std::string out(command);
  for (char& c : out) {
    if (c == '_')
      c = '-';
  }
  return out;
}

std::map<std::string, Manifest> build_permission_catalogue() {
  std::map<std::string, Manifest> catalogue;
  // "core" has no commands of its own; its default set gathers the modules' defaults.
  Manifest core;
  core.default_set = PermissionSet{"default",
                                   {"core:path:default", "core:event:default", "core:window:default",
                                    "core:webview:default", "core:app:default", "core:image:default",
                                    "core:resources:default", "core:menu:default", "core:tray:default"}};
  catalogue.emplace("core", std::move(core));
  for (const ModuleTable& table : kModules)
    catalogue.emplace(table.manifest, make_manifest(table));
  return catalogue;
}

}  // namespace vantrel
