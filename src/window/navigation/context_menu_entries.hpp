// Which entries of the web view's context menu the window leaves out: those that lead nowhere in this
// window, because they open a second window, save a file, or open the web inspector. The backend names
// each entry by the engine's identifier for it; the decision is here.
#pragma once

#include <string_view>

namespace vantrel {

// True for the identifier of an entry that opens a window, downloads, or inspects the page. Entries
// without an identifier, and every other entry (Open Link, which the navigation rule decides, copying,
// editing, spelling), stay.
bool leaves_context_menu(std::string_view identifier);

}  // namespace vantrel
