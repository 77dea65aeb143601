// NavigationPolicy: keeps the window on the organisation's domain. An address whose host is the domain
// or under it loads; so does an https address of one of the organisation's sign-in hosts (its identity
// provider), when the build names any; an outside http(s) address goes to the user's browser; anything
// else goes nowhere.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A sign-in host entry: a host written as for `is_valid_allowed_domain`, which matches that host alone, or
// the same with one leading "." (".login.example"), which matches that host and every host under it.
bool is_valid_sign_in_host(std::string_view entry);

// Whether `host` matches `entry` (a valid sign-in host entry): byte for byte, like the domain test.
bool host_matches_sign_in_entry(std::string_view host, std::string_view entry);

// An entry with a leading "." and a single label (".com"): it would admit every host under a whole
// top-level domain. The build setting refuses such entries.
bool sign_in_entry_is_too_wide(std::string_view entry);

// An entry that can never widen what loads: its host is already on `domain`, so the host test admits it
// with any scheme. The build setting refuses such entries so that the list names only what it adds.
bool sign_in_entry_is_redundant(std::string_view entry, std::string_view domain);

enum class NavigationDecision { Allow, AllowSignIn, OpenExternal, Refuse };

// What the policy does with `url`, without doing it: Allow when the host passes the host test (whatever
// the scheme); AllowSignIn for an "https" address whose host matches one of `sign_in_hosts`;
// OpenExternal for any other "http" or "https" address (a sign-in host's plain http address included);
// Refuse for everything else.
NavigationDecision classify_navigation(const url::Url& url, std::string_view domain,
                                       std::span<const std::string> sign_in_hosts = {});

class NavigationPolicy {
 public:
  // Hands an outside address to the system. The policy takes no notice of the outcome.
  using Opener = std::function<Result<void>(std::string address)>;

  NavigationPolicy(std::string allowed_domain, Opener opener, std::vector<std::string> sign_in_hosts = {})
      : allowed_domain_(std::move(allowed_domain)),
        sign_in_hosts_(std::move(sign_in_hosts)),
        opener_(std::move(opener)) {}

  // True lets the navigation proceed in the window. An outside http(s) address is handed to the opener
  // (once per call) and cancelled.
  bool allow_navigation(const url::Url& url) const;

  // The web view's side of the decision: the request URL's text is parsed as an absolute URL without a
  // base; an address that does not parse is cancelled and never handed off.
  bool allow_navigation_text(std::string_view url_text) const;

  const std::string& allowed_domain() const { return allowed_domain_; }

 private:
  std::string allowed_domain_;
  std::vector<std::string> sign_in_hosts_;
  Opener opener_;
};

}  // namespace vantrel
