// Starting child programs and registering the program folder on the user's "Path".
#pragma once

#include <string>
#include <vector>

#include "common/platform/process.h"

namespace tw {

// Starts the program named by the first word of `commandLine` (words separated by
// spaces, double quotes group), waits for its end and returns its exit status, or -1
// when it could not be started. A first word ending in "exe" (any case; on Linux: an
// executable file) is started directly, after a search of PATH and then the folder of
// the running program when it names no folder; any other goes through the command
// interpreter (CMD.EXE /C; /bin/sh -c on Linux). No length limit cuts a word.
int RunAndWait(const std::string& commandLine);
// The same, telling how the child ended: its status, a signal, or why it did not start.
plat::ChildEnd RunChildAndWait(const std::string& commandLine);

// Starts a merge program (its file `program`) with exactly these argument words,
// followed by the hand-off word and a new hand-off token (see below), and waits for
// it. The words travel as a vector (POSIX) or as one Windows command line that the
// child's runtime splits back into the same words; nothing is split at spaces or
// quotes on the way. The child ends with this program: it is stopped when this
// program goes away, however that happens. A program file that is missing is not
// found; one that exists but may not be executed is not started, with the system's
// "access denied" as the reason.
plat::ChildEnd RunMergeChild(const std::string& program, const std::vector<std::string>& arguments);

// One Windows command line that gives the child's C runtime back exactly `words`
// (word 0 is the program file, always in double quotes): a further word is enclosed
// in double quotes when it is empty or holds a space, a tab, a line end or a quote; a
// quote inside is written \", and backslashes are doubled where they come before a
// quote. A trail byte 0x5C of a Shift_JIS character is no backslash (the
// character-start rule, which applies on Windows).
std::string WindowsCommandLine(const std::vector<std::string>& words);

// What a sort's runs are like, for the merge program that finishes the sort.
struct RunsForMerge {
  bool wide = false;           // the runs are UTF-16LE text
  bool byteOrderMark = false;  // wide runs start with FF FE
  bool utf8Mark = false;       // narrow runs start with EF BB BF
  bool utf8Text = false;       // narrow runs are UTF-8 text by the UTF-8 option
  bool header = false;         // every run starts with the header record
  bool ignoreCase = false;     // string keys fold ASCII letters
  bool stable = false;         // equal records are merged in run order
  bool unique = false;         // only the first of the records with equal keys is kept
  std::string countsFile;      // where the merge leaves its counts; empty: nowhere
};

// The option words that tell the merge program so: "/Wide" (wide, with the mark) or
// "/W", "/H" for the header, "/NoMark" when the runs hold no mark (their first
// record may begin with a mark's bytes, which are then data), "/UTF8" for UTF-8 text
// without a mark, "/S" for the stable order, "/U" for unique records, "/Counts" and the
// counts file, and "/I" last.
std::vector<std::string> MergeOptionWords(const RunsForMerge& runs);

// The word that tells a merge program it is a hand-off: its output argument names a
// file that its caller made and owns. The merge writes that file in place (no
// temporary file of its own) and removes it when it is interrupted.
//
// The hand-off and the other words that only our own programs pass to a merge
// ("/Counts", "/Shown", "/ParentOutput") could overwrite or remove files that a user
// never meant, so a merge honours them only when the program that started it proves
// itself: RunMergeChild makes a new random token for each child, puts it in the
// child's environment (kHandOffTokenVariable) and gives it as the word after the
// hand-off word. A user who types these words has no such token: they are then stray
// words.
constexpr const char* kHandOffWord = "/Handoff";
constexpr const char* kHandOffTokenVariable = "TARNWICK_HANDOFF_TOKEN";

// A new hand-off token: 32 hexadecimal digits from the system's random source.
std::string NewHandOffToken();
// In a merge program: the token its parent put in its environment, or empty when
// there is none. The variable is removed, so that it goes no further than this
// program (its own children get tokens of their own); later calls give the same
// answer unless the variable was set again.
const std::string& ParentHandOffToken();

// Reports a merge program child that did not end with status 0, naming the program
// file and what happened (missing, or -1 as a missing program is reported; not
// startable and why; ended by a signal; another exit status). False, with nothing
// reported, when it ended with 0.
bool ReportMergeChildFailure(const std::string& programFile, const plat::ChildEnd& end);

// Makes sure that the running program's folder is an entry of the user's "Path"
// value (Windows registry). 1 when it already was or was added, 0 when the value
// could not be read or written; does nothing and returns 0 on Linux.
int RegisterProgramFolder();

// The registry logic, apart from the registry: given the current "Path" text and the
// program folder, false when the folder is already an entry (ASCII case ignored,
// quotes removed), else true with the new text in `updated`.
bool ComposeRegisteredPath(const std::string& current, const std::string& folder,
                           std::string* updated);

}  // namespace tw
