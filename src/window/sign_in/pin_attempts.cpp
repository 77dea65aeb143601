#include "window/sign_in/pin_attempts.hpp"

namespace vantrel {

PinAttempts::Token& PinAttempts::at(std::string_view token) {
  auto found = tokens_.find(token);
  if (found == tokens_.end())
    found = tokens_.emplace(std::string(token), Token{}).first;
  return found->second;
}

PinAnswer PinAttempts::on_requested(std::string_view token, bool retry, bool final_try) {
  Token& state = at(token);
  if (state.pin_pending && retry)
    ++state.failed;
  state.pin_pending = false;
  if (final_try)
    state.spent = true;
  // Asking once more costs the token one failed login if the PIN is wrong, and the cancel that must then
  // follow costs one more: both have to fit in what is left.
  if (state.spent || state.failed + 2 > kMaxFailedLogins) {
    state.spent = true;
    return PinAnswer::Cancel;
  }
  return PinAnswer::Ask;
}

void PinAttempts::on_given(std::string_view token) {
  at(token).pin_pending = true;
}

void PinAttempts::on_cancelled(std::string_view token) {
  Token& state = at(token);
  state.pin_pending = false;
  ++state.failed;
}

void PinAttempts::on_accepted(std::string_view token) {
  Token& state = at(token);
  if (!state.pin_pending)
    return;
  state = Token{};
  state.unlocked = true;
}

bool PinAttempts::usable(std::string_view token) const {
  auto found = tokens_.find(token);
  return found == tokens_.end() || (!found->second.spent && found->second.failed + 2 <= kMaxFailedLogins);
}

bool PinAttempts::unlocked(std::string_view token) const {
  auto found = tokens_.find(token);
  return found != tokens_.end() && found->second.unlocked;
}

int PinAttempts::failed_logins(std::string_view token) const {
  auto found = tokens_.find(token);
  return found == tokens_.end() ? 0 : found->second.failed;
}

}  // namespace vantrel
