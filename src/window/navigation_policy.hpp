// NavigationPolicy: keeps the window on the organisation's domain. An address whose host is the domain
// or under it loads; an outside http(s) address goes to the user's browser; anything else goes nowhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/result.hpp"
#include "url/url.hpp"

namespace vantrel {

// The one host test, shared by navigations, camera/microphone requests and the probe tool: `host` equals
// `domain`, or ends with "." + `domain` (whatever precedes that dot, even nothing). Bytes, exact and
// case-sensitive, so only the parser's own spelling of a host can match. An empty domain matches nothing.
bool host_is_allowed(std::string_view host, std::string_view domain);

// Whether `domain` is written the way the parser writes a host, which is the only form the byte test can
// match: lower-case ASCII labels of letters, digits and hyphens (no hyphen at either end of a label),
// joined by single dots, no leading or trailing dot, no port. The build setting is held to the same rule.
bool is_valid_allowed_domain(std::string_view domain);

enum class NavigationDecision { Allow, OpenExternal, Refuse };

// What the policy does with `url`, without doing it: Allow when the host passes the host test (whatever
// the scheme), OpenExternal for any other "http" or "https" address, Refuse for everything else.
NavigationDecision classify_navigation(const url::Url& url, std::string_view domain);

class NavigationPolicy {
 public:
  // Hands an outside address to the system and waits for it. The policy takes no notice of the outcome.
  using Opener = std::function<Result<void>(std::string address)>;

  NavigationPolicy(std::string allowed_domain, Opener opener)
      : allowed_domain_(std::move(allowed_domain)), opener_(std::move(opener)) {}

  // True lets the navigation proceed in the window. An outside http(s) address is handed to the opener
  // (once per call) and cancelled.
  bool allow_navigation(const url::Url& url) const;

  // The web view's side of the decision: the request URL's text is parsed as an absolute URL without a
  // base; an address that does not parse is cancelled and never handed off.
  bool allow_navigation_text(std::string_view url_text) const;

  const std::string& allowed_domain() const { return allowed_domain_; }

 private:
  std::string allowed_domain_;
  Opener opener_;
};

}  // namespace vantrel
