// Read-only views of whole input files, for sorts that work on the input where the
// system's file cache already holds it: no fresh memory for the data, and no copy.
//
// A view stays the file's own: when the file is cut short while it is viewed, the
// pages behind its new end vanish. On Linux touching such a page raises SIGBUS; the
// layer catches it for the pages of its views, puts zero pages in their place (so
// the access that faulted, and every later one, reads zeros instead of ending the
// program) and marks the view as no longer whole. A program reads everything it needs
// from a view first and then asks ViewIsWhole before it trusts the result.
//
// Windows keeps reading its inputs (CanViewFiles is false there): a file with a view
// cannot be cut short there, but a page that cannot be read in (a network share that
// goes away) raises an exception that this toolchain has no way to catch, where a
// read simply fails.
#pragma once

#include <cstdint>
#include <string>

#include "common/platform/files.h"

namespace plat {

// A view of a whole file. `data` is read-only: a write to it ends the program.
struct FileView {
  const char* data = nullptr;  // the file's first byte; nullptr when there is no view
  std::int64_t size = 0;       // bytes viewed: the file's size when the view was made
  FileHandle file = kNoFile;   // the open file, for the checks of ViewIsWhole
};

// True where this platform makes views of input files (POSIX).
bool CanViewFiles();

// Makes a view of the whole regular file `path` when its size is from 1 to
// `largest` bytes. False (no view, nothing open) when the file is no regular file
// (a FIFO, a device), is empty or larger, or the system refuses the view; the
// caller then reads the file as usual. Counted as a "map" call by the fault seam,
// which refuses it as the system would.
bool ViewFile(const std::string& path, std::int64_t largest, FileView* view);

// True when every byte of the view is still the file's: the file is not shorter than
// the view and no page of the view vanished. Counted as an "eof" call by the fault
// seam, which answers false as for a file cut short.
bool ViewIsWhole(const FileView& view);

// Ends the view and closes its file; safe on a view that was never made.
void EndView(FileView* view);

// Whether a sort takes a view of an input that is one chunk instead of reading it into
// a chunk buffer: where the platform makes views and its large buffers are not in
// huge pages. A view saves clearing the chunk's fresh pages and copying the input into
// them, but the file cache's pages are 4 KB: gathering the records in sorted order
// from them (and Linesift's comparisons inside the lines) costs more page-table work
// than from a chunk buffer in 2 MB pages, more than the view saves (measured on Linux
// with transparent huge pages: a CSV of 200 MB sorted by a key in random order took
// 27 to 38 % more processor time from a view, medians of five pairs of runs).
bool SortsViewInputs();
// Overrides SortsViewInputs for tests: 1 views, 0 none, -1 the platform's answer.
void SetSortsViewInputs(int choice);

}  // namespace plat
