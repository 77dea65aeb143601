// A semantic version (major.minor.patch with optional pre-release and build parts).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty when absent
  std::string build;        // empty when absent

  std::string to_string() const;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Strict parse: numeric parts without leading zeros, identifiers of [0-9A-Za-z-].
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace vantrel
