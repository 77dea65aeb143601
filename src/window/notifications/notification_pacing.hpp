// How much a page may show: new notifications per window of time, notifications open at once, and how
// often the badge changes. Time comes from the caller, so a test drives it with a clock of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

#include "window/notifications/notification_rules.hpp"

namespace vantrel::window {

using PacingClock = std::chrono::steady_clock;

inline constexpr std::size_t kShowsPerWindow = 5;
inline constexpr std::chrono::seconds kShowWindow{10};
inline constexpr std::size_t kMaxOpen = 10;
inline constexpr std::chrono::milliseconds kBadgeInterval{500};

// At most `kShowsPerWindow` shows in any `kShowWindow`, and at most `kMaxOpen` open at once.
class ShowRate {
 public:
  // Whether one more show may go out at `now` with `open` notifications already open; when it may, it
  // is counted.
  bool admit(PacingClock::time_point now, std::size_t open);

 private:
  std::deque<PacingClock::time_point> recent_;
};

// The badge changes at most twice a second: a change inside the interval waits, and only the latest
// waiting value goes out when the interval ends.
class BadgePacer {
 public:
  // A new value from the page at `now`: returned when it goes out at once, else kept for `flush`.
  std::optional<Badge> offer(const Badge& badge, PacingClock::time_point now);
  // When the waiting value may go out, if one waits.
  std::optional<PacingClock::time_point> due() const;
  // The waiting value, when its time has come at `now`.
  std::optional<Badge> flush(PacingClock::time_point now);
  // Forgets the waiting value and what was shown (the badge was cleared outside the pacing).
  void reset();

 private:
  std::optional<PacingClock::time_point> last_sent_;
  std::optional<Badge> shown_;
  std::optional<Badge> waiting_;
};

}  // namespace vantrel::window
