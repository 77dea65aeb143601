// How a menu title is shown. Stored titles may carry "&" mnemonic marks, which no menu bar of ours shows;
// the application submenu's About, Hide and Quit items name the running application.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::menu {

// The stored title without its mnemonic marks: every single "&" is dropped and "&&" stands for one "&".
std::string shown_title(std::string_view stored);

// The stored title of the About, Hide and Quit items: "<verb> <name>" trimmed of white space at both ends
// (only the joined text is trimmed). An absent name counts as empty, so the title is then the verb alone.
// Its mnemonic marks go when it is shown, like any stored title's.
std::string application_item_stored_title(std::string_view verb,
                                          const std::optional<std::string>& application_name);

// White space at both ends removed (the Unicode White_Space characters, read as UTF-8).
std::string_view trim_white_space(std::string_view text);

}  // namespace vantrel::menu
