// The menu bar on AppKit: the core's menu model rendered as NSMenu objects.
// Every menu has automatic enabling off and every item is enabled as the model
// says, so AppKit never greys an item out by asking the responder chain.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "menu/application_menu.hpp"
#include "platform/about_panel.hpp"
#include "platform/menu_bar.hpp"

// The undo and redo actions have no public declaration; the key window answers
// them through its undo manager. Declared here so that every selector of the
// bar is a checked one.
@protocol VantrelUndoActions
- (void)undo:(nullable id)sender;
- (void)redo:(nullable id)sender;
@end

// The About item: its own target, carrying what its panel shows.
@interface VantrelAboutMenuItem : NSMenuItem
- (void)setAboutPanelInfo:(std::optional<vantrel::menu::AboutPanelInfo>)info;
- (void)showAboutPanel:(nullable id)sender;
@end

@implementation VantrelAboutMenuItem {
  std::optional<vantrel::menu::AboutPanelInfo> _info;
}

- (void)setAboutPanelInfo:(std::optional<vantrel::menu::AboutPanelInfo>)info {
  _info = std::move(info);
}

- (void)showAboutPanel:(nullable id)sender {
  (void)sender;
  if (!_info) {
    [NSApp orderFrontStandardAboutPanel:self];
    return;
  }
  vantrel::platform::show_about_panel(*_info);
}

@end

namespace vantrel::platform {
namespace cocoa {
namespace {

using menu::Action;

// The standard actions as checked selectors (no selector is made from a
// string).
SEL _Nullable selector_for(Action action) {
  switch (action) {
    case Action::None:
      return nil;
    case Action::ShowAboutPanel:
      return @selector(showAboutPanel:);
    case Action::Hide:
      return @selector(hide:);
    case Action::HideOtherApplications:
      return @selector(hideOtherApplications:);
    case Action::Terminate:
      return @selector(terminate:);
    case Action::PerformClose:
      return @selector(performClose:);
    case Action::Undo:
      return @selector(undo:);
    case Action::Redo:
      return @selector(redo:);
    case Action::Cut:
      return @selector(cut:);
    case Action::Copy:
      return @selector(copy:);
    case Action::Paste:
      return @selector(paste:);
    case Action::SelectAll:
      return @selector(selectAll:);
    case Action::ToggleFullScreen:
      return @selector(toggleFullScreen:);
    case Action::PerformMiniaturize:
      return @selector(performMiniaturize:);
    case Action::PerformZoom:
      return @selector(performZoom:);
  }
  return nil;
}

NSMenu* new_menu(NSString* title) {
  NSMenu* menu = [NSMenu new];
  [menu setAutoenablesItems:NO];
  [menu setTitle:title];
  return menu;
}

NSMenuItem* make_item(const menu::MenuItem& item) {
  if (item.is_separator())
    return [NSMenuItem separatorItem];
  NSString* title = to_ns_string(item.title);
  SEL action = selector_for(item.action);
  NSString* key = to_ns_string(item.key_equivalent);
  NSMenuItem* made = item.target == menu::Target::Item
                         ? [[VantrelAboutMenuItem alloc] initWithTitle:title action:action keyEquivalent:key]
                         : [[NSMenuItem alloc] initWithTitle:title action:action keyEquivalent:key];
  [made setKeyEquivalentModifierMask:static_cast<NSEventModifierFlags>(item.modifiers)];
  if (item.target == menu::Target::Item) {
    auto* about = static_cast<VantrelAboutMenuItem*>(made);
    [about setTarget:about];
    [about setAboutPanelInfo:item.about];
  }
  [made setEnabled:item.enabled ? YES : NO];
  [made setIdentifier:to_ns_string(item.id)];
  if (item.services_menu) {
    // AppKit fills the registered Services menu itself.
    NSMenu* services = new_menu(title);
    [made setSubmenu:services];
    [NSApp setServicesMenu:services];
  }
  return made;
}

NSMenuItem* make_submenu(const menu::Submenu& submenu) {
  NSString* title = to_ns_string(submenu.title);
  NSMenuItem* holder = [[NSMenuItem alloc] initWithTitle:title action:nil keyEquivalent:@""];
  [holder setEnabled:submenu.enabled ? YES : NO];
  [holder setIdentifier:to_ns_string(submenu.id)];
  NSMenu* menu = new_menu(title);
  for (const auto& item : submenu.items)
    [menu addItem:make_item(item)];
  [holder setSubmenu:menu];
  return holder;
}

// The submenu of the first top-level entry with `id`, as it stands in the
// installed bar, or nil.
NSMenu* _Nullable top_level_submenu(NSMenu* bar, std::string_view id) {
  NSString* wanted = to_ns_string(id);
  for (NSMenuItem* item in [bar itemArray]) {
    NSString* item_id = [item identifier];
    if (item_id && [item_id isEqualToString:wanted])
      return [item submenu];
  }
  return nil;
}

}  // namespace
}  // namespace cocoa

std::optional<std::string> running_application_name() {
  NSString* name = [[NSRunningApplication currentApplication] localizedName];
  if (!name)
    return std::nullopt;
  return cocoa::to_std_string(name);
}

Result<void> install_menu_bar(const menu::ApplicationMenu& model) {
  cocoa::require_main_thread("install_menu_bar");
  @try {
    NSMenu* bar = cocoa::new_menu(@"");
    for (const auto& submenu : model.submenus)
      [bar addItem:cocoa::make_submenu(submenu)];
    [NSApp setMainMenu:bar];
    if (NSMenu* windows = cocoa::top_level_submenu(bar, menu::kWindowMenuId))
      [NSApp setWindowsMenu:windows];
    if (NSMenu* help = cocoa::top_level_submenu(bar, menu::kHelpMenuId))
      [NSApp setHelpMenu:help];
  } @catch (NSException* exception) {
    return make_error("Menu", "failed to install the menu bar: " + cocoa::to_std_string([exception reason]));
  }
  return {};
}

}  // namespace vantrel::platform
