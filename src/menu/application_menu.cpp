/*
 * Builds the menu bar as plain data and passes it to the platform layer for installing. One
 * MenuFactory, bound to the application, makes the items and submenus, checks the thread and hands
 * out identifiers; the helper functions assemble single submenus with it. build_application_menu
 * collects these in display order, and install_application_menu returns the platform's result as
 * it is.
 */
#include "menu/application_menu.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/application.hpp"
#include "menu/menu_title.hpp"
#include "platform/menu_bar.hpp"

namespace vantrel::menu {
namespace {

// Makes the menu objects of the bar. Each one is a user-interface object: it is made on the main thread
// only, and each gets an identifier that no other menu object of this process has.
class MenuFactory {
 public:
  explicit MenuFactory(const Application& app) : app_(app) {}

  // Checks the thread, then draws from a static counter that all factories in the process share.
  // The counter is raised before use, so the first identifier is "vantrel.menu.1".
  std::string next_id() const {
    app_.require_main_thread("creating a menu object");
    static std::atomic<std::uint64_t> counter{0};
    return "vantrel.menu." + std::to_string(++counter);
  }

  MenuItem item(std::string stored_title, std::string_view key, ModifierMask modifiers, Action action) const {
    MenuItem made;
    made.id = next_id();
    // Must come before the move below, which leaves stored_title without a dependable value.
    made.title = shown_title(stored_title);
    made.stored_title = std::move(stored_title);
    made.key_equivalent = std::string(key);
    // Drops a mask that was passed with an empty key, so a backend never sees modifiers without a
    // letter.
    made.modifiers = key.empty() ? 0 : modifiers;
    made.action = action;
    made.enabled = true;
    return made;
  }

  MenuItem separator() const {
    MenuItem made;
    // Titles and key stay empty and the action stays None.
    made.kind = ItemKind::Separator;
    made.id = next_id();
    return made;
  }

  Submenu submenu(std::string stored_title, std::vector<MenuItem> items,
                  std::optional<std::string_view> fixed_id = std::nullopt) const {
    // Checked here as well because a submenu with a fixed identifier skips next_id and the check
    // inside it.
    app_.require_main_thread("creating a menu object");
    Submenu made;
    made.id = fixed_id ? std::string(*fixed_id) : next_id();
    made.title = shown_title(stored_title);
    made.stored_title = std::move(stored_title);
    made.enabled = true;
    made.items = std::move(items);
    return made;
  }

 private:
  // Held by reference, so the application must outlive the factory.
  const Application& app_;
};

Submenu application_submenu(const MenuFactory& f, const AppDescriptor& descriptor) {
  // "About", "Hide" and "Quit" name the running application as the system reports it.
  const auto name = platform::running_application_name();
  MenuItem about = f.item(application_item_stored_title("About", name), "", 0, Action::ShowAboutPanel);
  // Overrides the default first-responder target, since the item itself carries the panel values
  // set on the next line.
  about.target = Target::Item;
  about.about = about_panel_info(descriptor);
  MenuItem services = f.item("Services", "", 0, Action::None);
  // The action is None, so this flag is what tells a backend to treat the item differently.
  services.services_menu = true;

  std::vector<MenuItem> items;
  items.push_back(std::move(about));
  items.push_back(f.separator());
  items.push_back(std::move(services));
  items.push_back(f.separator());
  items.push_back(f.item(application_item_stored_title("Hide", name), "h", kModifierCommand, Action::Hide));
  // Shares the letter "h" with Hide; only the Option modifier tells the two apart.
  items.push_back(
      f.item("Hide Others", "h", kModifierCommand | kModifierOption, Action::HideOtherApplications));
  items.push_back(f.separator());
  items.push_back(
      f.item(application_item_stored_title("Quit", name), "q", kModifierCommand, Action::Terminate));
  // The submenu's own title comes from the descriptor, with the package name as fallback, so it
  // can differ from the name shown in "About" and "Quit".
  const std::string title = descriptor.settings.product_name.value_or(descriptor.package.name);
  return f.submenu(title, std::move(items));
}

// Used by both the File and the Window submenu; each call makes a new item with its own
// identifier, as one identifier must not appear twice.
MenuItem close_window_item(const MenuFactory& f) {
  return f.item("C&lose Window", "w", kModifierCommand, Action::PerformClose);
}

Submenu edit_submenu(const MenuFactory& f) {
  std::vector<MenuItem> items;
  items.push_back(f.item("Undo", "z", kModifierCommand, Action::Undo));
  // Undo's letter with Shift added, so the two shortcuts differ by the mask alone.
  items.push_back(f.item("Redo", "z", kModifierCommand | kModifierShift, Action::Redo));
  items.push_back(f.separator());
  items.push_back(f.item("Cu&t", "x", kModifierCommand, Action::Cut));
  items.push_back(f.item("&Copy", "c", kModifierCommand, Action::Copy));
  items.push_back(f.item("&Paste", "v", kModifierCommand, Action::Paste));
  items.push_back(f.item("Select &All", "a", kModifierCommand, Action::SelectAll));
  return f.submenu("Edit", std::move(items));
}

Submenu window_submenu(const MenuFactory& f) {
  std::vector<MenuItem> items;
  items.push_back(f.item("&Minimize", "m", kModifierCommand, Action::PerformMiniaturize));
  items.push_back(f.item("Zoom", "", 0, Action::PerformZoom));
  items.push_back(f.separator());
  items.push_back(close_window_item(f));
  return f.submenu("Window", std::move(items), kWindowMenuId);
}

}  // namespace

// The returned pointer refers into `menu`, so it holds only while that menu lives and its submenus
// vector is unchanged.
const Submenu* find_top_level_submenu(const ApplicationMenu& menu, std::string_view id) {
  for (const auto& submenu : menu.submenus) {
    if (submenu.id == id)
      return &submenu;
  }
  return nullptr;
}

Result<ApplicationMenu> build_application_menu(const Application& app) {
  const MenuFactory f(app);
  ApplicationMenu bar;
  // Drawn before the contents are made, so the bar's number is lower than the generated ones
  // inside it.
  bar.id = f.next_id();
  bar.submenus.push_back(application_submenu(f, app.descriptor()));
  bar.submenus.push_back(f.submenu("File", {close_window_item(f)}));
  bar.submenus.push_back(edit_submenu(f));
  bar.submenus.push_back(f.submenu(
      "View",
      {f.item("Toggle Full Screen", "f", kModifierCommand | kModifierControl, Action::ToggleFullScreen)}));
  bar.submenus.push_back(window_submenu(f));
  bar.submenus.push_back(f.submenu("Help", {}, kHelpMenuId));
  // No step above yields an Error; a call from the wrong thread is dealt with by
  // require_main_thread instead.
  return bar;
}

Result<void> install_application_menu(const ApplicationMenu& menu) {
  return platform::install_menu_bar(menu);
}

}  // namespace vantrel::menu
