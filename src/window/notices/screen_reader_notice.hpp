// ScreenReaderNotice: where the system lets no screen reader reach the page inside the window (its toolkit
// cannot hang the engine's page into the window's accessible tree), a screen reader's user hears the
// window and its menus, and nothing of the dashboard, with no way to tell why. The window tells them once
// a run, in its notice bar (whose text a screen reader can read there), as soon as a screen reader is
// known to be on: what is missing, which systems have it, and the dashboard in the browser meanwhile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "window/notices/refusal_notice.hpp"

namespace vantrel {

inline constexpr std::string_view kScreenReaderNoticeText =
    "Your screen reader can't read the dashboard on this version of Linux. Debian 13, Ubuntu 24.04 and "
    "newer releases can. Until then, you can open the dashboard in your browser.";

class ScreenReaderNotice {
 public:
  // `pages_reachable`: whether screen readers reach the page in a window on this system.
  // `dashboard_address`: what "Open in Browser" hands to the browser.
  ScreenReaderNotice(bool pages_reachable, std::string dashboard_address)
      : pages_reachable_(pages_reachable), dashboard_address_(std::move(dashboard_address)) {}

  // Whether there is anything to tell on this system, and so any reason to watch the screen reader.
  bool needed() const { return !pages_reachable_; }

  // The desktop's screen reader was found on or off (when first known, and on each change): the notice,
  // the first time it is on where pages are out of its reach; nothing otherwise.
  std::optional<Notice> screen_reader(bool on);

 private:
  bool pages_reachable_;
  std::string dashboard_address_;
  bool told_ = false;
};

}  // namespace vantrel
