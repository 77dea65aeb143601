/*
 * Draws 16 random bytes and turns them into printable key text, or passes on the system's error.
 * The encoder works on whole four-byte groups, which the fixed buffer size satisfies. A caller can
 * supply its own entropy source in place of the system's.
 */
#include "window/bridge/bridge_key.hpp"

// getentropy: <sys/random.h> declares it on macOS and on glibc alike (glibc also has it in <unistd.h>, macOS
// does not).
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace vantrel {
namespace {

constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0)
    return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Bytes are joined big-endian, widened first so that the shift by 24 cannot overflow a signed
    // int.
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char chunk[5];
    // Remainders come out lowest digit first, hence the backward fill: bytes 0, 0, 0, 86 give
    // "00011". Five digits suffice because 85^5 exceeds 2^32.
    for (int j = 4; j >= 0; --j) {
      chunk[j] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(chunk, 5);
  }
  return out;
}

Result<BridgeKey> make_bridge_key(EntropySource source) {
  std::array<std::uint8_t, 16> bytes{};
  if (source == nullptr)
    source = &getentropy;
  if (source(bytes.data(), bytes.size()) != 0) {
    // Saved at once, since building the message could change errno.
    int err = errno;
    return make_error("Entropy",
                      std::string("failed to generate the page bridge key: ") + std::strerror(err));
  }
  return BridgeKey{*z85_encode(bytes)};
}

}  // namespace vantrel
