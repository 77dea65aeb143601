// CrashReloadPolicy: when to reload the page after the engine's content process ended.
//
// The first loss is answered by an immediate reload, so a one-off crash costs the user nothing. A page that
// takes its content process down on every load would otherwise reload in a tight loop, burning the machine
// and the dashboard's server: while losses keep coming within `calm_after` of the previous reload, each
// reload waits twice as long as the one before, from `first_delay` up to `max_delay`. A page that stays up
// for `calm_after` is healthy again and the next loss reloads at once.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

class CrashReloadPolicy {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Delay = std::chrono::milliseconds;

  struct Timing {
    Delay first_delay{std::chrono::seconds(1)};
    Delay max_delay{std::chrono::seconds(60)};
    Delay calm_after{std::chrono::seconds(30)};
  };

  explicit CrashReloadPolicy(Clock now = std::chrono::steady_clock::now) : CrashReloadPolicy(std::move(now), Timing{}) {}
  CrashReloadPolicy(Clock now, Timing timing) : now_(std::move(now)), timing_(timing) {}

  // Records a loss of the content process now; returns how long to wait before reloading (zero: at once).
  Delay on_terminated();

 private:
  Clock now_;
  Timing timing_;
  // When the last reload was due, and how many losses in a row followed a reload within `calm_after`.
  std::optional<std::chrono::steady_clock::time_point> last_reload_;
  int repeats_ = 0;
};

}  // namespace vantrel
