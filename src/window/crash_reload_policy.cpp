/*
 * Turns a loss of the content process into a recovery step and a wait that grows with repeated
 * losses.
 */
#include "window/crash_reload_policy.hpp"

#include <algorithm>

namespace vantrel {

CrashRecovery CrashReloadPolicy::on_terminated(bool page_committed) {
  const auto now = now_();
  if (last_recovery_ && now - *last_recovery_ < timing_.calm_after) {
    ++repeats_;
  } else {
    repeats_ = 0;
  }

  Delay delay{0};
  if (repeats_ > 0) {
    // Doubling stops at the ceiling long before the shift could overflow.
    delay = timing_.first_delay;
    for (int i = 1; i < repeats_ && delay < timing_.max_delay; ++i)
      delay *= 2;
    // With 1 s and 60 s, the seventh repeat reaches 64 s and is cut to 60 s.
    delay = std::min(delay, timing_.max_delay);
  }
  // This is the due time, not the time of the loss, so the calm period starts only once the wait
  // is over.
  last_recovery_ = now + delay;
  return {page_committed ? CrashRecovery::Step::kReload : CrashRecovery::Step::kLoadStartAddress, delay};
}

}  // namespace vantrel
