#include "window/notifications/notification_pacing.hpp"

namespace vantrel::window {

bool ShowRate::admit(PacingClock::time_point now, std::size_t open) {
  while (!recent_.empty() && now - recent_.front() >= kShowWindow)
    recent_.pop_front();
  if (open >= kMaxOpen || recent_.size() >= kShowsPerWindow)
    return false;
  recent_.push_back(now);
  return true;
}

std::optional<Badge> BadgePacer::offer(const Badge& badge, PacingClock::time_point now) {
  if (!waiting_ && shown_ == badge)
    return std::nullopt;
  if (!last_sent_ || now - *last_sent_ >= kBadgeInterval) {
    waiting_.reset();
    last_sent_ = now;
    shown_ = badge;
    return badge;
  }
  // A value equal to what shows cancels the one waiting: the last word is already on screen.
  if (shown_ == badge) {
    waiting_.reset();
  } else {
    waiting_ = badge;
  }
  return std::nullopt;
}

std::optional<PacingClock::time_point> BadgePacer::due() const {
  if (!waiting_ || !last_sent_)
    return std::nullopt;
  return *last_sent_ + kBadgeInterval;
}

std::optional<Badge> BadgePacer::flush(PacingClock::time_point now) {
  auto when = due();
  if (!when || now < *when)
    return std::nullopt;
  Badge out = *waiting_;
  waiting_.reset();
  last_sent_ = now;
  shown_ = out;
  return out;
}

void BadgePacer::reset() {
  waiting_.reset();
  shown_ = Badge::none();
}

}  // namespace vantrel::window
