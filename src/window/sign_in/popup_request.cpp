/*
 * Decides what becomes of a request for a new window and steers the one pop-up that may result.
 * on_new_view classifies the request and records what later calls need; on_features_known may
 * still turn the pop-up into a tab's answer, and on_popup_navigation judges where the pop-up goes.
 * open_ stays true until on_closed or that reversal, so a backend that fails to report the closing
 * leaves later pop-up requests without a window.
 */
#include "window/sign_in/popup_request.hpp"

#include <algorithm>

#include "window/navigation/navigation_policy.hpp"

namespace vantrel {
namespace {

constexpr std::string_view kBlank = "about:blank";

bool is_blank(const url::Url& url) {
  return url.href() == kBlank;
}

bool loads_in_window(const url::Url& url, std::string_view domain, std::span<const std::string> hosts) {
  auto decision = classify_navigation(url, domain, hosts);
  return decision == NavigationDecision::Allow || decision == NavigationDecision::AllowSignIn;
}

// A pop-up opens with about:blank (filled in by its script) or with a page the window would show, over
// https only: the password is typed into it, and there is no address bar to show a downgrade.
bool may_open_popup_with(const url::Url& url, std::string_view domain, std::span<const std::string> hosts) {
  return is_blank(url) || (url.scheme() == "https" && loads_in_window(url, domain, hosts));
}

// What a request that gets no window gets: the browser for an outside address, the notice for one the
// window would show.
NewViewDecision without_window(const url::Url& url, std::string_view domain,
                               std::span<const std::string> hosts) {
  switch (classify_navigation(url, domain, hosts)) {
    case NavigationDecision::Allow:
    case NavigationDecision::AllowSignIn:
      return NewViewDecision::Notice;
    case NavigationDecision::OpenExternal:
      return NewViewDecision::OpenExternal;
    case NavigationDecision::Refuse:
      break;
  }
  return NewViewDecision::Nothing;
}

}  // namespace

bool asks_for_popup(const WindowFeatures& f) {
  // Presence counts here, not value: popup set to false is still a named feature, and the check
  // after this one then makes it a tab.
  bool named_any = f.popup || f.location || f.toolbar || f.menubar || f.resizable || f.scrollbars ||
                   f.status || f.width || f.height;
  if (!named_any)
    return false;
  if (f.popup)
    return *f.popup;
  // One of the two being on is enough to get past this test. A call that names only width=500 has
  // neither, so it is a pop-up.
  if (!f.location.value_or(false) && !f.toolbar.value_or(false))
    return true;
  // With location alone switched on, the unnamed menubar reads as off and the result is still a
  // pop-up. A tab needs menubar, scrollbars and status on, and resizable not off.
  return !f.menubar.value_or(false) || !f.resizable.value_or(true) || !f.scrollbars.value_or(false) ||
         !f.status.value_or(false);
}

NewViewDecision classify_new_view(const NewViewRequest& request, bool popup_open, std::string_view domain,
                                  std::span<const std::string> sign_in_hosts) {
  auto url = url::parse(request.address);
  if (!url)
    return NewViewDecision::Nothing;
  // An outside address fails this test even with pop-up features, so it still reaches the browser
  // while a pop-up is open.
  bool popup_request = request.origin == NewViewOrigin::Script && request.popup_features &&
                       may_open_popup_with(*url, domain, sign_in_hosts);
  if (popup_request)
    return popup_open ? NewViewDecision::NoneWhileOpen : NewViewDecision::OpenPopup;
  return without_window(*url, domain, sign_in_hosts);
}

PopupFrame popup_frame(const WindowFeatures& features, const Rect& main_window, const Rect& screen) {
  // A wanted width of 300 becomes 400 on a screen 1440 wide, but 360 on one that is 360 wide.
  auto bound = [](double wanted, double least, double most) {
    // A screen smaller than the least size wins: the window must fit on it.
    return std::min(std::max(wanted, least), std::max(most, 0.0));
  };
  PopupFrame frame;
  frame.width = bound(features.width.value_or(kPopupDefaultWidth), kPopupMinWidth, screen.width);
  frame.height = bound(features.height.value_or(kPopupDefaultHeight), kPopupMinHeight, screen.height);
  frame.x = main_window.x + (main_window.width - frame.width) / 2;
  frame.y = main_window.y + (main_window.height - frame.height) / 2;
  // std::clamp needs its lower limit not above its upper one, which holds for a screen of
  // non-negative size because bound kept the frame within it. A 500 wide pop-up over a 300 wide
  // main window at x 0 is centred at -100, then moved to 0 on a screen starting there.
  frame.x = std::clamp(frame.x, screen.x, screen.x + screen.width - frame.width);
  frame.y = std::clamp(frame.y, screen.y, screen.y + screen.height - frame.height);
  return frame;
}

std::string popup_title(std::string_view address) {
  auto url = url::parse(address);
  if (!url)
    return std::string(address);
  auto host = url->host();
  if (!host || host->empty())
    return std::string(url->href());
  std::string title;
  if (url->scheme() == "https") {
    title += kPopupLockMark;
    title += ' ';
  }
  title += *host;
  return title;
}

bool SignInPopups::on_new_view(const NewViewRequest& request) {
  NewViewDecision decision = classify_new_view(request, open_, domain_, sign_in_hosts_);
  if (decision != NewViewDecision::OpenPopup) {
    answer_without_window(decision, request.address);
    return false;
  }
  open_ = true;
  pending_origin_ = request.origin;
  // Copied because the request holds only a view, while on_features_known needs the text in a
  // later call.
  first_address_ = std::string(request.address);
  auto url = url::parse(request.address);
  // A real first address was already checked by classify_new_view, so the pop-up starts as having
  // left about:blank. One that opens blank has that check still to come in on_popup_navigation.
  left_blank_ = url && !is_blank(*url);
  return true;
}

bool SignInPopups::on_features_known(const WindowFeatures& features) {
  if (!open_ || asks_for_popup(features))
    return open_;
  open_ = false;
  // With popup_features false, this second classification cannot give OpenPopup; the address gets
  // the browser, the notice or nothing.
  NewViewRequest as_tab{pending_origin_, false, first_address_};
  answer_without_window(classify_new_view(as_tab, false, domain_, sign_in_hosts_), first_address_);
  return false;
}

PopupNavigation SignInPopups::on_popup_navigation(std::string_view address) {
  auto url = url::parse(address);
  if (!url)
    return PopupNavigation::Stay;
  if (!left_blank_) {
    if (is_blank(*url))
      return PopupNavigation::Load;
    // Set before the verdict, so the stricter opening check, with its https condition, runs once
    // per pop-up; later addresses go by classify_navigation alone.
    left_blank_ = true;
    if (!may_open_popup_with(*url, domain_, sign_in_hosts_)) {
      answer_without_window(without_window(*url, domain_, sign_in_hosts_), address);
      return PopupNavigation::Close;
    }
    return PopupNavigation::Load;
  }
  switch (classify_navigation(*url, domain_, sign_in_hosts_)) {
    case NavigationDecision::Allow:
    case NavigationDecision::AllowSignIn:
      return PopupNavigation::Load;
    case NavigationDecision::OpenExternal:
      if (hooks_.open_external)
        hooks_.open_external(std::string(url->href()));
      return PopupNavigation::Stay;
    case NavigationDecision::Refuse:
      break;
  }
  return PopupNavigation::Stay;
}

void SignInPopups::on_closed() {
  open_ = false;
  left_blank_ = false;
  first_address_.clear();
}

// The browser gets the parser's serialised address, the notice the text as it came. An empty hook
// drops the action without an error.
void SignInPopups::answer_without_window(NewViewDecision decision, std::string_view address) {
  auto url = url::parse(address);
  switch (decision) {
    case NewViewDecision::OpenExternal:
      if (hooks_.open_external && url)
        hooks_.open_external(std::string(url->href()));
      break;
    case NewViewDecision::Notice:
      if (hooks_.report_refusal)
        hooks_.report_refusal(Refusal::NewWindow, address);
      break;
    case NewViewDecision::OpenPopup:
    case NewViewDecision::NoneWhileOpen:
    case NewViewDecision::Nothing:
      break;
  }
}

}  // namespace vantrel
