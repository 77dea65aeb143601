// A small JSON reader for the test data files (no dependency needed for a few hundred KB of JSON).
// Strings come out as UTF-8; a lone surrogate escape becomes U+FFFD, the way a JavaScript string
// becomes a USVString when handed to the URL API.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::url::testing {

struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  // Object members in document order (two vectors: a pair would need Json to be complete here).
  std::vector<std::string> keys;
  std::vector<Json> values;

  bool is_null() const { return type == Type::kNull; }
  bool is_string() const { return type == Type::kString; }
  bool is_object() const { return type == Type::kObject; }
  // The member named `key`, or nullptr.
  const Json* find(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key)
        return &values[i];
    return nullptr;
  }
};

Json parse_json(std::string_view text);  // throws std::runtime_error on malformed input
Json read_json_file(const std::string& path);

}  // namespace vantrel::url::testing
