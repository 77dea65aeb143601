// The basic URL parser: the URL Standard's state machine, run over the input's code points.
// Validation errors that do not cause failure are not reported; only the outcome matters here.
// State override (used by the URL API's setters) is not supported.
#include <cstdint>
#include <string>

#include "url/host.hpp"
#include "url/percent_encode.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace vantrel::url {
namespace detail {
namespace {

// Parser::run handles one code point per turn under one of these states, starting in kSchemeStart.
// kQuery can be left only for kFragment, and kFragment is never left.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// Lies above U+10FFFF, so it equals no Unicode code point and fails every ASCII test. The states
// can therefore treat the end of the input as one more delimiter.
constexpr char32_t kEof = 0xFFFFFFFF;

// The whole string must be the drive letter: "C:" and "C|" pass, "C:x" does not.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

// kPath rewrites '|' to ':' before it stores the first segment of a file URL, so checks on stored
// paths look for the colon form alone.
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// Whether the code points from `i` on start with a Windows drive letter.
bool starts_with_windows_drive_letter(std::u32string_view input, std::size_t i) {
  // Also covers `i` standing at the end of the input, so the two reads below stay in range.
  if (input.size() < i + 2)
    return false;
  if (!is_ascii_alpha(input[i]) || (input[i + 1] != ':' && input[i + 1] != '|'))
    return false;
  // The letter has to fill a whole segment: "C:", "C|/x" and "C:?q" count, while "C:x" is an
  // ordinary name.
  if (input.size() == i + 2)
    return true;
  const char32_t c = input[i + 2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The segment arrives percent-encoded, but '%' is not in the kPath set, so an escaped dot in the
// input reaches this test unchanged and still counts as a dot.
bool is_single_dot(std::string_view s) {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
         equals_ignoring_ascii_case(s, "%2e%2e");
}

bool is_c0_or_space(char32_t c) {
  return c <= 0x20;
}

}  // namespace

// Good for one run: the result is built in url_ and moved out at the end.
class Parser {
 public:
  Parser(std::u32string input, const Url* base) : input_(std::move(input)), base_(base) {}

  std::optional<Url> run();

 private:
  // An index off either end yields kEof, so the states may look ahead without checking bounds.
  char32_t at(std::ptrdiff_t i) const {
    return (i >= 0 && static_cast<std::size_t>(i) < input_.size()) ? input_[static_cast<std::size_t>(i)]
                                                                   : kEof;
  }
  // The code point after the current one (the first code point of "remaining").
  char32_t next(std::size_t k = 1) const { return at(pointer_ + static_cast<std::ptrdiff_t>(k)); }
  // Reads the scheme set so far, so it means something only once url_.scheme_ has been filled in.
  bool special() const { return is_special_scheme(url_.scheme_); }
  // Drops the last segment, but a file URL never climbs above its drive: {"C:", "a"} becomes
  // {"C:"}, and {"C:"} stays as it is. An empty path is left alone.
  void shorten_path() {
    auto& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0]))
      return;
    if (!path.empty())
      path.pop_back();
  }
  // Needs a non-null base_. Path and query are left to the caller, because how much of them is
  // inherited depends on what follows.
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }
  bool set_port(std::u32string_view digits);

  std::u32string input_;
  // Borrowed and possibly null; it has to stay alive until run() returns.
  const Url* base_;
  Url url_;
  // Signed because stepping back from the first code point gives -1, which the loop's increment
  // turns into 0 again.
  std::ptrdiff_t pointer_ = 0;
};

// Expects ASCII digits only, and at least one, since an empty view would be read as port 0.
// Leading zeros are harmless: "0080" is 80.
bool Parser::set_port(std::u32string_view digits) {
  std::uint32_t port = 0;
  for (char32_t c : digits) {
    port = port * 10 + (c - '0');
    // Tested after each digit, so the value before the next multiplication is at most 65535 and
    // the 32-bit sum cannot wrap, however many digits come. "65536" fails on its last digit.
    if (port > 0xFFFF)
      return false;
  }
  const auto value = static_cast<std::uint16_t>(port);
  if (default_port(url_.scheme_) == value) {
    url_.port_.reset();
  } else {
    url_.port_ = value;
  }
  return true;
}

