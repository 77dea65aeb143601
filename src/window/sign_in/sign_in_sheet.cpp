/*
 * Composes the wording of the sheet that asks for a user name and password. The address from
 * challenge_address goes into the heading, while the realm passes through realm_for_display and,
 * if something remains, stands in quotation marks on its own line. That filter walks the realm one
 * UTF-8 sequence at a time. The functions share no state, so the result depends on the arguments
 * alone.
 */
#include "window/sign_in/sign_in_sheet.hpp"

namespace vantrel {
namespace {

constexpr std::size_t kRealmCharacters = 80;

// The length of the UTF-8 sequence that starts at `text[at]`, or 0 when it is not a valid one.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80             ? 1
                       : (lead & 0xE0) == 0xC0 ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
  // C0 and C1 could only begin overlong forms of ASCII, and leads above F4 lie beyond U+10FFFF.
  // The size test must come before the loop, which would otherwise read past the end of a cut-off
  // sequence.
  if (length == 0 || lead == 0xC0 || lead == 0xC1 || lead > 0xF4 || at + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
      return 0;
  }
  return length;
}

// Expects one whole sequence as utf8_length measured it, so `character` is not empty and a C2 lead
// has its second byte. C2 80 to C2 9F count as controls; C2 A0, the no-break space, passes.
bool is_control(std::string_view character) {
  auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1)
    return first < 0x20 || first == 0x7F;
  // C1 controls, and the bidirectional overrides and isolates that would reorder the quoted text.
  if (character == "\xC2\x85" || (first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0))
    return true;
  // The last two, E2 80 A8 and E2 80 A9, are the line and paragraph separators, which could break
  // the quoted line.
  return character == "\xE2\x80\xAA" || character == "\xE2\x80\xAB" || character == "\xE2\x80\xAC" ||
         character == "\xE2\x80\xAD" || character == "\xE2\x80\xAE" || character == "\xE2\x81\xA6" ||
         character == "\xE2\x81\xA7" || character == "\xE2\x81\xA8" || character == "\xE2\x81\xA9" ||
         character == "\xE2\x80\xA8" || character == "\xE2\x80\xA9";
}

}  // namespace

std::string challenge_address(std::string_view scheme, std::string_view host, std::uint16_t port) {
  std::string text = std::string(scheme) + "://" + std::string(host);
  bool default_port = (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
  // Port 0 means no port to show: https with 443 or 0 gives no suffix, with 8443 it gives ":8443".
  if (!default_port && port != 0)
    text += ":" + std::to_string(port);
  return text;
}

std::string realm_for_display(std::string_view realm) {
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < realm.size();) {
    std::size_t length = utf8_length(realm, at);
    if (length == 0) {
      // Skips a single byte, so a valid character right after a broken one is still found.
      ++at;
      continue;
    }
    std::string_view character = realm.substr(at, length);
    at += length;
    if (is_control(character))
      continue;
    // Tested only when another displayable character turns up: exactly 80 stay whole, and an 81st
    // becomes the ellipsis. Dropped characters don't count.
    if (characters == kRealmCharacters) {
      shown += "\xE2\x80\xA6";
      break;
    }
    shown += character;
    ++characters;
  }
  return shown;
}

SignInSheetText sign_in_sheet_text(const Challenge& challenge, std::uint16_t port, std::string_view realm) {
  SignInSheetText text;
  std::string address = challenge_address(challenge.scheme, challenge.host, port);
  std::string quoted = realm_for_display(realm);
  if (challenge.for_proxy) {
    text.title = "Proxy Sign In";
    text.heading = "The proxy " + address + " asks for a user name and password.";
    // Tests the filtered realm, so one made only of dropped characters gets no line of empty
    // quotes.
    if (!quoted.empty())
      text.realm_line = "The proxy says: \xE2\x80\x9C" + quoted + "\xE2\x80\x9D";
  } else {
    text.title = "Sign In";
    text.heading = address + " asks for a user name and password.";
    if (!quoted.empty())
      text.realm_line = "The site says: \xE2\x80\x9C" + quoted + "\xE2\x80\x9D";
  }
  if (challenge.failed_attempts > 0)
    text.retry_note = "The user name or password was not accepted. Try again.";
  text.user_label = "User name";
  text.password_label = "Password";
  text.remember_label = "Remember this password";
  text.submit_label = "Sign In";
  text.cancel_label = "Cancel";
  return text;
}

}  // namespace vantrel
