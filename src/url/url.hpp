// An absolute URL, parsed and serialised by the rules of the WHATWG URL Standard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::url {

class Url {
 public:
  // Lower case, without the colon.
  const std::string& scheme() const { return scheme_; }
  // Absent for URLs without a host; otherwise the serialised host (domains lower-cased and in
  // ASCII-compatible form for special schemes, IPv6 inside brackets, opaque hosts as written).
  std::optional<std::string_view> host() const {
    return host_ ? std::optional<std::string_view>(*host_) : std::nullopt;
  }
  // The whole URL as the parser normalised it.
  const std::string& href() const { return href_; }

 private:
  friend std::optional<Url> parse(std::string_view input, const Url* base);
  std::string scheme_;
  std::optional<std::string> host_;
  std::string href_;
};

// Parses `input` (UTF-8) against an optional base. Returns nothing when the URL Standard says failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace vantrel::url
