// Whether a page may run a command: decided by the descriptor's grant tables, never by the command's name.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/descriptor.hpp"

namespace vantrel::window {

// Where a call comes from.
struct CallSite {
  std::string window_label;
  std::string webview_label;
  std::string page_url;  // the address or origin of the document that sent the call; empty when unknown
};

// The grant tables of the descriptor, copied so the bridge does not depend on the descriptor's lifetime.
struct GrantTables {
  std::map<std::string, std::vector<GrantEntry>> allowed;
  std::map<std::string, std::vector<GrantEntry>> denied;
};

GrantTables grant_tables(const CommandAccess& access);

// A command is granted when an entry for it in the allowed table matches the call site and no entry in
// the denied table does. An entry matches when its window and web view labels equal the site's (or are
// "*") and its origin is "*" or the page's scheme, "://" and host.
bool command_is_granted(const GrantTables& tables, std::string_view command, const CallSite& site);

}  // namespace vantrel::window
