// Fuzz target of the merge programs' reading: the list reader with its small and
// locked buffers, the conversion of list lines into paths, and the record reader of
// the merge inputs (CSV records that span lines inside quotes, and text lines; byte
// text and UTF-16) with read buffers small enough that records cross refills.
//
// Input: a flag byte, a buffer-size byte, then the file's bytes.
//   flags bit 0: read as a list file (else as a merge input); bit 1: the list reader
//   takes its locked-memory path; bit 2: wide input; bit 3: quotes carry records
//   over line ends (CSV); bit 4: read through the CSV or text wrappers of the merge
//   programs instead of the shared reader
// Checks, besides the sanitizers:
//   - the list reader refuses exactly the files that begin with a UTF-16 mark or hold
//     a NUL or 0xFF byte anywhere: before any line when the byte is among the first
//     4096, else when the line that holds it is read, after the lines before it;
//     otherwise it gives back every byte of the file, line by line, each line but the
//     last ending in a line feed; the same in a second pass;
//   - the path of a list line is a part of that line;
//   - the records of an input, with their line ends put back, are the input again: a
//     line feed ends a record (outside quotes, for CSV), a CR directly before it is no
//     part of it, a wide input's byte-order mark and a byte-text input's UTF-8 mark
//     belong to none, and a wide input's lone last byte is completed with 00;
//     a CSV input is refused after its complete records exactly when it ends inside
//     quotes;
//   - the records are the same with the smallest read buffer and with one larger than
//     the input.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "merge/csv_records.h"
#include "merge/input_reader.h"
#include "merge/list_reader.h"
#include "merge/text_lines.h"

namespace {

using twfuzz::Fail;
using twfuzz::Show;

// The offset of the first NUL or 0xFF byte, or npos.
std::size_t FirstNotTextByte(const std::string& bytes) {
  return bytes.find_first_of(std::string("\0\xFF", 2));
}

bool ExpectedNotText(const std::string& bytes) {
  if (bytes.size() >= 2 &&
      (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    return true;
  }
  return FirstNotTextByte(bytes) != std::string::npos;
}

// The bytes of the lines a refused list gives before it is refused: none when the
// reason lies in the first 4096 bytes, else the lines before the one that holds it.
std::string ExpectedBeforeRefusal(const std::string& bytes) {
  std::size_t bad = FirstNotTextByte(bytes);
  if (bad == std::string::npos || bad < 4096 || bytes.compare(0, 2, "\xFE\xFF") == 0) return "";
  std::size_t lineStart = bytes.rfind('\n', bad);
  return lineStart == std::string::npos ? "" : bytes.substr(0, lineStart + 1);
}

// One pass; `*last` is the result of the call that ended it.
std::vector<std::string> ReadListPass(const std::string& path, int* last) {
  std::vector<std::string> lines;
  std::string line;
  int r;
  while ((r = tw::ReadListLine(path, &line)) > 0) {
    if (static_cast<std::size_t>(r) != line.size()) Fail("a list line's count is not its size");
    lines.push_back(line);
    if (lines.size() > 100000) Fail("the list reader does not end");
  }
  *last = r;
  return lines;
}

void CheckList(const std::string& bytes, std::uint8_t flags, std::uint8_t bufferByte) {
  std::string path = twfuzz::ScratchFile("list.lst");
  twfuzz::WriteBytes(path, bytes);
  tw::ForceLockedListBuffer((flags & 2) != 0);
  tw::SetListBufferLimit(1 + bufferByte % 64);
  int first;
  std::vector<std::string> lines = ReadListPass(path, &first);
  int again;
  std::vector<std::string> second = ReadListPass(path, &again);
  tw::CloseListReader();
  tw::ForceLockedListBuffer(false);
  tw::SetListBufferLimit(0);
  if (ExpectedNotText(bytes)) {
    if (first != -1 || again != -1) Fail("a list that is not byte text was read", Show(bytes));
    std::string given;
    for (const std::string& line : lines) given += line;
    if (given != ExpectedBeforeRefusal(bytes) || lines != second) {
      Fail("a refused list gave other lines than those before its reason", Show(bytes));
    }
    return;
  }
  if (first == -1) Fail("a list of byte text was refused", Show(bytes));
  if (lines != second) Fail("two passes over one list differ", Show(bytes));
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) Fail("an empty list line", Show(bytes));
    if (i + 1 < lines.size() && line.back() != '\n') {
      Fail("a list line that is not the last has no line feed", Show(bytes));
    }
    if (line.find('\n') != line.size() - 1 && line.find('\n') != std::string::npos) {
      Fail("a list line holds two line feeds", Show(bytes));
    }
    std::string listed = tw::ListLineToPath(line);
    if (line.find(listed) == std::string::npos) {
      Fail("a list line's path is not part of the line", Show(line) + " -> " + Show(listed));
    }
    joined += line;
  }
  if (joined != bytes) Fail("the list lines are not the list file", Show(bytes));
}

