#include "window/recovery/load_recovery.hpp"

#include <algorithm>

#include "window/builtin_pages.hpp"
#include "window/markup_escape.hpp"
#include "window/navigation/navigation_policy.hpp"
#include "window/recovery/doubling_delay.hpp"

namespace vantrel {
namespace {

struct Wording {
  const char* why;     // ends the one sentence of the page
  const char* detail;  // a few words for the detail line
};

Wording wording(LoadErrorKind kind) {
  switch (kind) {
    case LoadErrorKind::Offline:
      return {"this computer is not connected to a network", "no network"};
    case LoadErrorKind::NameNotResolved:
      return {"its server's name could not be found", "name not found"};
    case LoadErrorKind::ConnectionRefused:
      return {"its server refused the connection", "connection refused"};
    case LoadErrorKind::ConnectionReset:
      return {"the connection to its server was broken off", "connection reset"};
    case LoadErrorKind::TimedOut:
      return {"its server did not answer in time", "timed out"};
    case LoadErrorKind::Tls:
      return {"a secure connection to its server could not be made", "secure connection failed"};
    case LoadErrorKind::UntrustedCertificate:
      return {"its server's identity could not be verified, so no secure connection was made",
              "certificate not trusted"};
    case LoadErrorKind::ClientCertificateMissing:
      return {"this address needs a certificate that this computer does not have", "certificate required"};
    case LoadErrorKind::Cancelled:
    case LoadErrorKind::Other:
      break;
  }
  return {"the connection to its server failed", "connection failed"};
}

void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

// The fragment names a place in a document, not another document.
std::string_view without_fragment(const url::Url& address) {
  std::string_view href = address.href();
  if (auto fragment = address.fragment())
    href.remove_suffix(std::min(href.size(), fragment->size() + 1));
  return href;
}

// Two addresses as the engine may spell them (a host's case, a path's missing "/"): the same when they
// parse to the same URL, or as text when one does not parse.
bool same_address(std::string_view a, std::string_view b) {
  auto first = url::parse(a);
  auto second = url::parse(b);
  if (first && second)
    return first->href() == second->href();
  return !first && !second && a == b;
}

}  // namespace

std::optional<std::string> retry_address(LoadErrorKind kind, std::string_view url,
                                         const LoadSources& sources) {
  if (kind == LoadErrorKind::Cancelled)
    return std::nullopt;
  auto parsed = url::parse(url);
  if (!parsed)
    return std::nullopt;
  switch (classify_navigation(*parsed, sources.allowed_domain, sources.sign_in_hosts)) {
    case NavigationDecision::Allow:
      return std::string(url);
    case NavigationDecision::AllowSignIn:
      return sources.start_url;
    case NavigationDecision::OpenExternal:
    case NavigationDecision::Refuse:
      break;
  }
  return std::nullopt;
}

std::string unreachable_page_html(LoadErrorKind kind, std::string_view failed_url, std::string_view retry_url,
                                  const PageWording& page) {
  auto parsed = url::parse(failed_url);
  auto host = parsed ? parsed->host() : std::nullopt;
  Wording words = wording(kind);
  std::string detail = host ? std::string(*host) + " \u00b7 " : std::string();
  detail += words.detail;
  if (page.retries_by_itself)
    detail += " \u00b7 trying again by itself";

  std::string actions = "<a class=\"button\" href=\"" + escape_markup(retry_url) + "\">Try again</a>";
  if (!page.back_url.empty()) {
    actions += "\n<a class=\"button secondary\" href=\"" + escape_markup(page.back_url) +
               "\">Back to the Dashboard</a>";
  }

  std::string html(window::pages::unreachable_html);
  replace_all(html, "{{title}}", page.dashboard ? "Dashboard unavailable" : "Page unavailable");
  replace_all(
      html, "{{what}}",
      page.dashboard ? "Your organisation&#39;s dashboard cannot be reached" : "This page cannot be reached");
  replace_all(html, "{{why}}", escape_markup(words.why));
  replace_all(html, "{{detail}}", escape_markup(detail));
  replace_all(html, "{{actions}}", actions);
  return html;
}

bool host_name_can_exist(std::string_view host) {
  if (!host.empty() && host.back() == '.')
    host.remove_suffix(1);
  if (host.empty() || host.size() > 253)
    return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    std::size_t length = (dot == std::string_view::npos ? host.size() : dot) - start;
    if (length == 0 || length > 63)
      return false;
    if (dot == std::string_view::npos)
      return true;
    start = dot + 1;
  }
}

