// The items of the menu bar, as data. Each backend renders them: AppKit sends `appkit_selector(action)` along
// the responder chain; GTK maps each action to an application action of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/about_panel_info.hpp"

namespace vantrel::menu {

// Modifier flags, with the bit values of AppKit's NSEventModifierFlag* so the Cocoa renderer passes the
// mask through unchanged. Other backends translate each flag.
using ModifierMask = std::uint64_t;
inline constexpr ModifierMask kModifierShift = ModifierMask{1} << 17;
inline constexpr ModifierMask kModifierControl = ModifierMask{1} << 18;
inline constexpr ModifierMask kModifierOption = ModifierMask{1} << 19;
inline constexpr ModifierMask kModifierCommand = ModifierMask{1} << 20;

// What choosing an item does. Every action but ShowAboutPanel is a standard one that the first responder
// able to perform it receives; ShowAboutPanel is the About item's own action (`show_about_panel`).
enum class Action {
  None,
  ShowAboutPanel,
  Hide,
  HideOtherApplications,
  Terminate,
  PerformClose,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullScreen,
  PerformMiniaturize,
  PerformZoom,
};

// The AppKit selector name of an action, e.g. "performClose:". Empty for Action::None. For ShowAboutPanel it
// is the name of the About item's own action method, "showAboutPanel:", sent to the item itself.
std::string_view appkit_selector(Action action);

// Who receives the action: the first responder that handles it, or (the About item alone) the item itself.
enum class Target { FirstResponder, Item };

enum class ItemKind { Standard, Separator };

struct MenuItem {
  ItemKind kind = ItemKind::Standard;
  std::string id;  // unique within the process
  // The title as made, possibly with "&" marks; `title` is what a menu shows (shown_title(stored_title)).
  std::string stored_title;
  std::string title;
  std::string key_equivalent;  // one lower-case letter, or empty
  ModifierMask modifiers = 0;  // 0 when key_equivalent is empty
  Action action = Action::None;
  Target target = Target::FirstResponder;
  bool enabled = true;
  // The Services item: its submenu is an empty menu that the system fills and that is registered as the
  // application's Services menu.
  bool services_menu = false;
  // Carried by the About item only.
  std::optional<AboutPanelInfo> about;

  bool is_separator() const { return kind == ItemKind::Separator; }
};

struct Submenu {
  std::string id;
  std::string stored_title;
  std::string title;  // shown; also the title of the submenu's own menu
  bool enabled = true;
  std::vector<MenuItem> items;
};

}  // namespace vantrel::menu
