// The loop control value: sleep until the next event, or end the loop with an exit code.
#pragma once

#include <optional>

namespace vantrel {

class LoopControl {
 public:
  // Before each event is handled: back to waiting, unless exiting with code 0 was already set, which
  // stays until the loop ends.
  void before_event() {
    if (exit_code_ != 0)
      exit_code_.reset();
  }
  void exit_with(int code) { exit_code_ = code; }
  bool exiting() const { return exit_code_.has_value(); }
  std::optional<int> exit_code() const { return exit_code_; }

 private:
  std::optional<int> exit_code_;
};

}  // namespace vantrel
