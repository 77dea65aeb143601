#include "window/recovery/crash_reload_policy.hpp"

#include "window/recovery/doubling_delay.hpp"

namespace vantrel {

CrashRecovery CrashReloadPolicy::on_terminated(bool page_committed) {
  const auto now = now_();
  if (last_recovery_ && now - *last_recovery_ < timing_.calm_after) {
    ++repeats_;
  } else {
    repeats_ = 0;
  }

  const Delay delay = doubling_delay(timing_.first_delay, timing_.max_delay, repeats_);
  last_recovery_ = now + delay;
  return {page_committed ? CrashRecovery::Step::kReload : CrashRecovery::Step::kLoadStartAddress, delay};
}

}  // namespace vantrel
