#include "window/crash_reload_policy.hpp"

#include <algorithm>

namespace vantrel {

CrashReloadPolicy::Delay CrashReloadPolicy::on_terminated() {
  const auto now = now_();
  if (last_reload_ && now - *last_reload_ < timing_.calm_after) {
    ++repeats_;
  } else {
    repeats_ = 0;
  }

  Delay delay{0};
  if (repeats_ > 0) {
    // Doubling stops at the ceiling long before the shift could overflow.
    delay = timing_.first_delay;
    for (int i = 1; i < repeats_ && delay < timing_.max_delay; ++i) delay *= 2;
    delay = std::min(delay, timing_.max_delay);
  }
  last_reload_ = now + delay;
  return delay;
}

}  // namespace vantrel
