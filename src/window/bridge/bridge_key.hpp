// The per-process key that every page-bridge call must carry: 16 random bytes, Z85-encoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/result.hpp"

namespace vantrel {

struct BridgeKey {
  std::string text;  // 20 Z85 characters
};

// Z85 (ZeroMQ RFC 32) encoding. Returns nothing when the length is not a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// Fills a buffer with random bytes; 0 on success, else -1 with errno set (the shape of getentropy).
using EntropySource = int (*)(void* buffer, std::size_t length);

// Draws 16 bytes from the system's entropy source. Fails with the system error.
Result<BridgeKey> make_bridge_key(EntropySource source = nullptr);

}  // namespace vantrel
