/*
 * Quotes strings as JSON and reads a JSON object into two maps, one of decoded strings and one of
 * numbers kept as text. A cursor moves forward through the input, and the first failed read ends
 * the whole parse, so a partly filled object is not returned. Members of other kinds are checked
 * for form and then dropped. Number text is converted only when a member is asked for, so range
 * errors surface there and not during parsing.
 */
#include "window/bridge/json_text.hpp"

#include <charconv>
#include <vector>

namespace vantrel::window {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kHex[(code >> shift) & 0xF];
}

// Does not check for surrogates; read_string replaces them before calling.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A cursor over JSON text. Every read either consumes a well-formed piece or reports failure.
class Reader {
 public:
  // Keeps a view, not a copy, so the text must outlive the reader.
  explicit Reader(std::string_view text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool at_end() const { return pos_ == text_.size(); }
  // Returns NUL at the end of the text, which a real NUL byte in the input also gives; eat
  // therefore tests at_end as well.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool eat(char c) {
    if (peek() != c || at_end())
      return false;
    ++pos_;
    return true;
  }

  // Appends to `out` without clearing it, so callers pass a fresh string. On failure both `out`
  // and the position may have moved part of the way, and the parse has to be abandoned.
  bool read_string(std::string& out) {
    if (!eat('"'))
      return false;
    while (!at_end()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"')
        return true;
      // JSON requires control characters to be escaped. Bytes from 0x80 up are copied as they are,
      // with no check that they form valid UTF-8.
      if (c < 0x20)
        return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_end())
        return false;
      char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t code = 0;
          if (!read_hex4(code))
            return false;
          if (code >= 0xD800 && code <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            // Remembered so that a second escape which is no low half can be read again as a
            // character of its own.
            std::size_t mark = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (!read_hex4(low))
              return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = mark;  // not a pair: the high half stands alone
            }
          }
          // A lone surrogate has no UTF-8 form.
          if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
          append_utf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  // Checks the form and hands back the raw text, so fractions, exponents and values too large for
  // an integer are all accepted here.
  bool read_number(std::string& out) {
    std::size_t start = pos_;
    eat('-');
    // A leading zero must stand alone: "012" is read as "0", and the caller then fails on the "1"
    // where it expects a separator.
    if (eat('0')) {
    } else if (!digits()) {
      return false;
    }
    if (eat('.') && !digits())
      return false;
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (!eat('+'))
        eat('-');
      if (!digits())
        return false;
    }
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  // Skips one value of any kind. Nesting is tracked on a stack of its own rather than by recursion, so a
  // deeply nested payload cannot exhaust the call stack.
  bool skip_value() {
    std::vector<char> open;  // the closing bracket each open container waits for
    // Each pass starts where a value is due. For [1,{"a":2}] the stack gets "]", 1 and its comma
    // are passed, "}" is pushed and the name "a" consumed; after 2 both brackets close, the stack
    // is empty and the skip is done.
    for (;;) {
      skip_space();
      char c = peek();
      if (c == '{' || c == '[') {
        ++pos_;
        skip_space();
        char close = c == '{' ? '}' : ']';
        // An empty container is a finished value already and is not pushed; it may in turn end the
        // containers around it.
        if (eat(close)) {
          if (!after_value(open))
            return false;
          if (open.empty())
            return true;
          continue;
        }
        // For an object the first name and colon are consumed here, which keeps the rule that a
        // pass starts at a value.
        open.push_back(close);
        if (close == '}' && !member_name())
          return false;
        continue;
      }
      std::string ignored;
      bool ok = false;
      if (c == '"') {
        ok = read_string(ignored);
      } else if (c == 't') {
        ok = literal("true");
      } else if (c == 'f') {
        ok = literal("false");
      } else if (c == 'n') {
        ok = literal("null");
      } else {
        // Any other character, and the end of the text, lands here and fails for want of a digit.
        ok = read_number(ignored);
      }
      if (!ok || !after_value(open))
        return false;
      if (open.empty())
        return true;
    }
  }

