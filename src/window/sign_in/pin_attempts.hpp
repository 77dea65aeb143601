// How many times the window lets a token's PIN be tried. A smart card locks itself after a few wrong PINs,
// and the engine, left alone, asks again after every wrong one, for ever. So the count is kept per token
// for as long as the program runs, and it is the token's count: every wrong PIN the user typed, and the
// login with an empty PIN that the engine makes by itself whenever a PIN request is cancelled. A token
// whose count is spent, or that says that its next wrong PIN is the last, gets no further login from the
// window: its PIN request is cancelled and its certificates are no longer offered.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vantrel {

enum class PinAnswer { Ask, Cancel };

class PinAttempts {
 public:
  // Failed logins that the token may see from the window, the engine's own included.
  static constexpr int kMaxFailedLogins = 3;

  // The engine asks the PIN of `token`. `retry`: the PIN given before was wrong. `final_try`: the token
  // says that one more wrong PIN locks it.
  PinAnswer on_requested(std::string_view token, bool retry, bool final_try);
  // The user gave a PIN.
  void on_given(std::string_view token);
  // The request was cancelled, by the user or by `on_requested`'s answer: the engine logs in once more
  // with an empty PIN.
  void on_cancelled(std::string_view token);
  // A PIN given was accepted (the load that asked for it went on): the token counts from zero again and
  // counts as unlocked.
  void on_accepted(std::string_view token);

  // Whether the window may still offer this token's certificates.
  bool usable(std::string_view token) const;
  bool unlocked(std::string_view token) const;
  int failed_logins(std::string_view token) const;

 private:
  struct Token {
    int failed = 0;
    bool pin_pending = false;  // a PIN was given and its outcome is not known yet
    bool spent = false;
    bool unlocked = false;
  };
  Token& at(std::string_view token);
  std::map<std::string, Token, std::less<>> tokens_;
};

}  // namespace vantrel
