// The sign-in sheet's text, the same on every system: which address asks (written by Vantrel from the
// parsed challenge, never by the server), the server's realm quoted as the site's own words, the fields,
// and a note after a refused answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "window/sign_in/credential_policy.hpp"

namespace vantrel {

struct SignInSheetText {
  std::string title;
  std::string heading;     // names the address that asks
  std::string realm_line;  // the server's words, quoted; empty when it sent none
  std::string retry_note;  // empty on the first attempt
  std::string user_label;
  std::string password_label;
  std::string remember_label;
  std::string submit_label;
  std::string cancel_label;
};

// "scheme://host" with ":port" when the port is not the scheme's default.
std::string challenge_address(std::string_view scheme, std::string_view host, std::uint16_t port);

// The realm as the sheet quotes it: control characters and invalid UTF-8 dropped, cut to 80 characters
// with an ellipsis, so that a server cannot lay out the sheet with its own line breaks or bury the
// address under a long text.
std::string realm_for_display(std::string_view realm);

// The sheet for `challenge` (`for_proxy` chooses the proxy's wording; `failed_attempts` the retry note).
SignInSheetText sign_in_sheet_text(const Challenge& challenge, std::uint16_t port, std::string_view realm);

}  // namespace vantrel
