/*
 * Decides whether a call may run a command by checking its site against two tables. The page's
 * address is reduced once to scheme and host, and that string serves both lookups. The denied
 * table is asked first, so a match there overrides any allowed entry, and a command without a
 * matching allowed entry is refused.
 */
#include "window/bridge/command_access.hpp"

#include <optional>

#include "url/url.hpp"

namespace vantrel::window {
namespace {

// The port is not part of the result, so pages on different ports of one host compare equal.
std::string page_origin(std::string_view page_url) {
  auto parsed = url::parse(page_url);
  if (!parsed || !parsed->host())
    return {};
  return parsed->scheme() + "://" + std::string(*parsed->host());
}

// An unknown origin is empty and matches only "*", even if an entry's own origin is empty too. "*"
// is a wildcard only as the whole pattern, not inside a longer one.
bool matches(const GrantEntry& entry, const CallSite& site, const std::string& origin) {
  auto label_matches = [](const std::string& pattern, const std::string& label) {
    return pattern == "*" || pattern == label;
  };
  return label_matches(entry.window, site.window_label) && label_matches(entry.webview, site.webview_label) &&
         (entry.origin == "*" || (!origin.empty() && entry.origin == origin));
}

bool any_matches(const std::map<std::string, std::vector<GrantEntry>>& table, std::string_view command,
                 const CallSite& site, const std::string& origin) {
  auto it = table.find(std::string(command));
  if (it == table.end())
    return false;
  for (const auto& entry : it->second) {
    if (matches(entry, site, origin))
      return true;
  }
  return false;
}

}  // namespace

GrantTables grant_tables(const CommandAccess& access) {
  return GrantTables{access.allowed_commands, access.denied_commands};
}

bool command_is_granted(const GrantTables& tables, std::string_view command, const CallSite& site) {
  std::string origin = page_origin(site.page_url);
  if (any_matches(tables.denied, command, site, origin))
    return false;
  return any_matches(tables.allowed, command, site, origin);
}

}  // namespace vantrel::window
