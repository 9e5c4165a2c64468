// Shared fixture of the data-safety tests: the four console programs on small inputs
// in a fresh folder, with TMP pointing at an empty work folder inside it.
//
// Each program is driven through the same table rows: a sort gets an input file, a
// merge a list file naming the same records split in two sorted inputs, so that every
// row checks all four programs the same way.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace safetytest {

// One of the four console programs and how its command line is made.
struct Program {
  const char* name;   // "Rowsift", "Linesift", "Rowweave", "Lineweave"
  bool merge;         // its first argument is a list file
  const char* key;    // the key word that keeps the records' order, or ""
  const char* wrong;  // a key word that is refused on the command line
};

// The four programs, in the order above.
const std::vector<Program>& AllPrograms();

// The records every row sorts, as the sorted output holds them.
extern const char kSorted[];

class SafetyTest : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string Path(const std::string& name) const { return dir_.File(name); }
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const { return twtest::ReadFileBytes(Path(name)); }
  // The names left in the folder of the test and in the work folder.
  std::vector<std::string> Entries() const { return dir_.Entries(); }
  std::vector<std::string> WorkEntries() const;

  // The first argument of `program` for the sorted records `bytes`: for a sort an input
  // holding them in reverse order, for a merge a list naming two sorted inputs that
  // hold them. The files are made anew.
  std::string InputFor(const Program& program, const std::string& bytes);
  // Runs the program on `first` (from InputFor), `output` and its key word, plus words.
  twtest::RunResult Run(const Program& program, const std::string& first, const std::string& output,
                        const std::vector<std::string>& words = {});

  twtest::TempFolder dir_;
  std::string work_;  // the work folder given through TMP
  std::unique_ptr<twtest::ScopedEnv> tmp_;
};

// The error line as MaskTimes leaves it, in the console's encoding, "%s" filled.
std::string ErrorLine(const std::string& utf8Format, const std::string& text);
// True when some line of `err` (times masked) equals `line`.
bool HasLine(const std::string& err, const std::string& line);
// The lines of `err` (times masked) that are error lines.
std::vector<std::string> ErrorLines(const std::string& err);

#if !defined(_WIN32)
// Waits for a process started in the background: its exit status, or 128 plus the
// signal that ended it.
int WaitForStatus(int pid);
// True while a sort's merge runs: its list file lies in the private work folder.
bool MergeIsRunning(const std::string& workFolder);
// True when a file of a private folder inside `workFolder` has a name that `matches`.
bool SomePrivateFile(const std::string& workFolder,
                     const std::function<bool(const std::string&)>& matches);
#endif

}  // namespace safetytest
