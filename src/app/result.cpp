/*
 * Renders an error for diagnostics, escaping quotes and backslashes so the quoted message stays
 * unambiguous.
 */
#include "app/result.hpp"

namespace vantrel {

std::string Error::debug() const {
  std::string out = kind.empty() ? std::string("Error") : kind;
  out += "(\"";
  for (char c : message) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  out += "\")";
  return out;
}

}  // namespace vantrel
