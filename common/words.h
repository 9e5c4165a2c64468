// Command-line words and usage text: the character-start rule of narrow text, the
// word splitter, a case-blind search and the usage printer that shows the program's
// section of the manual "Zuva.doc" beside the executable.
//
// Narrow text is Shift_JIS on Windows, where a lead byte (0x81-0x9F, 0xE0-0xFC) and
// the byte after it form one character and separators count only at character
// starts. On Linux narrow text is UTF-8, where no ASCII byte is ever part of a
// multibyte character, so every byte is treated as a character of its own.
#pragma once

#include <cstddef>
#include <string>

namespace tw {

// Whether the Shift_JIS rule is in force (the default on Windows). Tests switch it.
bool ShiftJisRule();
void SetShiftJisRule(bool on);

bool IsLeadByte(unsigned char byte);  // false when the Shift_JIS rule is off
// True when text[pos] starts a character (and is not a trail byte).
bool IsCharStart(const char* text, std::size_t pos);

// Copies the next word of `text` into `word` (`limit` bytes with its NUL) and returns
// where the scan stopped, or nullptr when the word is empty. Double quotes group and
// are removed; `delimiters` null means " \t\r\n".
const char* NextWord(const char* text, char* word, const char* delimiters, std::size_t limit);

// The first occurrence of `word` in `text`, ASCII letters compared without case and
// double-byte characters exactly; nullptr when there is none.
const char* FindTextNoCase(const char* text, const char* word);
// Equality of two texts without regard to the case of ASCII letters.
bool EqualNoCase(const char* a, const char* b);

// The option words of the two sort programs, each spelling compared without case:
// wide "/W" "-W" "/Wide" "-Wide", memory "/M" "-M" "/Mem" "-Mem", work folder "/T"
// "-T" "/Tmp" "-Tmp", ignore case "/I" "-i". The header option "/H" "-H" "/Header"
// "-Header" (all four programs) keeps the first record on top, unsorted. The unique
// option "/U" "-U" "/Unique" "-Unique" (all four programs) writes only the first of
// the records whose keys are equal. The stable option "/S" "-S" "/Stable" "-Stable"
// (the merge programs; the sorts are always stable) takes equal records in list order.
bool IsWideOption(const char* word);
bool IsMemoryOption(const char* word);
bool IsFolderOption(const char* word);
bool IsIgnoreCaseOption(const char* word);
bool IsHeaderOption(const char* word);
// "/UTF8" "-UTF8" (any case, all four programs): narrow text is UTF-8 without a mark,
// so ignore-case folding follows the UTF-8 rule.
bool IsUtf8Option(const char* word);
bool IsUniqueOption(const char* word);
bool IsStableOption(const char* word);

// The words text of a sort program: arguments first..argc-1, each followed by one
// space. The value after a work-folder spelling is kept whole, as the system split
// it: one that holds a space is enclosed in double quotes, so that splitting the text
// at spaces gives it back as one word (a folder such as "C:\Users\Taro Yamada\Temp"
// is not torn apart); one that holds a double quote, which the splitting would take for
// grouping, is held out of the text, and a stand-in word takes its place there.
std::string JoinArgumentWords(int first, int argc, const char* const* argv);
// A folder word of the text that JoinArgumentWords made last, as the system gave it:
// a stand-in gives back the word it stands for; any other word stays as it is.
std::string FolderWordValue(const char* word);
// Why a folder word can name no folder, as an error format with "%s" for the word, or
// nullptr: on Windows a folder name cannot hold a double quote. Typed at a Windows
// prompt, /T "C:\My Work\" arrives as the word C:\My Work" (the C runtime reads \" as
// a quote that belongs to the word), so the message says how to write it.
const char* FolderWordProblem(const std::string& folder);

// Prints the section of "Zuva.doc" marked with `programName` to stderr, from the
// manual that ManualPathFor gives for the running program.
void PrintUsage(const char* programName);
// The manual of the program file `programPath`: "Zuva.doc" beside it; when that is
// missing, the one an installation into a prefix puts at
// "<folder>/../share/tarnwick/Zuva.doc", if it exists; otherwise the one beside it
// again, so that the error names the place a manual is first looked for.
std::string ManualPathFor(const std::string& programPath);
// The same from the manual at `manualPath` (PrintUsage passes the running program's).
void PrintUsageFromFile(const std::string& manualPath, const char* programName);

}  // namespace tw