int ReadOne(tw::InputReader* reader, std::uint8_t flags, tw::RecordView* record) {
  bool wide = (flags & 4) != 0;
  bool quotes = (flags & 8) != 0;
  if ((flags & 16) == 0) return tw::ReadInputRecord(reader, wide, quotes, record);
  if (quotes)
    return wide ? tw::ReadCsvRecordWide(reader, record) : tw::ReadCsvRecord(reader, record);
  return tw::ReadTextLine(reader, wide, record);
}

// The records of an input read with a buffer of `buffer` bytes; `*refused` tells that
// the reader refused the input after them.
std::vector<std::string> ReadRecords(const std::string& path, std::uint8_t flags,
                                     std::size_t buffer, bool* refused) {
  tw::InputReader reader;
  if (!tw::OpenInputFile(path, &reader)) Fail("cannot open the input");
  if (!tw::AllocateInputBuffer(buffer, &reader)) Fail("no input buffer");
  std::vector<std::string> records;
  std::size_t unit = (flags & 4) != 0 ? 2 : 1;
  tw::RecordView record;
  int r;
  while ((r = ReadOne(&reader, flags, &record)) == 1) {
    records.emplace_back(reinterpret_cast<const char*>(record.bytes), record.length * unit);
    if (records.size() > 1000000) Fail("the input reader does not end");
  }
  *refused = r < 0 && reader.unclosedQuote;
  tw::CloseInputReader(&reader);
  if (r < 0 && !*refused) Fail("a read of the input failed");
  return records;
}

// Puts the records back together with their line ends and compares with the input.
void CheckRecordsMakeInput(const std::string& bytes, const std::vector<std::string>& records,
                           std::uint8_t flags, bool refused) {
  bool wide = (flags & 4) != 0;
  bool quotes = (flags & 8) != 0;
  std::size_t unit = wide ? 2 : 1;
  std::string text = bytes;
  if (wide) {
    if (text.size() % 2 != 0) text.push_back('\0');  // a lone last byte is completed
    if (text.compare(0, 2, "\xFF\xFE") == 0) text.erase(0, 2);
  } else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.erase(0, 3);  // the UTF-8 mark belongs to the file
  }
  const std::string lf = wide ? std::string("\n\0", 2) : "\n";
  const std::string crlf = wide ? std::string("\r\0\n\0", 4) : "\r\n";
  const std::string quote = wide ? std::string("\"\0", 2) : "\"";
  int quotesOfInput = 0;
  for (std::size_t u = 0; u + unit <= text.size(); u += unit) {
    quotesOfInput ^= text.compare(u, unit, quote) == 0 ? 1 : 0;
  }
  // A CSV input that ends inside quotes is refused after its complete records.
  if (refused != (quotes && quotesOfInput != 0)) {
    Fail(refused ? "an input was refused that does not end inside quotes"
                 : "an input that ends inside quotes was read",
         Show(bytes));
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& record = records[i];
    std::string where = "record " + std::to_string(i) + " " + Show(record) + " of " + Show(bytes);
    if (text.compare(at, record.size(), record) != 0)
      Fail("a record is not the input's bytes", where);
    int parity = 0;
    for (std::size_t u = 0; u < record.size(); u += unit) {
      std::string current = record.substr(u, unit);
      if (quotes && current == quote) parity ^= 1;
      if (current == lf && (!quotes || parity == 0)) Fail("a record holds its own end", where);
    }
    at += record.size();
    if (at == text.size() && !refused) {
      if (i + 1 != records.size()) Fail("records after the end of the input", where);
      return;
    }
    if (text.compare(at, crlf.size(), crlf) == 0) {
      // A CR directly before the line feed belongs to the line end.
      at += crlf.size();
    } else if (text.compare(at, lf.size(), lf) == 0) {
      at += lf.size();
    } else {
      Fail("a record does not end at a line feed", where);
    }
    if (quotes && parity != 0)
      Fail("a record ends inside quotes before the end of the input", where);
  }
  if (at != text.size() && !refused) Fail("input bytes belong to no record", Show(bytes));
}

void CheckInput(const std::string& bytes, std::uint8_t flags) {
  std::string path = twfuzz::ScratchFile("input.dat");
  twfuzz::WriteBytes(path, bytes);
  bool refusedSmall = false;
  bool refusedLarge = false;
  std::vector<std::string> small = ReadRecords(path, flags, 16, &refusedSmall);
  std::vector<std::string> large = ReadRecords(path, flags, 32768, &refusedLarge);
  if (small != large || refusedSmall != refusedLarge) {
    Fail("the records depend on the read buffer's size", Show(bytes));
  }
  CheckRecordsMakeInput(bytes, small, flags, refusedSmall);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  twfuzz::SilenceReports();
  twfuzz::FuzzBytes in(data, size);
  std::uint8_t flags = in.Byte();
  std::uint8_t bufferByte = in.Byte();
  std::string bytes = in.Rest();
  if ((flags & 1) != 0) {
    CheckList(bytes, flags, bufferByte);
  } else {
    CheckInput(bytes, flags);
  }
  return 0;
}
