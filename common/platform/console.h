// Console text: the encoding of the program's own messages on the console, the
// conversions between UTF-16 or UTF-8 and code page 932, binary standard streams, and
// whether standard error is a terminal (with a direct write to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// The program's messages are kept in UTF-8 source; this gives them in the console's
// encoding: CP932 on Windows, unchanged (UTF-8) on Linux.
std::string ToConsoleText(const char* utf8);

// Converts UTF-16LE units to code page 932 one unit at a time, as wctomb does:
// a unit with no CP932 form (also each half of a surrogate pair) gives one space.
// WideCharToMultiByte(932) without best fit on Windows, iconv "CP932" on Linux.
std::string Utf16ToCp932(const std::uint16_t* units, std::size_t count);

// Converts UTF-8 text to the ANSI code page (code page 932 on Linux) as
// MultiByteToWideChar(CP_UTF8) and WideCharToMultiByte(CP_ACP) do by default: a
// character the code page lacks, and a malformed UTF-8 sequence, give the code
// page's default character "?".
std::string Utf8ToAnsiText(const std::string& utf8);

// Converts code page 932 text to UTF-8 as MultiByteToWideChar(932) does, for showing
// file bytes in a window: a lead byte takes the next byte as its second byte, and a
// pair without a character, like a lead byte at the end, gives U+30FB, the code
// page's default character. The bytes 0x80, 0xA0 and 0xFD to 0xFF give the units
// that Windows keeps for them (U+0080, U+F8F0 to U+F8F3), so that every single
// byte but a lead byte reads back through Utf8ToAnsiText as itself.
std::string Cp932ToUtf8(const std::string& cp932);

// Puts stdin, stdout and stderr in binary mode (no "\n" to "\r\n" on Windows).
void SetBinaryStandardStreams();

// Whether standard error is a terminal that a user watches: isatty on POSIX; on
// Windows a console (GetConsoleMode succeeds on the standard-error handle), not a
// pipe or a file.
bool IsStandardErrorTerminal();

// Writes bytes to standard error's file directly, past the C library's stream, all
// of them unless the write fails. Safe in an interrupt handler (write(2), WriteFile).
void WriteStandardError(const char* bytes, std::size_t n);

}  // namespace plat
