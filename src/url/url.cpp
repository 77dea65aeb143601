// The URL record's accessors, serialiser and origin. The parser lives in parser.cpp.
#include "url/url.hpp"

#include "url/idna.hpp"
#include "url/utf8.hpp"

namespace vantrel::url {

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws")
    return 80;
  if (scheme == "https" || scheme == "wss")
    return 443;
  if (scheme == "ftp")
    return 21;
  return std::nullopt;
}

bool Url::is_special() const {
  return is_special_scheme(scheme_);
}

std::string Url::pathname() const {
  if (opaque_path_)
    return *opaque_path_;
  std::string out;
  for (const auto& segment : path_) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::serialize() const {
  std::string out;
  // The sum only sizes the buffer, so an underestimate would cost a reallocation and nothing else.
  // The fixed extras leave room for separators and up to five port digits.
  std::size_t size = scheme_.size() + username_.size() + password_.size() + 8;
  if (host_)
    size += host_->size();
  for (const auto& segment : path_)
    size += segment.size() + 1;
  if (opaque_path_)
    size += opaque_path_->size();
  if (query_)
    size += query_->size() + 1;
  if (fragment_)
    size += fragment_->size() + 1;
  out.reserve(size + 8);

  out += scheme_;
  out.push_back(':');
  // User name, password and port are written only along with a host; without one they are left
  // out.
  if (host_) {
    out += "//";
    // Either part alone needs the "@": a password without a user name gives ":secret@", a user
    // name without a password gives "user@".
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out.push_back(':');
        out += password_;
      }
      out.push_back('@');
    }
    out += *host_;
    if (port_) {
      out.push_back(':');
      out += std::to_string(*port_);
    }
  }
  // Without this, "web+demo:/.//not-a-host/" would serialise as "web+demo://not-a-host/" and come
  // back with a host when parsed again.
  if (!host_ && !opaque_path_ && path_.size() > 1 && path_[0].empty())
    out += "/.";
  if (opaque_path_) {
    out += *opaque_path_;
  } else {
    for (const auto& segment : path_) {
      out.push_back('/');
      out += segment;
    }
  }
  // Presence decides, not length: an empty query still writes its "?", so it stays distinct from
  // an absent one after reparsing. The fragment follows the same rule.
  if (query_) {
    out.push_back('?');
    out += *query_;
  }
  if (fragment_) {
    out.push_back('#');
    out += *fragment_;
  }
  return out;
}

// A blob URL takes the origin of the URL in its path. The recursion stops after one level, because
// the inner scheme has to be http or https.
std::string Url::origin() const {
  if (scheme_ == "blob") {
    auto inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https"))
      return inner->origin();
    return "null";
  }
  // What passes here is http, https, ws, wss or ftp.
  if (!is_special() || scheme_ == "file")
    return "null";
  std::string out = scheme_;
  out += "://";
  if (host_)
    out += *host_;
  if (port_) {
    out.push_back(':');
    out += std::to_string(*port_);
  }
  return out;
}

// Malformed bytes do not fail at the decoding step; they reach the domain processing as U+FFFD.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  return domain_to_ascii_cp(utf8_decode(domain), be_strict);
}

}  // namespace vantrel::url
