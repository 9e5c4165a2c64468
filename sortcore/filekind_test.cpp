// Tests of the file kind probe.
#include "sortcore/filekind.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace {

// One case: the bytes written to a fresh file, and the kind ProbeFileKind must return for that
// file.
struct KindCase {
  std::string bytes;
  int kind;
};

TEST(ProbeFileKindTest, KindsFromTheFirstBytes) {
  // A mark alone is enough, even when a 0x00 follows it. A zero byte at offset 4096 lies past the
  // read and stays text, while a zero at offset 4095 is the last byte read and makes the file
  // binary.
  const KindCase cases[] = {
      {"a,b\r\n", tw::kFileText},
      {"\x82\xa0,\x83\x41\n", tw::kFileText},
      {std::string("\xFF\xFE", 2) + "a", tw::kFileUtf16Le},
      {std::string("\xFF\xFE", 2), tw::kFileUtf16Le},
      {std::string("\xFE\xFF\x00", 3), tw::kFileUtf16Be},
      {std::string("a\0b", 3), tw::kFileBinary},
      {"ab\xFF", tw::kFileBinary},
      {"\xFF", tw::kFileBinary},
      {std::string(4096, 'x') + std::string(1, '\0'), tw::kFileText},  // beyond 4096 bytes
      {std::string(4095, 'x') + std::string(1, '\0'), tw::kFileBinary},
  };
  twtest::TempFolder folder;
  int i = 0;
  for (const KindCase& c : cases) {
    std::string path = folder.File("f" + std::to_string(i++));
    twtest::WriteFileBytes(path, c.bytes);
    // `i` has already been incremented here, so the message numbers the cases from 1.
    EXPECT_EQ(tw::ProbeFileKind(path), c.kind) << "case " << i;
  }
}

TEST(ProbeFileKindTest, MissingAndEmptyFiles) {
  twtest::TempFolder folder;
  EXPECT_EQ(tw::ProbeFileKind(folder.File("missing")), tw::kFileUnreadable);
  twtest::WriteFileBytes(folder.File("empty"), "");
  // An empty file yields no bytes, so it is reported just like a missing one.
  EXPECT_EQ(tw::ProbeFileKind(folder.File("empty")), tw::kFileUnreadable);
}

}  // namespace
