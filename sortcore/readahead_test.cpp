// Tests of the background read: every byte arrives in order, the end of a file that
// is shorter than asked is told, and the caller may look at the pieces while the rest
// is still being read.
#include "sortcore/readahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return bytes;
}

// Reads `want` bytes of a file of `size` bytes through BackgroundRead, checking each
// piece as it comes; returns what arrived.
std::string ReadThrough(std::size_t size, std::int64_t want, int* looks) {
  twtest::TempFolder folder;
  const std::string path = folder.File("input.bin");
  const std::string bytes = Pattern(size);
  twtest::WriteFileBytes(path, bytes);
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  EXPECT_NE(file, plat::kNoFile);
  std::vector<char> into(static_cast<std::size_t>(want) + 1, 'x');
  tw::BackgroundRead read;
  EXPECT_TRUE(read.Start(file, into.data(), want));
  std::int64_t have = 0;
  bool ended = false;
  *looks = 0;
  while (!ended) {
    const std::int64_t got = read.WaitBeyond(have, &ended);
    EXPECT_GE(got, have);
    if (got < have) break;
    // The bytes handed over are final: compare them now, while the rest is read.
    EXPECT_EQ(std::string(into.data() + have, static_cast<std::size_t>(got - have)),
              bytes.substr(static_cast<std::size_t>(have), static_cast<std::size_t>(got - have)));
    have = got;
    ++*looks;
  }
  read.Finish();
  EXPECT_FALSE(read.Active());
  plat::CloseFile(file);
  EXPECT_EQ(into[static_cast<std::size_t>(want)], 'x');  // nothing written past the span
  return std::string(into.data(), static_cast<std::size_t>(have));
}

TEST(BackgroundReadTest, TheWholeSpanArrivesInPieces) {
  const std::size_t size = 3 * tw::BackgroundRead::kPiece + 12345;
  int looks = 0;
  EXPECT_EQ(ReadThrough(size, static_cast<std::int64_t>(size), &looks), Pattern(size));
  EXPECT_GE(looks, 1);
}

TEST(BackgroundReadTest, AFileShorterThanAskedEndsEarly) {
  const std::size_t size = tw::BackgroundRead::kPiece + 100;
  int looks = 0;
  EXPECT_EQ(ReadThrough(size, static_cast<std::int64_t>(size) + 5000, &looks), Pattern(size));
}

TEST(BackgroundReadTest, PartOfAFileAndNothingAtAll) {
  int looks = 0;
  EXPECT_EQ(ReadThrough(100000, 777, &looks), Pattern(100000).substr(0, 777));
  EXPECT_EQ(ReadThrough(10, 0, &looks), "");
}

}  // namespace