std::optional<UnreachablePage> LoadRecovery::on_load_failed(LoadErrorKind kind, std::string_view url) {
  if (kind == LoadErrorKind::Cancelled) {
    // Only a retry of our own stops here: repeating it would meet the same answer (a file, a refused
    // redirect, an empty response), so the page stays with "Try again" alone.
    if (state_ == State::Retrying)
      state_ = State::Stopped;
    return std::nullopt;
  }
  auto retry_url = retry_address(kind, url, sources_);
  if (!retry_url)
    return std::nullopt;
  auto parsed = url::parse(url);
  auto start = url::parse(sources_.start_url);
  bool start_address = parsed && start && without_fragment(*parsed) == without_fragment(*start);
  bool dashboard = !page_shown_ || start_address || *retry_url == sources_.start_url;

  ++failures_;
  // The dashboard's own server (any page of its start host) comes back when the network or the server
  // does; so does any page while the computer is offline.
  auto host = parsed ? parsed->host() : std::nullopt;
  bool own_server = host && start && start->host() == host && parsed->scheme() == start->scheme();
  // A missing client certificate is not retried: the user has to plug the card in first.
  bool retries = kind != LoadErrorKind::ClientCertificateMissing;
  if (retries && !dashboard && !own_server && kind != LoadErrorKind::Offline)
    retries = failures_ <= kOtherPageRetries;
  // A name that no network can resolve fails again whatever failed this time (the engine does not always
  // say that the name was at fault), so it is never loaded again by itself.
  auto retry = url::parse(*retry_url);
  auto retry_host = retry ? retry->host() : std::nullopt;
  if (retry_host && !host_name_can_exist(*retry_host))
    retries = false;

  std::optional<Delay> delay;
  if (retries) {
    delay = doubling_delay(timing_.first_delay, timing_.max_delay, failures_);
    // The network changed while the last retry was on its way: that retry may have used the old one.
    if (state_ == State::Retrying && network_changed_while_retrying_)
      delay = spacing_left();
  }
  state_ = retries ? State::Waiting : State::Stopped;
  network_changed_while_retrying_ = false;
  back_url_ = dashboard ? std::string() : sources_.start_url;
  failed_url_ = url;
  retry_url_ = *retry_url;
  PageWording page{dashboard, retries, back_url_};
  return UnreachablePage{unreachable_page_html(kind, url, *retry_url, page), std::string(url), *retry_url,
                         delay, dashboard};
}

RetryLoad LoadRecovery::on_retry_started(std::string_view shown) {
  state_ = State::Retrying;
  network_changed_while_retrying_ = false;
  last_retry_ = now_();
  bool in_place =
      !retry_url_.empty() && same_address(retry_url_, failed_url_) && same_address(retry_url_, shown);
  return RetryLoad{in_place ? RetryLoad::How::kReload : RetryLoad::How::kLoad, retry_url_};
}

void LoadRecovery::on_page_shown() {
  page_shown_ = true;
  on_left();
}

void LoadRecovery::on_left() {
  state_ = State::Idle;
  failures_ = 0;
  network_changed_while_retrying_ = false;
  back_url_.clear();
  failed_url_.clear();
  retry_url_.clear();
}

bool LoadRecovery::goes_back_instead(std::string_view target, bool history_has_entry) const {
  return history_has_entry && state_ != State::Idle && !back_url_.empty() && target == back_url_;
}

std::optional<LoadRecovery::Delay> LoadRecovery::on_network_changed() {
  switch (state_) {
    case State::Idle:
    case State::Stopped:
      return std::nullopt;
    case State::Retrying:
      network_changed_while_retrying_ = true;
      return std::nullopt;
    case State::Waiting:
      break;
  }
  return spacing_left();
}

LoadRecovery::Delay LoadRecovery::spacing_left() const {
  if (!last_retry_)
    return Delay{0};
  auto since = std::chrono::duration_cast<Delay>(now_() - *last_retry_);
  return std::max(Delay{0}, timing_.min_spacing - since);
}

}  // namespace vantrel
