// The little JSON the page bridge needs: writing a string literal, and reading the flat members of the
// one object that a call through the "ipc" message handler carries. Standard C++ only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::window {

// `text` (UTF-8) as a JSON string literal, quotes included. Besides what JSON requires, U+2028 and U+2029
// are escaped and so are "<", ">" and "&", so the literal is also safe inside a script's source text.
std::string json_quote(std::string_view text);

// The members of a JSON object whose values are strings (decoded to UTF-8) or numbers (their text).
// Members of any other kind are checked for well-formedness and skipped. A repeated name keeps its last
// value, as JSON.parse does.
class JsonObject {
 public:
  std::optional<std::string> string_member(const std::string& name) const;
  // A member written as a plain unsigned integer that fits 32 bits (no sign, fraction or exponent).
  std::optional<std::uint32_t> uint32_member(const std::string& name) const;

 private:
  friend std::optional<JsonObject> parse_json_object(std::string_view text);
  std::map<std::string, std::string> strings_;
  std::map<std::string, std::string> numbers_;
};

// Nothing when `text` is not one well-formed JSON object (surrounding white space allowed).
std::optional<JsonObject> parse_json_object(std::string_view text);

}  // namespace vantrel::window
