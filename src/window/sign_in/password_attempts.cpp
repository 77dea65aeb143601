/*
 * Counts answers as they are sent, and reports them as refused only when the engine calls the
 * challenge a repeat.
 */
#include "window/sign_in/password_attempts.hpp"

namespace vantrel {

int PasswordAttempts::on_challenge(const std::string& space, bool is_retry) {
  if (!is_retry) {
    sent_.erase(space);
    return 0;
  }
  auto found = sent_.find(space);
  return found == sent_.end() ? 0 : found->second;
}

void PasswordAttempts::on_answered(const std::string& space) {
  ++sent_[space];
}

}  // namespace vantrel
