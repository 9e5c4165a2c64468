// The output file of a run, touched once, at the end.
//
// The output name is checked without opening it for truncation or deleting it, so a
// refused command line leaves whatever stood there as it was. The result is written
// to a new temporary file beside the output (removed on failure and on interrupts)
// and renamed over the output when it is complete. A link is followed: its target
// receives the result and the link stays. An existing device or FIFO (/dev/null,
// NUL) is written to directly and never replaced. So is a stream the program holds
// open (/dev/stdout, /dev/fd/N, CON): the result goes into that stream where it
// stands, after what it already holds (an appending stream keeps appending), and the
// file behind it is neither cut nor replaced.
#pragma once

#include <string>

namespace tw {

struct OutputFile {
  std::string name;       // the output as given on the command line
  std::string target;     // the file that receives the result: the name, links followed
  bool direct = false;    // an existing device or FIFO, or an open stream: written in place
  std::string writePath;  // where the result is written, once writing has begun
};

// Checks that `name` can receive a result, changing nothing. Refused (false) when it
// is a folder, an existing file that cannot be opened for writing, an endless chain
// of links, a stream open for reading only, or a name in a folder where no file can
// be made.
bool CheckOutputFile(const std::string& name, OutputFile* output);
// Begins writing: makes the temporary file beside the target (its name is then in
// `writePath`, and an interrupt removes it) or, for a direct output, names the
// target itself. A write of it that fails is reported under the output's name.
// False when the temporary file cannot be made.
bool BeginOutputFile(OutputFile* output);
// Puts the complete result in place: the temporary file is renamed over the target
// (taking an existing file's permissions). False when that fails; the temporary file
// is then removed and the target is as it was. Once it is in place, an interrupt waits
// for the program's normal end: the run has succeeded.
bool CommitOutputFile(OutputFile* output);
// Ends the hold on interrupts that a commit put in place, on the thread that committed:
// for a process that goes on to other work after a result (the tests).
void LetInterruptsInAgain();
// Removes the temporary file of a result that failed; the target stays as it was.
void AbandonOutputFile(OutputFile* output);
// How DeliverFileAsOutput ended.
enum class Delivery {
  kDone,        // the file is the result
  kRefused,     // the result could not be put in place (no file to write, no rename)
  kNotWritten,  // a copy of the file could not be written whole (a full disk, a size limit)
};
// Makes a finished file (a sort's only run) the result and removes it: moved into
// place (renamed when it lies on the target's file system, else copied), or copied
// to a direct output. Anything but kDone leaves the target unchanged (a direct
// output may have received part of the copy).
Delivery DeliverFileAsOutput(const std::string& file, OutputFile* output);

}  // namespace tw
