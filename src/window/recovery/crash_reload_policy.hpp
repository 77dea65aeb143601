// CrashReloadPolicy: how the page comes back after the engine's content process ended.
//
// The first loss is answered at once, so a one-off crash costs the user nothing. A page that takes its
// content process down on every load would otherwise come back in a tight loop, burning the machine and the
// dashboard's server: while losses keep coming within `calm_after` of the previous recovery, each one waits
// twice as long as the one before, from `first_delay` up to `max_delay`. A page that stays up for
// `calm_after` is healthy again and the next loss is answered at once.
//
// What comes back: the page that was shown, by a reload. Before any page has been shown (the process ended
// while the first answer was still on its way) a reload has nothing to load again, so the start address is
// loaded instead; otherwise the window would stay empty for good.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

// The answer to one loss of the content process.
struct CrashRecovery {
  enum class Step { kReload, kLoadStartAddress };
  Step step = Step::kReload;
  std::chrono::milliseconds delay{0};  // zero: at once

  bool operator==(const CrashRecovery&) const = default;
};

class CrashReloadPolicy {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Delay = std::chrono::milliseconds;

  struct Timing {
    Delay first_delay{std::chrono::seconds(1)};
    Delay max_delay{std::chrono::seconds(60)};
    Delay calm_after{std::chrono::seconds(30)};
  };

  explicit CrashReloadPolicy(Clock now = std::chrono::steady_clock::now)
      : CrashReloadPolicy(std::move(now), Timing{}) {}
  CrashReloadPolicy(Clock now, Timing timing) : now_(std::move(now)), timing_(timing) {}

  // Records a loss of the content process now. `page_committed`: the web view has committed a load, so
  // there is a page to reload.
  CrashRecovery on_terminated(bool page_committed);

 private:
  Clock now_;
  Timing timing_;
  // When the last recovery was due, and how many losses in a row followed one within `calm_after`.
  std::optional<std::chrono::steady_clock::time_point> last_recovery_;
  int repeats_ = 0;
};

// One web view's recovery that waits out its delay. The backend owns the timer; this decides what the
// timer does when it fires. A load that commits meanwhile (the user reloaded, went home or followed a
// link) already brought a fresh page: the waiting recovery would only load it again, or replace it with
// the start address, so the commit cancels it.
class PendingCrashRecovery {
 public:
  bool waiting() const { return step_.has_value(); }

  // A recovery now waits; `step` is taken when its delay is over, unless a load commits first.
  void wait(CrashRecovery::Step step) { step_ = step; }

  // A load committed. True when a recovery was waiting: it is cancelled, and the backend stops its timer.
  bool on_load_committed() {
    const bool was_waiting = waiting();
    step_.reset();
    return was_waiting;
  }

  // The delay is over: the step to take, or nothing when a commit cancelled it meanwhile.
  std::optional<CrashRecovery::Step> on_delay_over() {
    auto step = step_;
    step_.reset();
    return step;
  }

 private:
  std::optional<CrashRecovery::Step> step_;
};

}  // namespace vantrel
