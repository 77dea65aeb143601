// PasswordAttempts: how many answers the server refused for one challenge during one load, for engines
// that only say whether a challenge is a repeat (WebKitGTK's "is retry").
#pragma once

#include <map>
#include <string>

namespace vantrel {

class PasswordAttempts {
 public:
  // The refused answers before this challenge of `space` (scheme, host, port, realm and proxy flag in one
  // key). A first challenge starts again at 0; a repeat counts the answer sent before it as refused.
  int on_challenge(const std::string& space, bool is_retry);
  // An answer was sent for `space`.
  void on_answered(const std::string& space);
  // A new page load starts: every count starts again.
  void on_new_load() { sent_.clear(); }

 private:
  std::map<std::string, int> sent_;
};

}  // namespace vantrel
