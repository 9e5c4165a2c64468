// The reader of list files: the text files that name a merge program's inputs, one
// path on each line. One reader serves the whole process and reads one list at a
// time, in passes from the first line to the last.
//
// A pass takes the whole list into one large buffer (up to 128,000,000 bytes) and
// hands out lines from memory. When ordinary memory of that size cannot be had, it
// reads into a locked region instead, so that the buffer stays in physical memory.
// A line comes back whole, however long it is: a path is never cut into pieces.
#pragma once

#include <cstddef>
#include <string>

namespace tw {

// The next line of the list file `path` into `line`, with its line end (CR LF, a bare
// LF, or none for a last line without one). Returns the line's length (at least 1),
// 0 at the end of the list or when the list cannot be read, -1 when the file is not
// byte text (a UTF-16 byte-order mark, or a byte 0x00 or 0xFF: in its first 4096
// bytes, found before the first line is handed out, or in any later line, found when
// that line is read), after an error line that names the list and says why; the pass
// then ends and counts as failed. While a pass is under way `path` is not looked at.
int ReadListLine(const std::string& path, std::string* line);

// Ends the current pass: frees the buffer and closes the file. The next ReadListLine
// starts a new pass at the first line. A pass that reads to the end closes itself.
void CloseListReader();

// True when the last pass could not open the list, found it not to be text, or a
// read of it failed (after the reader's own message); cleared when a pass starts. An empty list is
// no failure.
bool ListReaderFailed();

// The path that a list line names: spaces around it and the line end removed, then one
// pair of enclosing double quotes. Tabs stay; a quote on one side only stays.
std::string ListLineToPath(const std::string& line);

// Test seam: when on, every pass takes the locked-memory path as if the ordinary
// buffer could not be allocated.
void ForceLockedListBuffer(bool on);
// Test seam: the largest read buffer of a pass (0 restores 128,000,000 bytes), so that
// lines that cross two reads can be tested with small lists.
void SetListBufferLimit(std::size_t bytes);
// True when the pass under way (or the last one) read into locked memory.
bool ListReaderUsedLockedMemory();

}  // namespace tw
