/*
 * Draws 16 random bytes, sets the version and variant bits, and prints the bytes as lower-case
 * hex, with or without hyphens.
 */
#include "platform/random_uuid.hpp"

#include <openssl/rand.h>

#include <array>
#include <cstdint>

namespace vesko::platform {
namespace {

Result<std::string> random_uuid(bool hyphens) {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return fail("Could not draw random bytes from the system");
  }
  // Only the high nibble of byte 6 and the top two bits of byte 8 are overwritten; for example,
  // 0xA7 becomes 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, which gives 36 characters instead of 32.
    if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace

Result<std::string> random_uuid_simple() {
  return random_uuid(false);
}

Result<std::string> random_uuid_hyphenated() {
  return random_uuid(true);
}

}  // namespace vesko::platform
