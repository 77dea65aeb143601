/*
 * Turns reports of the screen reader's state into at most one notice per object.
 */
#include "window/notices/screen_reader_notice.hpp"

namespace vantrel {

std::optional<Notice> ScreenReaderNotice::screen_reader(bool on) {
  if (!on || pages_reachable_ || told_)
    return std::nullopt;
  // Set only when a notice is returned, so an earlier "off" report does not use it up.
  told_ = true;
  return Notice{std::nullopt,
                NoticeContent{std::string(kScreenReaderNoticeText), {}, std::string(kOpenInBrowserLabel)},
                NoticeAction::OpenInBrowser, dashboard_address_};
}

}  // namespace vantrel
