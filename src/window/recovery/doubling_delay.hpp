// The pacing shared by the window's recoveries: a wait that doubles with each repeat, up to a ceiling, so
// that a failure that keeps coming back is retried ever more gently.
#pragma once

#include <algorithm>
#include <chrono>

namespace vantrel {

// The wait before attempt `repeat` (1 is the first repeat): `first`, then twice the previous wait, never
// more than `ceiling`. Zero or fewer repeats wait nothing.
inline std::chrono::milliseconds doubling_delay(std::chrono::milliseconds first,
                                                std::chrono::milliseconds ceiling, int repeat) {
  if (repeat <= 0)
    return std::chrono::milliseconds{0};
  // Doubling stops at the ceiling long before it could overflow.
  auto delay = first;
  for (int i = 1; i < repeat && delay < ceiling; ++i)
    delay *= 2;
  return std::min(delay, ceiling);
}

}  // namespace vantrel
