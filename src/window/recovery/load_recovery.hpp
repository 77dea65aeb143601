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
//
// The dashboard and its other pages: a failure of the dashboard itself (its start address, a sign-in page,
// or any address before the window has shown a first page) says that the dashboard cannot be reached. A
// failure of any other page says that this page cannot be reached and offers "Back to the Dashboard"
// beside "Try again". The dashboard's own addresses (its start address, a sign-in page, any page of the
// start host) are retried for as long as it takes, since the network or the server may come back. A page
// of another host of the domain (a dead link, a retired sub-domain) is retried by itself only a few times:
// a host that stays away is more likely gone than waiting for the network, and the user has a way out.
// Such a page is retried without limit only when the computer itself is offline. No address is retried by
// itself when its host name cannot exist (a label longer than 63 bytes or a name longer than 253), whatever
// the failure was, since no network will ever resolve it; its page says so by not promising a retry.
//
// Leaving the built-in page (back or forward, "Back to the Dashboard", any new load) ends its wait: no
// retry happens after it. A retry that ends as cancelled (a file, a refused redirect, an empty answer)
// stops the retries too, since repeating it would repeat whatever cancelled it; the page and its
// "Try again" stay.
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
  // The server wants a client certificate and none of this computer's may go there (or the user chose
  // none). Retried only by "Try again": by itself it would ask the user again and again.
  ClientCertificateMissing,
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
  // When the failed address is loaded again by itself; nothing when only "Try again" loads it.
  std::optional<std::chrono::milliseconds> retry_in;
  // Whether the page stands for the dashboard itself rather than one page of it.
  bool dashboard = true;
};

// How a retry loads the address again. The built-in page stands at the address that failed, in a history
// entry of its own. When that is the address to load again, a reload loads it in that same entry: a new
// load of it would add an entry at every retry that fails again, and going back would then walk through
// each of them, every step one more failing load, before the page that linked there shows. Any other
// address (the dashboard's start address after a failed sign-in page), or a built-in page that is not yet
// the window's page, gets a new load.
struct RetryLoad {
  enum class How { kReload, kLoad };
  How how = How::kLoad;
  // The address that loads: the one to load again, also for a reload.
  std::string url;

  bool operator==(const RetryLoad&) const = default;
};

// What the built-in page says and offers besides its reason.
struct PageWording {
  // The dashboard itself failed: "Your organisation's dashboard cannot be reached"; otherwise "This page
  // cannot be reached".
  bool dashboard = true;
  // Says that the page tries again by itself.
  bool retries_by_itself = true;
  // The address of "Back to the Dashboard"; empty: no such action.
  std::string back_url;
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

// The built-in page for a failure of `failed_url`: one sentence saying why the dashboard (or the page)
// cannot be reached, one line of detail (the failed host and the kind of failure), a "Try again" link to
// `retry_url` and, when `wording.back_url` is given, a "Back to the Dashboard" link to it. The page runs
// no script of its own and allows none, so it has nothing to call and nothing that a page could drive.
// Any host fits its card: long words break anywhere.
std::string unreachable_page_html(LoadErrorKind kind, std::string_view failed_url, std::string_view retry_url,
                                  const PageWording& wording = {});

// Whether `host` could ever be resolved: every label 1 to 63 bytes, 253 bytes in all (a trailing dot
// aside). A name outside those limits fails the same way on every network.
bool host_name_can_exist(std::string_view host);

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

  // Pages of other hosts of the domain are retried by themselves at most this many times.
  static constexpr int kOtherPageRetries = 3;

  // A main-frame load of `url` failed. The page to show in its place and when to load `retry_url`, or
  // nothing when this is not a failure (the window then keeps whatever it shows). A retry of this
  // object's own that ends cancelled stops the waiting (see `waits`).
  std::optional<UnreachablePage> on_load_failed(LoadErrorKind kind, std::string_view url);
  // The backend starts loading the failed address again (its timer, or a network change). `shown` is the
  // address of the page the window shows, its current history entry; empty when the backend cannot tell
  // (the built-in page has not arrived yet). The answer says whether a reload or a new load brings it.
  RetryLoad on_retry_started(std::string_view shown);
  // A page of the dashboard has arrived: the next failure starts the pacing over.
  void on_page_shown();
  // A navigation that is neither the built-in page nor its retry has started: the user left the page
  // (back or forward, from the engine's cache too, "Back to the Dashboard", "Try again", a new load).
  // Nothing waits any more, and the next failure starts the pacing over.
  void on_left();
  // Whether a retry is due or under way: while it is false the backend keeps no timer and no network
  // watch. Asked after every event above.
  bool waits() const { return state_ == State::Waiting || state_ == State::Retrying; }
  // A navigation to `target` that the user started from the built-in page: true when it is the page's
  // "Back to the Dashboard" and the history has an entry to go back to, so the backend goes back
  // instead of loading `target`.
  bool goes_back_instead(std::string_view target, bool history_has_entry) const;
  // The system reports a change of network. While the built-in page waits: the new delay before the
  // retry (zero: now). Otherwise nothing, and a retry under way that then fails is repeated soon.
  std::optional<Delay> on_network_changed();

 private:
  // Idle: nothing waits (a page is shown, or the user left the built-in page). Waiting: the built-in
  // page waits for its retry. Retrying: the retry is on its way. Stopped: the built-in page stays, and
  // only "Try again" loads the address again.
  enum class State { Idle, Waiting, Retrying, Stopped };

  Delay spacing_left() const;

  LoadSources sources_;
  Clock now_;
  Timing timing_;
  State state_ = State::Idle;
  int failures_ = 0;         // in a row, since a page last arrived or the user left the built-in page
  bool page_shown_ = false;  // the window has shown a page of the dashboard
  std::string back_url_;     // the shown built-in page's "Back to the Dashboard", if it has one
  std::string failed_url_;   // the address the built-in page stands at, and the one it loads again
  std::string retry_url_;
  bool network_changed_while_retrying_ = false;
  std::optional<std::chrono::steady_clock::time_point> last_retry_;
};

}  // namespace vantrel
