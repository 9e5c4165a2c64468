// Finding the ends of CSV records in narrow text, 64 bytes at a time.
#include "rowsift/recordscan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {
namespace {

// Each block is 64 bytes so that one bit per byte fits a 64-bit mask, with bit i standing for byte
// blockStart_ + i.
constexpr std::size_t kBlock = 64;

// Bit i is set when an odd number of the bits 0..i of x are set.
std::uint64_t PrefixXor(std::uint64_t x) {
  // Doubling shifts spread the parity upward. Quotes at bits 2 and 5 give 0b011100: bits 2 to 4
  // are set, and bit 5 is clear because the count reaches two there.
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// __builtin_ctzll has no defined result for zero. Next calls it only after its loop has made ends_
// nonzero.
int LowestBit(std::uint64_t x) {
  return __builtin_ctzll(x);
}

}  // namespace

void ClassifyBlock(const unsigned char* bytes, std::uint64_t* quotes, std::uint64_t* lineFeeds) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  std::uint64_t q = 0;
  std::uint64_t l = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    // The compare's movemask gives one bit per byte of the 16; shifting it by 16*i keeps bit i of
    // the mask for byte i of the block.
    q |= static_cast<std::uint64_t>(
             static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quote))))
         << (16 * i);
    l |= static_cast<std::uint64_t>(
             static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineFeed))))
         << (16 * i);
  }
  *quotes = q;
  *lineFeeds = l;
#else
  std::uint64_t q = 0;
  std::uint64_t l = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    q |= static_cast<std::uint64_t>(bytes[i] == '"') << i;
    l |= static_cast<std::uint64_t>(bytes[i] == '\n') << i;
  }
  *quotes = q;
  *lineFeeds = l;
#endif
}

// The masks start empty and inside_ starts at zero, since `begin` is a record start and so lies
// outside quotes.
void RecordEndScanner::Reset(const unsigned char* base, std::size_t begin, std::size_t end) {
  base_ = base;
  end_ = end;
  blockStart_ = begin;
  nextBlock_ = begin;
  ends_ = 0;
  inside_ = 0;
}

bool RecordEndScanner::LoadNextBlock() {
  if (nextBlock_ >= end_) return false;
  std::uint64_t quotes;
  std::uint64_t lineFeeds;
  const std::size_t available = end_ - nextBlock_;
  if (available >= kBlock) {
    ClassifyBlock(base_ + nextBlock_, &quotes, &lineFeeds);
  } else {
    // When fewer than 64 bytes remain, they are copied into a zeroed block, so no bit can appear
    // past end_.
    unsigned char last[kBlock] = {};  // zero bytes are neither quotes nor line feeds
    std::memcpy(last, base_ + nextBlock_, available);
    ClassifyBlock(last, &quotes, &lineFeeds);
  }
  // When the previous block ended inside quotes, XOR with all ones flips this block's parity.
  const std::uint64_t inside = PrefixXor(quotes) ^ inside_;
  // Bit 63 tells whether the block ends inside quotes. It is spread to all ones or all zeros so
  // that the next block's XOR can use it.
  inside_ = (inside >> 63) != 0 ? ~std::uint64_t{0} : 0;
  ends_ = lineFeeds & ~inside;
  blockStart_ = nextBlock_;
  // nextBlock_ may run past end_ on the last block; the check at the top of LoadNextBlock stops
  // the scan there.
  nextBlock_ += kBlock;
  return true;
}

std::size_t RecordEndScanner::Next() {
  // Blocks without a record-ending line feed are skipped, so a long quoted field costs one load
  // per 64 bytes.
  while (ends_ == 0) {
    if (!LoadNextBlock()) return end_;
  }
  const std::size_t at = blockStart_ + static_cast<std::size_t>(LowestBit(ends_));
  // This clears the lowest set bit, the end just taken, so each end is given once.
  ends_ &= ends_ - 1;
  return at < end_ ? at : end_;
}

}  // namespace tw
