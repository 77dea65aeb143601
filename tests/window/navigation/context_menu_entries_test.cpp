#include "window/navigation/context_menu_entries.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace vantrel {
namespace {

// The identifiers WebKit gives the entries of its context menu on macOS.
constexpr std::string_view kWebKitEntries[] = {
    "WKMenuItemIdentifierCopy",
    "WKMenuItemIdentifierCopyImage",
    "WKMenuItemIdentifierCopyLink",
    "WKMenuItemIdentifierCopyMediaLink",
    "WKMenuItemIdentifierDownloadImage",
    "WKMenuItemIdentifierDownloadLinkedFile",
    "WKMenuItemIdentifierDownloadMedia",
    "WKMenuItemIdentifierGoBack",
    "WKMenuItemIdentifierGoForward",
    "WKMenuItemIdentifierInspectElement",
    "WKMenuItemIdentifierLookUp",
    "WKMenuItemIdentifierOpenFrameInNewWindow",
    "WKMenuItemIdentifierOpenImageInNewWindow",
    "WKMenuItemIdentifierOpenLink",
    "WKMenuItemIdentifierOpenLinkInNewWindow",
    "WKMenuItemIdentifierOpenMediaInNewWindow",
    "WKMenuItemIdentifierPaste",
    "WKMenuItemIdentifierReload",
    "WKMenuItemIdentifierRevealImage",
    "WKMenuItemIdentifierSearchWeb",
    "WKMenuItemIdentifierShareMenu",
    "WKMenuItemIdentifierShowHideMediaControls",
    "WKMenuItemIdentifierSpeechMenu",
    "WKMenuItemIdentifierToggleEnhancedFullScreen",
    "WKMenuItemIdentifierToggleFullScreen",
};

bool opens_a_window_or_downloads(std::string_view identifier) {
  return identifier.find("NewWindow") != std::string_view::npos ||
         identifier.find("Download") != std::string_view::npos;
}

// Whatever the list of removed entries becomes, no entry of WebKit's that opens a second window or saves
// a file may stay in the menu.
TEST(ContextMenuEntries, NoEntryThatOpensAWindowOrDownloadsStays) {
  int leaving = 0;
  for (std::string_view identifier : kWebKitEntries) {
    if (opens_a_window_or_downloads(identifier)) {
      ++leaving;
      EXPECT_TRUE(leaves_context_menu(identifier)) << identifier << " would stay in the menu";
    }
  }
  EXPECT_EQ(leaving, 7) << "the catalogue lost an entry that opens a window or downloads";
}

TEST(ContextMenuEntries, EveryOtherEntryStays) {
  struct Case {
    std::string_view identifier;
    bool leaves;
  };
  const Case cases[] = {
      {"WKMenuItemIdentifierInspectElement", true},
      {"WKMenuItemIdentifierOpenLink", false},  // the navigation rule decides where it goes
      {"WKMenuItemIdentifierCopyLink", false},
      {"WKMenuItemIdentifierCopy", false},
      {"WKMenuItemIdentifierPaste", false},
      {"WKMenuItemIdentifierLookUp", false},
      {"", false},                                         // an entry without an identifier
      {"wkmenuitemidentifierdownloadimage", false},        // identifiers are compared exactly
      {"WKMenuItemIdentifierDownloadImage ", false},       // ... byte for byte
      {"NSMenuItemIdentifierOpenLinkInNewWindow", false},  // not WebKit's
  };
  for (const Case& c : cases)
    EXPECT_EQ(leaves_context_menu(c.identifier), c.leaves) << '"' << c.identifier << '"';
  for (std::string_view identifier : kWebKitEntries) {
    if (!opens_a_window_or_downloads(identifier) && identifier != "WKMenuItemIdentifierInspectElement") {
      EXPECT_FALSE(leaves_context_menu(identifier)) << identifier;
    }
  }
}

}  // namespace
}  // namespace vantrel
