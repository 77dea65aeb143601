// The menu bar on GTK: the core's ApplicationMenu rendered as a GMenu whose items name application actions
// ("app.<name>") with accelerators. GTK 4 lets application accelerators win over the focused web view, so the
// shortcuts work while the page has the focus.
//
// Key equivalents are translated one flag at a time: Command is Control (the Linux primary modifier),
// Shift is Shift, Option is Alt, and Control becomes Super, since Control is already taken by Command.
// Toggle Full Screen also answers to F11, the key Linux desktops use for it.
//
// Hide Others and Services have nothing to act on under Linux (no other applications to hide, no services
// menu to fill): they are shown disabled, without a shortcut, so the bar keeps the same shape everywhere.
#include <errno.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/about_panel.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/menu_bar.hpp"

namespace vantrel::platform {
namespace gtk {
namespace {

using menu::Action;

// The About panel's values, kept from the installed bar for the About action.
std::optional<menu::AboutPanelInfo> g_about_info;

// Actions with no meaning on Linux, shown but never enabled.
bool available_on_linux(const menu::MenuItem& item) {
  return !item.services_menu && item.action != Action::HideOtherApplications && item.action != Action::None;
}

const char* action_name(const menu::MenuItem& item) {
  if (item.services_menu)
    return "services";
  switch (item.action) {
    case Action::None:
      return nullptr;
    case Action::ShowAboutPanel:
      return "about";
    case Action::Hide:
      return "hide";
    case Action::HideOtherApplications:
      return "hide-others";
    case Action::Terminate:
      return "quit";
    case Action::PerformClose:
      return "close-window";
    case Action::Undo:
      return "undo";
    case Action::Redo:
      return "redo";
    case Action::Cut:
      return "cut";
    case Action::Copy:
      return "copy";
    case Action::Paste:
      return "paste";
    case Action::SelectAll:
      return "select-all";
    case Action::ToggleFullScreen:
      return "toggle-fullscreen";
    case Action::PerformMiniaturize:
      return "minimize";
    case Action::PerformZoom:
      return "zoom";
  }
  return nullptr;
}

std::string accelerator(const menu::MenuItem& item) {
  if (item.key_equivalent.empty())
    return {};
  std::string accel;
  if (item.modifiers & menu::kModifierCommand)
    accel += "<Control>";
  if (item.modifiers & menu::kModifierShift)
    accel += "<Shift>";
  if (item.modifiers & menu::kModifierOption)
    accel += "<Alt>";
  if (item.modifiers & menu::kModifierControl)
    accel += "<Super>";
  return accel + item.key_equivalent;
}

// The window the user works in, and the web view that fills it (inside the overlay that carries the
// window's notice).
GtkWindow* active_window() {
  return gtk_application_get_active_window(application());
}

WebKitWebView* active_web_view() {
  GtkWindow* window = active_window();
  GtkWidget* child = window ? gtk_window_get_child(window) : nullptr;
  if (child && GTK_IS_OVERLAY(child))
    child = gtk_overlay_get_child(GTK_OVERLAY(child));
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

void run_editing_command(const char* command) {
  if (WebKitWebView* view = active_web_view())
    webkit_web_view_execute_editing_command(view, command);
}

void on_activate(GSimpleAction*, GVariant*, gpointer data) {
  require_main_thread("a menu action");
  GtkWindow* window = active_window();
  switch (static_cast<Action>(GPOINTER_TO_INT(data))) {
    case Action::ShowAboutPanel:
      if (g_about_info)
        show_about_panel(*g_about_info);
      break;
    case Action::Terminate:
      terminate_application();
    // Closing goes through the window's close request, which the core answers.
    case Action::PerformClose:
      if (window)
        gtk_window_close(window);
      break;
    case Action::Hide:
    case Action::PerformMiniaturize:
      if (window)
        gtk_window_minimize(window);
      break;
    case Action::PerformZoom:
      if (window && gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else if (window) {
        gtk_window_maximize(window);
      }
      break;
    case Action::ToggleFullScreen:
      if (window && gtk_window_is_fullscreen(window)) {
        gtk_window_unfullscreen(window);
      } else if (window) {
        gtk_window_fullscreen(window);
      }
      break;
    case Action::Undo:
      run_editing_command(WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case Action::Redo:
      run_editing_command(WEBKIT_EDITING_COMMAND_REDO);
      break;
    case Action::Cut:
      run_editing_command(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case Action::Copy:
      run_editing_command(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case Action::Paste:
      run_editing_command(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case Action::SelectAll:
      run_editing_command(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case Action::None:
    case Action::HideOtherApplications:
      break;
  }
}

struct Accelerators {
  std::string action;  // "app.<name>"
  std::vector<std::string> keys;
};

// Adds the item's action to the application once (Close Window stands in two submenus) and notes its keys.
void add_action(const menu::MenuItem& item, const char* name, std::vector<Accelerators>& accels) {
  GActionMap* map = G_ACTION_MAP(application());
  if (g_action_map_lookup_action(map, name))
    return;
  GObjectPtr<GSimpleAction> action(g_simple_action_new(name, nullptr));
  const bool enabled = item.enabled && available_on_linux(item);
  g_simple_action_set_enabled(action.get(), enabled);
  g_signal_connect(action.get(), "activate", G_CALLBACK(on_activate),
                   GINT_TO_POINTER(static_cast<int>(item.action)));
  g_action_map_add_action(map, G_ACTION(action.get()));

  Accelerators entry{std::string("app.") + name, {}};
  if (enabled && !item.key_equivalent.empty())
    entry.keys.push_back(accelerator(item));
  if (enabled && item.action == Action::ToggleFullScreen)
    entry.keys.emplace_back("F11");
  if (!entry.keys.empty())
    accels.push_back(std::move(entry));
}

GMenu* render_submenu(const menu::Submenu& submenu, std::vector<Accelerators>& accels) {
  GMenu* rendered = g_menu_new();
  // GMenu has no separator item: a separator starts a new section.
  GObjectPtr<GMenu> section(g_menu_new());
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0) {
      g_menu_append_section(rendered, nullptr, G_MENU_MODEL(section.get()));
    }
    section.reset(g_menu_new());
  };
  for (const auto& item : submenu.items) {
    if (item.is_separator()) {
      close_section();
      continue;
    }
    if (item.about)
      g_about_info = *item.about;
    const char* name = action_name(item);
    if (name)
      add_action(item, name, accels);
    std::string detailed = name ? std::string("app.") + name : std::string();
    g_menu_append(section.get(), item.title.c_str(), name ? detailed.c_str() : nullptr);
  }
  close_section();
  return rendered;
}

struct InstalledBar {
  GObjectPtr<GMenu> model;
  std::vector<Accelerators> accels;
};
InstalledBar* g_bar = nullptr;

// The bar and the accelerators need an application that has started up.
void apply_bar(GtkApplication* app) {
  gtk_application_set_menubar(app, G_MENU_MODEL(g_bar->model.get()));
  for (const auto& entry : g_bar->accels) {
    std::vector<const char*> keys;
    for (const auto& key : entry.keys)
      keys.push_back(key.c_str());
    keys.push_back(nullptr);
    gtk_application_set_accels_for_action(app, entry.action.c_str(), keys.data());
  }
}

void on_startup(GApplication* app, gpointer) {
  apply_bar(GTK_APPLICATION(app));
}

}  // namespace

void name_menu_bar(GtkWindow* window) {
  // GtkApplicationWindow makes the bar from the application's menu as a child of its own, and gives it
  // no name: a screen reader would call it by its class.
  const char* name = g_get_application_name();
  if (!name)
    return;
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window)); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER_MENU_BAR(child)) {
      gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
    }
  }
}

}  // namespace gtk

std::optional<std::string> running_application_name() {
  // GLib's application name falls back to the program name when the program set none.
  if (const char* name = g_get_application_name())
    return std::string(name);
  if (program_invocation_short_name && *program_invocation_short_name)
    return std::string(program_invocation_short_name);
  return std::nullopt;
}

Result<void> install_menu_bar(const menu::ApplicationMenu& bar) {
  gtk::require_main_thread("install_menu_bar");
  GtkApplication* app = gtk::application();
  if (!app)
    return make_error("Menu", "there is no GTK application to install the menu bar in");
  if (gtk::g_bar)
    return make_error("Menu", "the menu bar is installed already");

  auto* installed = new gtk::InstalledBar{gtk::GObjectPtr<GMenu>(g_menu_new()), {}};
  for (const auto& submenu : bar.submenus) {
    gtk::GObjectPtr<GMenu> rendered(gtk::render_submenu(submenu, installed->accels));
    g_menu_append_submenu(installed->model.get(), submenu.title.c_str(), G_MENU_MODEL(rendered.get()));
  }
  // GTK has no Windows or Help menu to register: the Window and Help submenus are plain submenus here.
  gtk::g_bar = installed;  // kept for the life of the process, as the bar is
  if (g_application_get_is_registered(G_APPLICATION(app))) {
    gtk::apply_bar(app);
  } else {
    g_signal_connect(app, "startup", G_CALLBACK(gtk::on_startup), nullptr);
  }
  return {};
}

}  // namespace vantrel::platform
