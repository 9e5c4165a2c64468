// Tests of the MD5 digest: the seven test vectors of RFC 1321, the lengths around
// the padding boundaries, and bytes that are not text.
#include <gtest/gtest.h>

#include <string>

#include "common/workfile.h"

namespace {

struct DigestCase {
  std::string text;
  const char* digest;
};

// PathDigest prints each byte with "%02X", so the expected digests are uppercase hex; even the
// empty string is padded out to one whole block.
TEST(PathDigest, RfcTestSuite) {
  const DigestCase cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const DigestCase& c : cases) EXPECT_EQ(tw::PathDigest(c.text), c.digest) << c.text;
}

TEST(PathDigest, LengthsAroundThePaddingBoundaries) {
  // In ComputeMd5, 55 bytes leave room in one tail block for 0x80 and the 8-byte length
  // (55+1+8=64). A remainder of 56 or 63 bytes needs a 128-byte tail. 64 and 128 bytes are whole
  // blocks followed by a tail of padding only.
  const DigestCase cases[] = {
      {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
      {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
      {std::string(63, 'a'), "B06521F39153D618550606BE297466D5"},
      {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
      {std::string(65, 'a'), "C743A45E0D2E6A95CB859ADAE0248435"},
      {std::string(127, 'a'), "020406E1D05CDC2AA287641F7AE2CC39"},
      {std::string(128, 'a'), "E510683B3F5FFE4093D021808BC6FF70"},
      {std::string(1000000, 'a'), "7707D6AE4E027C70EEA2A935C2296F21"},
      {std::string("\x00\x01\x02\xff", 4), "0416DAB819887333AF831F8C765AC2AE"},
      {"C:\\Temp\\", "5756424040D9DE29899C2D957239699C"},
  };
  // The failure message shows the length rather than the text, since one text is a million bytes
  // and another is not printable.
  for (const DigestCase& c : cases) EXPECT_EQ(tw::PathDigest(c.text), c.digest) << c.text.size();
}

TEST(ComputeMd5, GivesTheDigestBytesInOrder) {
  unsigned char digest[16];
  tw::ComputeMd5("abc", 3, digest);
  // The raw digest bytes come out in the same order as the hex text of "abc" in the RFC suite,
  // first byte first.
  const unsigned char expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                      0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(digest[i], expected[i]) << i;
}

}  // namespace
