/*
 * Maps each menu action to its AppKit selector name, as views of string literals that stay valid
 * throughout.
 */
#include "menu/menu_item.hpp"

namespace vantrel::menu {

std::string_view appkit_selector(Action action) {
  // There is no default label, so a compiler that warns about missing enumerators can flag an
  // Action left out here.
  switch (action) {
    case Action::None:
      return "";
    case Action::ShowAboutPanel:
      return "showAboutPanel:";
    case Action::Hide:
      return "hide:";
    case Action::HideOtherApplications:
      return "hideOtherApplications:";
    case Action::Terminate:
      return "terminate:";
    case Action::PerformClose:
      return "performClose:";
    case Action::Undo:
      return "undo:";
    case Action::Redo:
      return "redo:";
    case Action::Cut:
      return "cut:";
    case Action::Copy:
      return "copy:";
    case Action::Paste:
      return "paste:";
    case Action::SelectAll:
      return "selectAll:";
    case Action::ToggleFullScreen:
      return "toggleFullScreen:";
    case Action::PerformMiniaturize:
      return "performMiniaturize:";
    case Action::PerformZoom:
      return "performZoom:";
  }
  // Reached only by a value outside the enumerators, which then reads like Action::None.
  return "";
}

}  // namespace vantrel::menu
