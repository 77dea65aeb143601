// LoadRecovery: what the window does when the dashboard cannot be loaded. The window has no address bar
// and no reload, so a failed load must neither leave it empty nor show the engine's own error page: it
// shows a small page that says why, and loads the address again by itself until the dashboard answers.
//
// Pacing: the first retry waits `first_delay`, each further one twice as long up to `max_delay`, so a
// dashboard that comes back is shown at most about `max_delay` later without hammering a server that is
// down. A change of the system's network is the likeliest moment for the dashboard to become reachable,
// so it brings the retry forward to now, but never to less than `min_spacing` after the previous attempt
// (a network coming up reports a burst of changes). A load that is cancelled (by the navigation policy,
// by a file response, by a newer navigation) is not a failure.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Why a main-frame load ended without a page, as the backends translate the engine's errors.
enum class LoadErrorKind {
  Cancelled,  // stopped on purpose: a policy answer, a file response, a newer navigation, the user
  Offline,    // no network, or no route to the server
  NameNotResolved,
  ConnectionRefused,
  ConnectionReset,
  TimedOut,
  Tls,                   // the secure connection could not be set up
  UntrustedCertificate,  // the server's certificate is not trusted; never bypassed
  Other,
};

// The built-in page that takes the place of a page that could not be loaded, and what to load again.
struct UnreachablePage {
  std::string html;
  // The address the page stands in for: the one that failed.
  std::string failed_url;
  // The address to load again: the failed one, or the dashboard's start address when a sign-in page
  // failed (a sign-in address carries one-off state, and the dashboard sends the user back to sign in).
  std::string retry_url;
  std::chrono::milliseconds retry_in{0};
};

// Where the window's pages come from: the organisation's domain, its sign-in hosts (https only), and the
// dashboard's start address.
struct LoadSources {
  std::string allowed_domain;
  std::vector<std::string> sign_in_hosts;
  std::string start_url;
};

// The address to load again after a failed main-frame load of `url`, or nothing when the failure gets no
// built-in page: a load that was cancelled (not a failure), or an address that cannot load in the window.
std::optional<std::string> retry_address(LoadErrorKind kind, std::string_view url,
                                         const LoadSources& sources);

// The built-in page for a failure of `failed_url`: one sentence saying why the dashboard cannot be
// reached, one line of detail (the failed host and the kind of failure), and a "Try again" link to
// `retry_url`. The page runs no script of its own and allows none, so it has nothing to call and nothing
// that a page could drive.
std::string unreachable_page_html(LoadErrorKind kind, std::string_view failed_url,
                                  std::string_view retry_url);

class LoadRecovery {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Delay = std::chrono::milliseconds;

  struct Timing {
    Delay first_delay{std::chrono::seconds(2)};
    Delay max_delay{std::chrono::seconds(30)};
    Delay min_spacing{std::chrono::seconds(1)};
  };

  explicit LoadRecovery(LoadSources sources, Clock now = std::chrono::steady_clock::now)
      : LoadRecovery(std::move(sources), std::move(now), Timing{}) {}
  LoadRecovery(LoadSources sources, Clock now, Timing timing)
      : sources_(std::move(sources)), now_(std::move(now)), timing_(timing) {}

  // A main-frame load of `url` failed. The page to show in its place and when to load `retry_url`, or
  // nothing when this is not a failure (the window then keeps whatever it shows).
  std::optional<UnreachablePage> on_load_failed(LoadErrorKind kind, std::string_view url);
  // The backend starts loading the failed address again (its timer, or a network change).
  void on_retry_started();
  // A page of the dashboard has arrived: the next failure starts the pacing over.
  void on_page_shown();
  // The system reports a change of network. While the built-in page waits: the new delay before the
  // retry (zero: now). Otherwise nothing, and a retry under way that then fails is repeated soon.
  std::optional<Delay> on_network_changed();

 private:
  enum class State { Shown, Waiting, Retrying };

  Delay spacing_left() const;

  LoadSources sources_;
  Clock now_;
  Timing timing_;
  State state_ = State::Shown;
  int failures_ = 0;  // in a row, since a page last arrived
  bool network_changed_while_retrying_ = false;
  std::optional<std::chrono::steady_clock::time_point> last_retry_;
};

}  // namespace vantrel
