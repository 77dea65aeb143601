// The answers the user gave, per origin, kept beside the website data so that the next start knows them
// before the page runs: `Notification.permission` is read synchronously.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/result.hpp"
#include "window/notifications/notification_rules.hpp"

namespace vantrel::window {

class PermissionStore {
 public:
  // A store that lives only in memory (no file).
  PermissionStore() = default;
  // A store kept in the file at `path`. A missing file is an empty store; lines that do not read as
  // "granted <origin>" or "denied <origin>" are skipped, so a damaged file loses only what it lost.
  static PermissionStore open(std::string path);

  NotificationPermission get(std::string_view origin) const;
  // Records the answer for `origin` and writes the file (whole, through a temporary file and a rename,
  // so a crash leaves the old or the new one). The answer stands in memory even when writing fails.
  Result<void> set(const std::string& origin, NotificationPermission permission);
  const std::map<std::string, NotificationPermission, std::less<>>& entries() const { return entries_; }

  // The file's text for `entries`, and the entries a text holds.
  static std::string to_text(const std::map<std::string, NotificationPermission, std::less<>>& entries);
  static std::map<std::string, NotificationPermission, std::less<>> from_text(std::string_view text);

 private:
  std::string path_;
  std::map<std::string, NotificationPermission, std::less<>> entries_;
};

}  // namespace vantrel::window
