// Character boundaries of Shift_JIS file data, shared by every comparison that must
// know them (the ignore-case folding of string keys and lines).
//
// File data is Shift_JIS on both platforms, so this rule is applied to file bytes
// everywhere; it is unrelated to the command-line rule of common/words.h, which
// follows the platform's narrow encoding and is off on Linux.
#pragma once

#include <cstddef>

namespace tw {

// A byte 0x81-0x9F or 0xE0-0xFC starts a character of two bytes.
constexpr bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// An ASCII capital letter as its small letter; every other byte unchanged. Callers
// apply it only to bytes that are characters of their own (never to the second
// byte of a two-byte character).
constexpr unsigned char FoldAsciiLetter(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace tw