 private:
  bool digits() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
      ++pos_;
    return pos_ > start;
  }
  bool literal(std::string_view word) {
    // A word with more letters after it, such as "truex", passes here and fails at the caller's
    // separator check.
    if (text_.substr(pos_, word.size()) != word)
      return false;
    pos_ += word.size();
    return true;
  }
  bool read_hex4(std::uint32_t& code) {
    // The position never passes the end, so this unsigned subtraction cannot wrap.
    if (text_.size() - pos_ < 4)
      return false;
    for (int i = 0; i < 4; ++i) {
      char h = text_[pos_++];
      std::uint32_t v;
      if (h >= '0' && h <= '9') {
        v = h - '0';
      } else if (h >= 'a' && h <= 'f') {
        v = h - 'a' + 10;
      } else if (h >= 'A' && h <= 'F') {
        v = h - 'A' + 10;
      } else {
        return false;
      }
      // Builds on the value passed in, so callers start it at 0.
      code = code * 16 + v;
    }
    return true;
  }
  // `"name" :` inside an object being skipped.
  bool member_name() {
    skip_space();
    std::string ignored;
    if (!read_string(ignored))
      return false;
    skip_space();
    return eat(':');
  }
  // After a value inside containers: closes as many as end here, then expects "," and the next entry.
  bool after_value(std::vector<char>& open) {
    for (;;) {
      // At the outermost level whatever follows is left unread for parse_json_object to judge.
      if (open.empty())
        return true;
      skip_space();
      if (eat(open.back())) {
        open.pop_back();
        continue;
      }
      if (!eat(','))
        return false;
      // In an array the next pass must find a value after the comma, so "[1,]" fails there; an
      // object needs its next name first.
      return open.back() == '}' ? member_name() : true;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where plain char is signed, bytes from 0x80 up would be negative and pass for control
    // characters below.
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      // Escaped so that the result holds no HTML markup when placed in a page; a JSON reader
      // decodes the same characters.
      case '<':
      case '>':
      case '&':
        append_escape(out, c);
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          append_escape(out, c);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 end a line in older script parsers.
          append_escape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
          // Skips the other two bytes of the three-byte character; the loop's own increment covers
          // the first.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// Also returns nothing when the member exists but is not a string.
std::optional<std::string> JsonObject::string_member(const std::string& name) const {
  auto it = strings_.find(name);
  if (it == strings_.end())
    return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> JsonObject::uint32_member(const std::string& name) const {
  auto it = numbers_.find(name);
  if (it == numbers_.end())
    return std::nullopt;
  const std::string& text = it->second;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check turns away "1.5" and "1e3", where conversion stops early; 4294967296 fails as
  // out of range.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '-') {
    return std::nullopt;
  }
  return value;
}

std::optional<JsonObject> parse_json_object(std::string_view text) {
  Reader in(text);
  JsonObject object;
  in.skip_space();
  if (!in.eat('{'))
    return std::nullopt;
  in.skip_space();
  if (!in.eat('}')) {
    for (;;) {
      in.skip_space();
      std::string name;
      if (!in.read_string(name))
        return std::nullopt;
      in.skip_space();
      if (!in.eat(':'))
        return std::nullopt;
      in.skip_space();
      // Clearing both maps makes the last duplicate win even when its kind differs:
      // {"a":1,"a":"x"} keeps only the string, and a later null leaves no "a" at all.
      object.strings_.erase(name);
      object.numbers_.erase(name);
      char c = in.peek();
      if (c == '"') {
        std::string value;
        if (!in.read_string(value))
          return std::nullopt;
        object.strings_[name] = std::move(value);
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        std::string value;
        if (!in.read_number(value))
          return std::nullopt;
        object.numbers_[name] = std::move(value);
      } else if (!in.skip_value()) {
        return std::nullopt;
      }
      in.skip_space();
      if (in.eat('}'))
        break;
      // After a comma the next pass insists on a name, so a trailing comma is an error.
      if (!in.eat(','))
        return std::nullopt;
    }
  }
  in.skip_space();
  // Anything but white space after the closing brace rejects the whole text.
  if (!in.at_end())
    return std::nullopt;
  return object;
}

}  // namespace vantrel::window
