// The default window icon, compiled into the program (generated at build time by tools/icons).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

inline constexpr std::uint32_t kDefaultIconSize = 512;
inline constexpr std::size_t kDefaultIconBytes = std::size_t{kDefaultIconSize} * kDefaultIconSize * 4;

extern const std::uint8_t kDefaultIconPixels[kDefaultIconBytes];

}  // namespace vantrel
