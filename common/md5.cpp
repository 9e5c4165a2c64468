// MD5 message digest (RFC 1321), used to name run files and list files after the
// work folder they live in. Written from the RFC: 64-byte blocks, four rounds of
// sixteen steps, padding with 0x80 and zeros, the bit length as a 64-bit little-endian
// number, and the four state words put out little-endian.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/workfile.h"

namespace tw {
namespace {

// The shift amounts of the 64 steps, four per round repeated four times.
constexpr std::uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,  // round 1
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,  // round 2
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,  // round 3
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,  // round 4
};

// T[i] = floor(2^32 * abs(sin(i + 1))), the table of the RFC.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The running state of one digest.
struct Md5State {
  std::uint32_t words[4];  // A, B, C, D
};

std::uint32_t RotateLeft(std::uint32_t value, std::uint32_t count) {
  return (value << count) | (value >> (32 - count));
}

std::uint32_t LoadLittleEndian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void StoreLittleEndian(std::uint32_t value, unsigned char* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Processes one 64-byte block.
void TransformBlock(Md5State* state, const unsigned char* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
  std::uint32_t a = state->words[0];
  std::uint32_t b = state->words[1];
  std::uint32_t c = state->words[2];
  std::uint32_t d = state->words[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int k;
    if (i < 16) {
      f = (b & c) | (~b & d);
      k = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      k = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      k = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      k = (7 * i) % 16;
    }
    std::uint32_t rotated = RotateLeft(a + f + x[k] + kSine[i], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state->words[0] += a;
  state->words[1] += b;
  state->words[2] += c;
  state->words[3] += d;
}

}  // namespace

void ComputeMd5(const void* data, std::size_t n, unsigned char digest[16]) {
  Md5State state = {{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}};
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  std::size_t whole = n - n % 64;
  for (std::size_t offset = 0; offset < whole; offset += 64) TransformBlock(&state, bytes + offset);

  // The tail, the 0x80 byte, zeros up to 56 bytes modulo 64, and the bit length.
  unsigned char tail[128] = {};
  std::size_t rest = n - whole;
  if (rest > 0) std::memcpy(tail, bytes + whole, rest);
  tail[rest] = 0x80;
  std::size_t tailLength = rest < 56 ? 64 : 128;
  std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
  for (int i = 0; i < 8; ++i)
    tail[tailLength - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  for (std::size_t offset = 0; offset < tailLength; offset += 64) {
    TransformBlock(&state, tail + offset);
  }
  for (int i = 0; i < 4; ++i) StoreLittleEndian(state.words[i], digest + 4 * i);
}

std::string PathDigest(const std::string& text) {
  unsigned char digest[16];
  ComputeMd5(text.data(), text.size(), digest);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
  return std::string(hex, 32);
}

}  // namespace tw
