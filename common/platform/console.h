// Console text: the encoding of the program's own messages on the console, the
// conversion of UTF-16 data to code page 932, and binary standard streams.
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

// Puts stdin, stdout and stderr in binary mode (no "\n" to "\r\n" on Windows).
void SetBinaryStandardStreams();

}  // namespace plat
