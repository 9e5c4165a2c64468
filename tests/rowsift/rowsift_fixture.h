// Shared fixture of Rowsift's end-to-end tests: a fresh folder for each test, with
// TMP pointing at an empty work folder inside it, and helpers that run the built
// program and read what it left behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace rowsifttest {

// Fewer and smaller rounds for the slow process starts of Windows programs under Wine.
bool SlowProcesses();

// UTF-16LE bytes of a text.
std::string Utf16(const std::u16string& text);
// A UTF-8 message in the console's encoding with its "%s" replaced by `text`.
std::string Message(const char* utf8Format, const std::string& text = "");
// An error line as MaskTimes leaves it: "◆T " and the message.
std::string ErrorLine(const char* utf8Format, const std::string& text = "");

// Makes the current folder `path` for the life of the object.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& path);
  ~ScopedCurrentFolder();

 private:
  std::string old_;
};

class RowsiftTest : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string Path(const std::string& name) const { return dir_.File(name); }
  // Writes a file into the test folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const { return twtest::ReadFileBytes(Path(name)); }
  bool Exists(const std::string& name) const { return twtest::FileExists(Path(name)); }
  // The names left in the work folder (TMP).
  std::vector<std::string> WorkFolderEntries() const;

  // Runs `program` (Rowsift of the build by default) with the arguments.
  twtest::RunResult Run(const std::vector<std::string>& args) const;
  twtest::RunResult RunProgramAt(const std::string& program,
                                 const std::vector<std::string>& args) const;

  // Sorts `input` into out.csv with the words; expects success and returns the output.
  std::string Sort(const std::string& input, const std::vector<std::string>& words);
  // The same to standard output; returns what the program wrote there.
  std::string SortToStdout(const std::string& input, const std::vector<std::string>& words);

  // The stderr lines between the start and the end stamp, checking both stamps.
  static std::vector<std::string> SettingsLines(const twtest::RunResult& result);

  twtest::TempFolder dir_;
  std::string work_;  // the work folder the program is given through TMP
  std::unique_ptr<twtest::ScopedEnv> tmp_;
};

}  // namespace rowsifttest
