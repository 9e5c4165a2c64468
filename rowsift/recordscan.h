// Finding the ends of CSV records in narrow text, 64 bytes at a time.
//
// A record ends at the first line feed outside double quotes. Since that line feed
// is itself outside quotes, the quote state at every record start is "outside", and
// the line feeds that end records are exactly the line feeds at which an even number
// of double quotes lies between the scan's start and them. For each block of 64
// bytes the scanner builds bit masks of its line feeds and quotes (with SSE2 compares
// where the processor has them), turns the quote mask into an inside-quotes mask by
// a prefix XOR, and keeps the line feeds outside quotes as the block's record ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw {

class RecordEndScanner {
 public:
  // Starts a scan of base[begin, end); `begin` is the start of a record.
  void Reset(const unsigned char* base, std::size_t begin, std::size_t end);
  // The position of the next line feed that ends a record, or the end of the scan
  // when there is none before it.
  std::size_t Next();
  // The end the scan was started with.
  std::size_t end() const { return end_; }

 private:
  bool LoadNextBlock();

  const unsigned char* base_ = nullptr;
  std::size_t end_ = 0;         // where the data ends
  std::size_t blockStart_ = 0;  // position of bit 0 of the current block's masks
  std::size_t nextBlock_ = 0;   // where the next block begins
  std::uint64_t ends_ = 0;      // record-ending line feeds of the block not yet given
  std::uint64_t inside_ = 0;    // all ones when the next block begins inside quotes
};

// The quote and line-feed masks of 64 bytes (bit i for byte i).
void ClassifyBlock(const unsigned char* bytes, std::uint64_t* quotes, std::uint64_t* lineFeeds);

}  // namespace tw
