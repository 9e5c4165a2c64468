// Tests of the record-end scanner against a byte-by-byte walk, around block
// boundaries and quotes that span blocks.
#include "rowsift/recordscan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The positions of record-ending line feeds, walking byte by byte.
std::vector<std::size_t> WalkedEnds(const std::string& text, std::size_t begin) {
  std::vector<std::size_t> ends;
  bool quoted = false;
  for (std::size_t i = begin; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == '\n' && !quoted) ends.push_back(i);
  }
  return ends;
}

std::vector<std::size_t> ScannedEnds(const std::string& text, std::size_t begin) {
  tw::RecordEndScanner scanner;
  const auto* base = reinterpret_cast<const unsigned char*>(text.data());
  scanner.Reset(base, begin, text.size());
  std::vector<std::size_t> ends;
  for (;;) {
    std::size_t at = scanner.Next();
    if (at == text.size()) break;
    ends.push_back(at);
  }
  return ends;
}

TEST(RecordEndScannerTest, MatchesAByteWalk) {
  std::mt19937 random(3);
  const char alphabet[] = {'a', ',', '"', '\n', '\r', 'x', '\0', '\xff'};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    std::size_t n = random() % 300;
    for (std::size_t i = 0; i < n; ++i) text += alphabet[random() % 8];
    std::size_t begin = n == 0 ? 0 : random() % (n + 1);
    // A scan starts at a record start: make the byte before `begin` a record end.
    if (begin > 0) text[begin - 1] = '\n';
    std::vector<std::size_t> walked = WalkedEnds(text, begin);
    ASSERT_EQ(ScannedEnds(text, begin), walked) << "round " << round;
  }
}

TEST(RecordEndScannerTest, QuotesSpanningBlocks) {
  std::string text = "a,\"" + std::string(100, 'q') + "\n" + std::string(100, 'r') + "\"\nb\n";
  std::vector<std::size_t> ends = ScannedEnds(text, 0);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], text.size() - 3);
  EXPECT_EQ(ends[1], text.size() - 1);
}

TEST(RecordEndScannerTest, ClassifyBlockMasks) {
  std::string block(64, 'x');
  block[0] = '"';
  block[17] = '\n';
  block[63] = '"';
  std::uint64_t quotes = 0;
  std::uint64_t lineFeeds = 0;
  tw::ClassifyBlock(reinterpret_cast<const unsigned char*>(block.data()), &quotes, &lineFeeds);
  EXPECT_EQ(quotes, (std::uint64_t{1} << 63) | 1u);
  EXPECT_EQ(lineFeeds, std::uint64_t{1} << 17);
}

}  // namespace
