// Buffered reading of one merge input, record by record, for both merge programs.
//
// Each input has its own large read buffer over the platform's file calls. A record
// is found in the buffer and handed out in place, without a copy; it stays valid
// until the next read of the same input. A record that reaches past the end of the
// buffer is moved to its front, and the buffer doubles when the record alone fills it,
// so a record of any length comes back whole and is never split.
//
// A record is one line, or, when quotes span lines (CSV), several lines while the
// number of double quotes read so far is odd. A CSV input that ends while the quotes
// of its last record are open is refused: such a record has no end that a file of
// records can keep (in the merged or staged output the line end written after it would
// read as part of a quoted field, and the records after it would become part of it),
// and Rowsift refuses such an input the same way. Its bytes are the line(s) without the
// final line feed and a carriage return directly before it; every other byte,
// carriage returns and zero bytes included, is data. Wide inputs are read in 16-bit
// little-endian units the same way. The mark at the very start of an input belongs to
// the file, not to its first record: a byte-order mark FF FE of a wide input, the
// UTF-8 mark EF BB BF of a byte-text input.
//
// An input is read as it was when it was opened: its size then is kept, and at the
// end of the file the bytes read and the file's size now must both equal it. An input
// that another process cut short (a log rotation, a run file emptied) or that grew or
// shrank while it was read is refused, never merged as a shorter or torn input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform/files.h"

namespace tw {

struct InputReader {
  plat::FileHandle file = plat::kNoFile;  // the open input; closed at its end
  unsigned char* buffer = nullptr;        // read buffer (malloc memory, grows)
  std::size_t capacity = 0;               // size of the buffer in bytes
  std::size_t start = 0;                  // first byte not yet handed out
  std::size_t end = 0;                    // bytes of the buffer that hold file data
  bool atEnd = false;                     // the file has no more bytes
  bool failed = false;                    // a read failed, or the input was refused
  bool unclosedQuote = false;             // refused: the input ends inside quotes
  bool cutShort = false;                  // refused: it ended before its size at open
  bool resized = false;                   // refused: its size changed while it was read
  std::int64_t sizeAtOpen = -1;           // the file's size when it was opened
  std::int64_t bytesRead = 0;             // bytes read from the file so far
  bool markChecked = false;               // the start of the input was looked at
  bool hadByteOrderMark = false;          // a wide input began with FF FE
  bool hadUtf8Mark = false;               // a byte-text input began with EF BB BF
};

// The current record of an input: its bytes in the reader's buffer and its length in
// bytes (narrow) or 16-bit units (wide), without the final line end.
struct RecordView {
  const unsigned char* bytes = nullptr;
  std::size_t length = 0;
};

// Opens `path` for reading and keeps its size; false when it cannot be opened.
bool OpenInputFile(const std::string& path, InputReader* reader);
// Gives an opened reader its buffer; false when the memory cannot be had.
bool AllocateInputBuffer(std::size_t bytes, InputReader* reader);
// Closes the file and frees the buffer; safe to call more than once.
void CloseInputReader(InputReader* reader);

// Looks at the start of an input for its mark (FF FE when `wide`, else EF BB BF) and
// skips it; the first read does this by itself when it was not done before. False
// when a read failed.
bool SkipInputMark(InputReader* reader, bool wide);

// Reads the next record. `wide` reads 16-bit units; `quotesSpanLines` lets an odd
// number of double quotes carry the record over the line end. Returns 1 with the
// record in `record`, 0 at the end of the input (the file is then closed), -1 when a
// read failed or (with `quotesSpanLines`) the input ends inside quotes. A wide input
// of odd length ends in half a unit, which is completed with a zero byte.
int ReadInputRecord(InputReader* reader, bool wide, bool quotesSpanLines, RecordView* record);

// The error line of a failed read, with "%s" for the input's name: what refused the
// input, or that it could not be read.
const char* ReadFailureMessage(const InputReader& reader);

// The read buffer size for each of `inputCount` inputs: large for few inputs, smaller
// for many, so that all buffers together stay moderate.
std::size_t InputBufferSize(std::size_t inputCount);

}  // namespace tw
