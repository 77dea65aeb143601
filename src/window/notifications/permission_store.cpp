#include "window/notifications/permission_store.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vantrel::window {

std::string PermissionStore::to_text(
    const std::map<std::string, NotificationPermission, std::less<>>& entries) {
  std::string out;
  for (const auto& [origin, permission] : entries) {
    if (permission == NotificationPermission::kDefault)
      continue;
    out.append(permission_name(permission));
    out.push_back(' ');
    out.append(origin);
    out.push_back('\n');
  }
  return out;
}

std::map<std::string, NotificationPermission, std::less<>> PermissionStore::from_text(std::string_view text) {
  std::map<std::string, NotificationPermission, std::less<>> entries;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    auto space = line.find(' ');
    if (space == std::string_view::npos)
      continue;
    auto permission = permission_from_name(line.substr(0, space));
    std::string_view origin = line.substr(space + 1);
    if (!permission || *permission == NotificationPermission::kDefault || origin.empty() ||
        origin.find_first_of(" \r\t") != std::string_view::npos)
      continue;
    entries[std::string(origin)] = *permission;
  }
  return entries;
}

PermissionStore PermissionStore::open(std::string path) {
  PermissionStore store;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    store.entries_ = from_text(text.str());
  }
  store.path_ = std::move(path);
  return store;
}

NotificationPermission PermissionStore::get(std::string_view origin) const {
  auto found = entries_.find(origin);
  return found == entries_.end() ? NotificationPermission::kDefault : found->second;
}

Result<void> PermissionStore::set(const std::string& origin, NotificationPermission permission) {
  entries_[origin] = permission;
  if (path_.empty())
    return {};
  std::string temporary = path_ + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << to_text(entries_);
    out.flush();
    if (!out)
      return make_error("Io", "cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path_.c_str()) != 0)
    return make_error("Io", "cannot replace " + path_);
  return {};
}

}  // namespace vantrel::window
