#include "window/notices/refusal_notice.hpp"

#include "url/url.hpp"
#include "window/navigation/navigation_policy.hpp"

namespace vantrel {
namespace {

bool is_web_address(const url::Url& url) {
  return url.scheme() == "http" || url.scheme() == "https";
}

Notice text_only(Refusal refusal, std::string_view message) {
  return Notice{refusal, NoticeContent{std::string(message), {}, {}}, NoticeAction::None, {}};
}

}  // namespace

std::optional<Notice> notice_for(Refusal refusal, std::string_view address_text, std::string_view domain,
                                 std::span<const std::string> sign_in_hosts) {
  auto url = url::parse(address_text);
  switch (refusal) {
    case Refusal::FileResponse:
    case Refusal::Print: {
      std::string_view message = refusal == Refusal::Print ? kPrintNoticeText : kFileNoticeText;
      if (!url || !is_web_address(*url))
        return text_only(refusal, message);
      return Notice{refusal, NoticeContent{std::string(message), {}, std::string(kOpenInBrowserLabel)},
                    NoticeAction::OpenInBrowser, std::string(url->href())};
    }
    case Refusal::NewWindow: {
      if (!url)
        return std::nullopt;
      auto decision = classify_navigation(*url, domain, sign_in_hosts);
      if (decision != NavigationDecision::Allow && decision != NavigationDecision::AllowSignIn)
        return std::nullopt;
      return Notice{refusal,
                    NoticeContent{std::string(kNewWindowNoticeText), {}, std::string(kOpenHereLabel)},
                    NoticeAction::OpenHere, std::string(url->href())};
    }
    case Refusal::LaunchFailed: {
      if (!url)
        return text_only(refusal, kLaunchFailedNoticeText);
      // The host as the parser serialises it: ASCII (international names in their punycode form), so it
      // cannot carry markup or look like another host.
      auto host = url->host();
      return Notice{refusal,
                    NoticeContent{std::string(kLaunchFailedNoticeText), host ? std::string(*host) : "",
                                  std::string(kCopyLinkLabel)},
                    NoticeAction::CopyLink, std::string(url->href())};
    }
  }
  return std::nullopt;
}

NoticePacing::Step NoticePacing::offer(const Notice& notice, bool after_click) {
  if (shown_ && shown_->content == notice.content) {
    // What the user sees stays as it is; its button now acts on the latest refusal (another file).
    shown_ = notice;
    return Step::Restart;
  }
  auto now = clock_();
  // Only a notice on screen holds a new one back: with none shown, nothing would tell the user of this
  // refusal, and there is nothing to flood.
  if (shown_ && !after_click && last_new_ && now - *last_new_ < kNewNoticeInterval)
    return Step::Drop;
  last_new_ = now;
  shown_ = notice;
  return Step::ShowNew;
}

void RefusalNotices::refused(Refusal refusal, std::string_view address) {
  std::string current;
  if (refusal == Refusal::Print && address.empty() && outlet_.current_address) {
    current = outlet_.current_address();
    address = current;
  }
  bool after_click = acting_;
  if (refusal == Refusal::LaunchFailed && opened_by_click_ && *opened_by_click_ == address) {
    after_click = true;
    opened_by_click_.reset();
  }
  auto notice = notice_for(refusal, address, domain_, sign_in_hosts_);
  if (!notice || !outlet_.show)
    return;
  if (pacing_.offer(*notice, after_click) == NoticePacing::Step::Drop)
    return;
  show(*notice, kNoticeDuration);
}

void RefusalNotices::inform(const Notice& notice, std::chrono::milliseconds duration) {
  if (!outlet_.show)
    return;
  // Nothing the page does brought it on, so there is no flood to hold back: it counts as the answer to
  // the user's own step, which the pacing never drops.
  (void)pacing_.offer(notice, true);
  show(notice, duration);
}

void RefusalNotices::show(const Notice& notice, std::chrono::milliseconds duration) {
  std::uint64_t generation = ++generation_;
  std::weak_ptr<RefusalNotices> weak = weak_from_this();
  auto on_button = [weak, notice] {
    if (auto self = weak.lock())
      self->act(notice);
  };
  auto on_closed = [weak, generation] {
    auto self = weak.lock();
    if (self && self->generation_ == generation)
      self->pacing_.closed();
  };
  outlet_.show(notice.content, duration, std::move(on_button), std::move(on_closed));
}

void RefusalNotices::act(const Notice& notice) {
  acting_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{acting_};
  switch (notice.action) {
    case NoticeAction::None:
      break;
    case NoticeAction::OpenInBrowser:
      // A failure shows its own notice through the opener, as for any outside link; it may come at once
      // (the launcher could not start) or when the launcher ends.
      if (outlet_.open_in_browser) {
        opened_by_click_ = notice.address;
        (void)outlet_.open_in_browser(notice.address);
      }
      break;
    case NoticeAction::OpenHere:
      if (outlet_.load_here)
        outlet_.load_here(notice.address);
      break;
    case NoticeAction::CopyLink:
      if (outlet_.copy)
        outlet_.copy(notice.address);
      break;
  }
}

}  // namespace vantrel