// Returns nothing at the first failure. Otherwise the states fill url_ piece by piece, and the
// serialised form is computed once at the end.
std::optional<Url> Parser::run() {
  State state = State::kSchemeStart;
  std::u32string buffer;    // scheme, authority and host text
  std::string path_buffer;  // the path segment being built, already percent-encoded
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  // The loop also runs once with the pointer at `size`, where c is kEof, so that the current state
  // can finish its work. A state that does `--pointer_` hands the same code point to the next
  // state, because the increment here undoes the step.
  for (pointer_ = 0;; ++pointer_) {
    const char32_t c = at(pointer_);
    switch (state) {
      case State::kSchemeStart:
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(c));
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --pointer_;
        }
        break;

      case State::kScheme:
        if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ascii_lower(c));
        } else if (c == ':') {
          url_.scheme_ = utf8_encode(buffer);
          buffer.clear();
          // Has to come before the special() tests: "file" is a special scheme too, and would
          // otherwise be sent to the authority states.
          if (url_.scheme_ == "file") {
            state = State::kFile;
          } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (special()) {
            state = State::kSpecialAuthoritySlashes;
          } else if (next() == '/') {
            state = State::kPathOrAuthority;
            ++pointer_;
          } else {
            // No slash after the colon, as in "mailto:x", so the rest is one opaque string instead
            // of a list of segments.
            url_.opaque_path_.emplace();
            state = State::kOpaquePath;
          }
        } else {
          buffer.clear();
          state = State::kNoScheme;
          // What looked like a scheme was not one. In "a/b" the '/' ends the attempt, and the 'a'
          // already consumed has to be read again as part of a path.
          pointer_ = -1;  // start over from the first code point
        }
        break;

      case State::kNoScheme:
        // Without a scheme the input needs a base to resolve against, and a base with an opaque
        // path has no segments to resolve into, so only a fragment can be added to it.
        if (!base_ || (base_->has_opaque_path() && c != '#'))
          return std::nullopt;
        if (base_->has_opaque_path() && c == '#') {
          url_.scheme_ = base_->scheme_;
          url_.path_ = base_->path_;
          url_.opaque_path_ = base_->opaque_path_;
          url_.query_ = base_->query_;
          url_.fragment_.emplace();
          state = State::kFragment;
        } else if (base_->scheme_ != "file") {
          state = State::kRelative;
          --pointer_;
        } else {
          state = State::kFile;
          --pointer_;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && next() == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state = State::kRelative;
          --pointer_;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --pointer_;
        }
        break;

      case State::kRelative:
        // Copied before anything else because special() below depends on it. Both ways into this
        // state have already found base_ non-null, so it is used unchecked here and in
        // kRelativeSlash.
        url_.scheme_ = base_->scheme_;
        if (c == '/' || (special() && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          copy_authority_from_base();
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            // The input brings its own path, so the base's query and last segment go: "x" against
            // "/a/b?q" gives "/a/x". At the end of the input this is skipped, and empty input
            // keeps the base's path and query.
            url_.query_.reset();
            shorten_path();
            state = State::kPath;
            --pointer_;
          }
        }
        break;

      case State::kRelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          copy_authority_from_base();
          state = State::kPath;
          --pointer_;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        if (c == '/' && next() == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state = State::kSpecialAuthorityIgnoreSlashes;
          --pointer_;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --pointer_;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          // A second '@' means the first one belonged to the credentials.
          std::string& first_target = password_token_seen ? url_.password_ : url_.username_;
          if (at_sign_seen)
            first_target += "%40";
          at_sign_seen = true;
          for (char32_t cp : buffer) {
            // Only the first colon separates username from password. Later ones are encoded, so
            // "u:p:q" gives the password "p%3Aq".
            if (cp == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_append(password_token_seen ? url_.password_ : url_.username_, cp,
                                  EncodeSet::kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty())
            return std::nullopt;
          pointer_ -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer.push_back(c);
        }
        break;

      case State::kHost:
        // Inside brackets a colon belongs to an IPv6 address, as in "[::1]:80", where only the
        // last colon starts the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty())
            return std::nullopt;
          auto host = parse_host(buffer, !special());
          if (!host)
            return std::nullopt;
          url_.host_ = std::move(*host);
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --pointer_;
          // Only special schemes insist on a host; for the others the empty buffer goes on to
          // parse_host.
          if (special() && buffer.empty())
            return std::nullopt;
          auto host = parse_host(buffer, !special());
          if (!host)
            return std::nullopt;
          url_.host_ = std::move(*host);
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[')
            inside_brackets = true;
          if (c == ']')
            inside_brackets = false;
          buffer.push_back(c);
        }
        break;

      case State::kPort:
        if (is_ascii_digit(c)) {
          buffer.push_back(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            if (!set_port(buffer))
              return std::nullopt;
            buffer.clear();
          }
          state = State::kPathStart;
          --pointer_;
        } else {
          return std::nullopt;
        }
        break;

      case State::kFile:
        url_.scheme_ = "file";
        // A file URL gets an empty host rather than none; the branches below may replace it with
        // the base's.
        url_.host_.emplace();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base_ && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url_.query_.reset();
            if (!starts_with_windows_drive_letter(input_, static_cast<std::size_t>(pointer_))) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state = State::kPath;
            --pointer_;
          }
        } else {
          state = State::kPath;
          --pointer_;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base_ && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            if (!starts_with_windows_drive_letter(input_, static_cast<std::size_t>(pointer_)) &&
                !base_->path_.empty() && is_normalized_windows_drive_letter(base_->path_[0])) {
              url_.path_.push_back(base_->path_[0]);
            }
          }
          state = State::kPath;
          --pointer_;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer_;
          if (buffer.size() == 2 && is_ascii_alpha(buffer[0]) && (buffer[1] == ':' || buffer[1] == '|')) {
            // A drive letter, not a host: it becomes the first path segment.
            path_buffer = utf8_encode(buffer);
            buffer.clear();
            // Goes past kPathStart because the segment is already filled in; the delimiter read
            // again next closes it.
            state = State::kPath;
          } else if (buffer.empty()) {
            url_.host_.emplace();
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, !special());
            if (!host)
              return std::nullopt;
            if (*host == "localhost")
              host->clear();
            url_.host_ = std::move(*host);
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer.push_back(c);
        }
        break;

      case State::kPathStart:
        if (special()) {
          state = State::kPath;
          if (c != '/' && c != '\\')
            --pointer_;
        } else if (c == '?') {
          url_.query_.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url_.fragment_.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/')
            --pointer_;
        }
        break;

      case State::kPath:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          // A dot segment that ends the path leaves an empty segment behind, which keeps the
          // trailing slash: "/a/b/.." becomes {"a", ""}, that is "/a/". If a slash follows, the
          // next segment supplies the ending instead.
          if (is_double_dot(path_buffer)) {
            shorten_path();
            if (!slash)
              url_.path_.emplace_back();
          } else if (is_single_dot(path_buffer) && !slash) {
            url_.path_.emplace_back();
          } else if (!is_single_dot(path_buffer)) {
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(path_buffer))
              path_buffer[1] = ':';
            url_.path_.push_back(std::move(path_buffer));
          }
          // The string may have been moved from, which leaves its content unspecified, so it is
          // cleared before the next segment starts.
          path_buffer.clear();
          if (c == '?') {
            url_.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::kFragment;
          }
        } else {
          percent_encode_append(path_buffer, c, EncodeSet::kPath);
        }
        break;

      case State::kOpaquePath:
        if (c == '?') {
          url_.query_.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url_.fragment_.emplace();
          state = State::kFragment;
        } else if (c == ' ') {
          // A space right before the query or fragment would be lost as trailing space when the
          // serialisation is parsed again, so that one is escaped.
          const char32_t following = next();
          *url_.opaque_path_ += (following == '?' || following == '#') ? "%20" : " ";
        } else if (c != kEof) {
          // Only control characters and non-ASCII are escaped here; quotes and angle brackets stay
          // literal, unlike in a segmented path.
          percent_encode_append(*url_.opaque_path_, c, EncodeSet::kC0Control);
        }
        break;

      case State::kQuery:
        if (c == '#') {
          url_.fragment_.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          // For special schemes the set also contains the apostrophe.
          percent_encode_append(*url_.query_, c, special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
        }
        break;

      case State::kFragment:
        if (c != kEof)
          percent_encode_append(*url_.fragment_, c, EncodeSet::kFragment);
        break;
    }
    // A state that stepped back at the end of the input leaves the pointer below `size`, so its
    // successor still gets a turn with kEof.
    if (pointer_ >= size)
      break;
  }
  url_.href_ = url_.serialize();
  // The explicit move is needed because url_ is a member, which a return statement would copy.
  return std::move(url_);
}

}  // namespace detail

std::optional<Url> parse(std::string_view input, const Url* base) {
  std::u32string text = utf8_decode(input);
  // Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere.
  std::size_t begin = 0, end = text.size();
  // Input made up only of such characters shrinks to nothing, and then parses only against a base.
  while (begin < end && detail::is_c0_or_space(text[begin]))
    ++begin;
  while (end > begin && detail::is_c0_or_space(text[end - 1]))
    --end;
  std::u32string cleaned;
  cleaned.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const char32_t c = text[i];
    if (c != '\t' && c != '\n' && c != '\r')
      cleaned.push_back(c);
  }
  return detail::Parser(std::move(cleaned), base).run();
}

}  // namespace vantrel::url
