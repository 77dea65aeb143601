/*
 * Decides whether a failed load gets an error page with a retry, what that page says and how long
 * to wait before retrying. on_load_failed starts the wait, on_retry_started and on_page_shown must
 * report what happens next, and on_network_changed may give a new wait. These calls share one
 * state (Shown, Waiting or Retrying), a failure count and the time of the last retry.
 */
#include "window/load_recovery.hpp"

#include <algorithm>

#include "window/builtin_pages.hpp"
#include "window/doubling_delay.hpp"
#include "window/navigation_policy.hpp"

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
    // on_load_failed does not get here with Cancelled, because retry_address turns that kind away
    // first.
    case LoadErrorKind::Cancelled:
    case LoadErrorKind::Other:
      break;
  }
  return {"the connection to its server failed", "connection failed"};
}

// Text and attribute values alike: the address is the parser's serialisation, but "&" and quotes may
// still appear in it.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each input character is looked at once and the result goes to a new string, so the "&" of an
  // inserted entity is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
  // The search resumes behind the inserted value, so a value that contains the placeholder cannot
  // keep the loop running forever.
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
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
      // A failed sign-in page is retried from the start address, not from its own.
      return sources.start_url;
    case NavigationDecision::OpenExternal:
    case NavigationDecision::Refuse:
      break;
  }
  return std::nullopt;
}

std::string unreachable_page_html(LoadErrorKind kind, std::string_view failed_url,
                                  std::string_view retry_url) {
  auto parsed = url::parse(failed_url);
  auto host = parsed ? parsed->host() : std::nullopt;
  Wording words = wording(kind);
  // Gives for example "example.com · timed out", or just "timed out" when the address has no host.
  std::string detail = host ? std::string(*host) + " \u00b7 " : std::string();
  detail += words.detail;

  std::string html(window::pages::unreachable_html);
  replace_all(html, "{{why}}", escape_html(words.why));
  replace_all(html, "{{detail}}", escape_html(detail));
  // Goes in last, so placeholder-like text inside the address is not filled in by another
  // replacement.
  replace_all(html, "{{retry_url}}", escape_html(retry_url));
  return html;
}

std::optional<UnreachablePage> LoadRecovery::on_load_failed(LoadErrorKind kind, std::string_view url) {
  // A load without a retry address leaves the state and the failure count untouched, so a
  // cancelled load does not lengthen later waits.
  auto retry_url = retry_address(kind, url, sources_);
  if (!retry_url)
    return std::nullopt;
  ++failures_;
  Delay delay = doubling_delay(timing_.first_delay, timing_.max_delay, failures_);
  // The network changed while the last retry was on its way: that retry may have used the old one.
  if (state_ == State::Retrying && network_changed_while_retrying_)
    delay = spacing_left();
  state_ = State::Waiting;
  network_changed_while_retrying_ = false;
  return UnreachablePage{unreachable_page_html(kind, url, *retry_url), std::string(url), *retry_url, delay};
}

void LoadRecovery::on_retry_started() {
  state_ = State::Retrying;
  network_changed_while_retrying_ = false;
  last_retry_ = now_();
}

// last_retry_ is kept, so the minimum spacing still counts from that retry if another load fails
// soon afterwards.
void LoadRecovery::on_page_shown() {
  state_ = State::Shown;
  failures_ = 0;
  network_changed_while_retrying_ = false;
}

std::optional<LoadRecovery::Delay> LoadRecovery::on_network_changed() {
  switch (state_) {
    case State::Shown:
      return std::nullopt;
    case State::Retrying:
      // The retry is left to finish: on_load_failed reads this flag if it fails, and on_page_shown
      // clears it if it succeeds.
      network_changed_while_retrying_ = true;
      return std::nullopt;
    case State::Waiting:
      break;
  }
  // The failure count stays as it is, so a network change does not restart the growth of later
  // delays.
  return spacing_left();
}

LoadRecovery::Delay LoadRecovery::spacing_left() const {
  if (!last_retry_)
    return Delay{0};
  auto since = std::chrono::duration_cast<Delay>(now_() - *last_retry_);
  // With a min_spacing of 5 s, a retry 2 s ago leaves 3 s, and one 8 s ago leaves zero instead of
  // a negative wait.
  return std::max(Delay{0}, timing_.min_spacing - since);
}

}  // namespace vantrel
