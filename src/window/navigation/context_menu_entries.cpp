#include "window/navigation/context_menu_entries.hpp"

#include <algorithm>
#include <array>

namespace vantrel {

// WebKit's own identifier strings for its context-menu entries on macOS, as its menu items carry them.
// No public SDK header declares them as constants, so they are spelled out here; should WebKit rename
// one, its entry would come back into the menu, which is why the unit test holds every identifier WebKit
// gives an entry that opens a window or downloads.
constexpr std::array<std::string_view, 8> kLeavingEntries = {
    "WKMenuItemIdentifierOpenLinkInNewWindow",  "WKMenuItemIdentifierOpenImageInNewWindow",
    "WKMenuItemIdentifierOpenFrameInNewWindow", "WKMenuItemIdentifierOpenMediaInNewWindow",
    "WKMenuItemIdentifierDownloadLinkedFile",   "WKMenuItemIdentifierDownloadImage",
    "WKMenuItemIdentifierDownloadMedia",        "WKMenuItemIdentifierInspectElement",
};

bool leaves_context_menu(std::string_view identifier) {
  return std::find(kLeavingEntries.begin(), kLeavingEntries.end(), identifier) != kLeavingEntries.end();
}

}  // namespace vantrel
