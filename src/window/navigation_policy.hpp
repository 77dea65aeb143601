// NavigationPolicy: keeps the window on the organisation's domain. An address whose host is the domain
// or under it loads; an outside http(s) address goes to the user's browser; anything else goes nowhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace vantrel {

// The one host test: `host` equals `domain`, or ends with "." + `domain`. Bytes, exact, case-sensitive.
bool host_is_allowed(std::string_view host, std::string_view domain);

enum class NavigationDecision { Allow, OpenExternal, Refuse };

// What the policy would do with `url`, without doing it.
NavigationDecision classify_navigation(const url::Url& url, std::string_view domain);

class NavigationPolicy {
 public:
  // Hands an outside address to the system; its outcome is not used.
  using Opener = std::function<void(std::string address)>;

  NavigationPolicy(std::string allowed_domain, Opener opener)
      : allowed_domain_(std::move(allowed_domain)), opener_(std::move(opener)) {}

  // True lets the navigation proceed in the window.
  bool allow_navigation(const url::Url& url) const;

  // Parses the request URL's text first: an address that does not parse is cancelled, never handed off.
  bool allow_navigation_text(std::string_view url_text) const;

 private:
  std::string allowed_domain_;
  Opener opener_;
};

}  // namespace vantrel
