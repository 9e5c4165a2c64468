// Shared fixture of Rowsift's end-to-end tests.
#include "tests/rowsift/rowsift_fixture.h"

#include <filesystem>

#include "common/platform/files.h"

namespace rowsifttest {

// A backslash separator marks a Windows build, and the slow-start case is taken to be every such
// build.
bool SlowProcesses() {
  return twtest::Sep() == '\\';
}

// Copies the code units' bytes as they lie in memory, two per unit, so u"ab" gives four bytes; the
// order is the host's, which is little-endian only on such hosts.
std::string Utf16(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size());
}

// Only the first "%s" is replaced, and the default empty text simply removes it; a format without
// "%s" is returned converted but otherwise unchanged.
std::string Message(const char* utf8Format, const std::string& text) {
  std::string format = twtest::Console(utf8Format);
  std::string::size_type at = format.find("%s");
  if (at != std::string::npos) format.replace(at, 2, text);
  return format;
}

std::string ErrorLine(const char* utf8Format, const std::string& text) {
  return twtest::Console("◆") + "T " + Message(utf8Format, text);
}

// The old folder is taken in the initializer, before the change, so the destructor can go back to
// it.
ScopedCurrentFolder::ScopedCurrentFolder(const std::string& path)
    : old_(std::filesystem::current_path().string()) {
  plat::ChangeCurrentFolder(path);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
  plat::ChangeCurrentFolder(old_);
}

// TMP stays pointed at the work folder until tmp_ is destroyed with the fixture, so every run of
// the test shares this folder.
void RowsiftTest::SetUp() {
  work_ = dir_.File("work");
  plat::CreateFolder(work_);
  tmp_ = std::make_unique<twtest::ScopedEnv>("TMP", work_);
}

std::string RowsiftTest::Write(const std::string& name, const std::string& bytes) const {
  std::string path = Path(name);
  twtest::WriteFileBytes(path, bytes);
  return path;
}

std::vector<std::string> RowsiftTest::WorkFolderEntries() const {
  std::vector<std::string> names;
  plat::ListFolder(work_, &names);
  return names;
}

twtest::RunResult RowsiftTest::Run(const std::vector<std::string>& args) const {
  return twtest::RunProgram(twtest::ProgramPath("Rowsift"), args);
}

twtest::RunResult RowsiftTest::RunProgramAt(const std::string& program,
                                            const std::vector<std::string>& args) const {
  return twtest::RunProgram(program, args);
}

// The EXPECTs do not stop the test, so out.csv is read and returned even after a failed run.
std::string RowsiftTest::Sort(const std::string& input, const std::vector<std::string>& words) {
  std::vector<std::string> args = {Write("in.csv", input), Path("out.csv")};
  args.insert(args.end(), words.begin(), words.end());
  twtest::RunResult result = Run(args);
  EXPECT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
  EXPECT_TRUE(WorkFolderEntries().empty());
  return Read("out.csv");
}

std::string RowsiftTest::SortToStdout(const std::string& input,
                                      const std::vector<std::string>& words) {
  std::vector<std::string> args = {Write("in.csv", input), "stdout"};
  args.insert(args.end(), words.begin(), words.end());
  twtest::RunResult result = Run(args);
  EXPECT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
  EXPECT_TRUE(WorkFolderEntries().empty());
  return result.out;
}

// With fewer than two lines the stamps are not checked and the lines come back unchanged;
// otherwise the first and last are dropped, so four lines give the middle two.
std::vector<std::string> RowsiftTest::SettingsLines(const twtest::RunResult& result) {
  std::vector<std::string> lines = twtest::Lines(twtest::MaskTimes(result.err));
  EXPECT_GE(lines.size(), 2u);
  if (lines.size() < 2) return lines;
  EXPECT_EQ(lines.front(), twtest::Console("□開始 T"));
  EXPECT_EQ(lines.back(), twtest::Console("□終了 T"));
  return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
}

}  // namespace rowsifttest
