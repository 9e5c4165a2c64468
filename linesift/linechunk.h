// Line memory and chunk loading of Linesift: the size of the one chunk buffer, the
// line tables (start, length and sort prefix of each line of the chunk), and the loader that
// reads the input one line per call. Whenever the buffer or the line tables are full,
// or the input ends, the loader sorts the lines of the chunk and writes them as the
// next run file; a line that straddles the end of the buffer is carried to its front
// for the next chunk.
//
// A line's data is its bytes (narrow) or 16-bit units (wide) up to its line feed,
// without the line feed and without a carriage return directly before it; any other
// carriage return is data. A line is known by its start and length alone: nothing is
// written behind it, so the chunk may be a read-only view of the input file.
// In wide mode only the byte-order mark at the very start of the file is dropped; in
// narrow mode the UTF-8 mark EF BB BF there. Under the header option the first line is
// not sorted: it goes into the head of every run (with the mark), see LineRunHead.
//
// The input is read up to the size it had when it was opened: what it grows by
// meanwhile is not read, and an input that ends before that size (cut short while it
// is sorted) stops loading with an error, never with a shorter result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sortcore/runfile.h"

namespace tw {

// The lines of the current chunk, in table order.
struct LineTables {
  const char** starts = nullptr;      // first byte of each line in the chunk buffer
  std::int32_t* lengths = nullptr;    // length of each line in bytes or units
  std::uint64_t* prefixes = nullptr;  // sort prefix of each line (LinePrefix), or none
  std::int64_t count = 0;             // lines registered in the current chunk
};

// The tables the sort and the run writer work on.
LineTables& CurrentLineTables();

// Chooses the chunk capacity from the memory budget, the input's size, the first-line
// estimate and the available memory, allocates the chunk buffer with the first block
// of the line tables and prints the memory line (A). When the two cannot be had
// together, nine tenths of the budget are tried and so on, each time with the chunk
// whose estimated tables fit beside it, and the line says (B). 0, or -1 after an
// error line when not even a tenth can be had.
int PlanLineMemory();

// The budget that planning chooses before allocating (exposed for tests): `budget` 0
// means automatic, `probe` is the largest block that could be allocated then.
std::int64_t ChooseLineBudget(std::int64_t size, std::int32_t firstLineLength, std::int64_t budget,
                              std::int64_t probe);

// Sets up a chunk buffer of `capacity` bytes directly, without planning (tests).
// 0, or -1 when the memory cannot be had.
int SetUpLineChunk(std::int64_t capacity, std::int32_t firstLineLength);

// Line-table sizing: lines per block from the first-line estimate, and the most lines
// the tables may ever hold: as many as `tableRoom` bytes (what the memory limit leaves
// beside the chunk) hold, but at least as many as the chunk's own size in table
// memory (and a fixed floor), and never more than the chunk can have lines. A chunk
// whose lines are shorter than that is written as a run when the tables are full.
std::int64_t LinesPerBlock(std::int64_t capacity, std::int32_t firstLineLength);
std::int64_t MaxTableLines(std::int64_t capacity, std::int64_t tableRoom = 0);

// The memory limit of the plan: the memory option, or (`budget` 0) half of the
// largest block that could be allocated. The chunk takes the input or a part of it,
// and the line tables may grow into the rest.
std::int64_t LineMemoryLimit(std::int64_t budget, std::int64_t probe);

// Adds one block to both line tables, keeping their entries. The new block count, or
// 0 after an error line. While loading, tables that cannot grow end the chunk
// instead: its lines are written as a run and the tables start again.
int GrowLineTables();

// Loads the next line; sorts and writes a run when the chunk is complete. Returns the
// bytes (units) consumed by the registered line, or 0 when loading is over.
std::int64_t LoadNextLine(const std::string& inputName);
std::int64_t LoadNextLineWide(const std::string& inputName);

// True when loading stopped on an error (a line too long, no memory for the tables,
// an input that cannot be read or was cut short, a run that cannot be written).
bool LineLoadingFailed();
// The number of run files written.
int LineRunCount();
// Lines sorted into runs, and of them the lines the unique option left out (each
// chunk keeps only the first of its lines that compare equal).
std::int64_t LinesSorted();
std::int64_t LinesDropped();
// What every run starts with: the input's mark and, under the header option, the
// first line (once it was loaded).
RunHead LineRunHead();
// Frees the chunk buffer and the tables; the run count and the failure flag stay.
// Safe to call more than once.
void ReleaseLineMemory();
// Frees everything and puts the loader back in its initial state (a new input).
void ResetLineLoader();

// What writes a sorted chunk (lines 0..count-1 of the tables) as run `runNumber`:
// 0, or -1 when the run could not be written. The default writes the run file;
// tests put their own.
using LineRunWriter = int (*)(std::int64_t count, int runNumber);
void SetLineRunWriter(LineRunWriter writer);

// Replaces the allocation of the chunk buffer and the line tables
// (plat::AllocateLargeBuffer; they are released with plat::FreeLargeBuffer). Null
// restores it. For tests of the plan's fall-back and of tables that cannot grow.
void SetLineMemoryAllocator(void* (*allocate)(std::size_t));

}  // namespace tw
