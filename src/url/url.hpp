// An absolute URL, parsed and serialised by the rules of the WHATWG URL Standard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::url {

class Url;
namespace detail {
class Parser;
}

// Parses `input` (UTF-8; malformed sequences read as U+FFFD) against an optional base URL.
// Returns nothing when the URL Standard's basic URL parser returns failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The URL Standard's "domain to ASCII" for a UTF-8 domain: UTS #46 ToASCII with the web's flags.
// `be_strict` adds the hyphen, STD3 and DNS length checks. Nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

class Url {
 public:
  // Lower case, without the colon.
  const std::string& scheme() const { return scheme_; }
  // http, https, ws, wss, ftp and file get the Standard's special treatment.
  bool is_special() const;

  // Percent-encoded user name and password; empty when absent.
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }

  // Absent for URLs without a host; otherwise the serialised host (domains lower-cased and in
  // ASCII-compatible form for special schemes, IPv4 dotted decimal, IPv6 inside brackets, opaque
  // hosts as written but percent-encoded). May be the empty string (e.g. "file:///x").
  std::optional<std::string_view> host() const {
    return host_ ? std::optional<std::string_view>(*host_) : std::nullopt;
  }
  // Absent when not given or equal to the scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }

  // A URL has either an opaque path (a single string, e.g. "mailto:a@b") or a list of segments.
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  // The segments of a list path; empty for an opaque path.
  const std::vector<std::string>& path_segments() const { return path_; }
  // The path serialised: the opaque path itself, or "/" followed by each segment.
  std::string pathname() const;

  // Without the leading '?' / '#'; absent is different from empty.
  std::optional<std::string_view> query() const {
    return query_ ? std::optional<std::string_view>(*query_) : std::nullopt;
  }
  std::optional<std::string_view> fragment() const {
    return fragment_ ? std::optional<std::string_view>(*fragment_) : std::nullopt;
  }

  // The whole URL serialised.
  const std::string& href() const { return href_; }

  // The ASCII serialisation of the URL's origin, "null" for an opaque origin.
  std::string origin() const;

 private:
  friend class detail::Parser;
  std::string serialize() const;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::string href_;
};

// Default port of a special scheme (nothing for file and for every other scheme).
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

}  // namespace vantrel::url
