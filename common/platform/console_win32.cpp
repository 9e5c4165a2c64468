// Console text on Windows: the UTF-8 messages are given in code page 932, UTF-16
// data is converted to code page 932 without best-fit substitutes (a unit that has
// no CP932 form gives one space), code page 932 text is converted to UTF-8, and the
// standard streams are put in binary mode. Standard error is a terminal when it is a
// console: GetConsoleMode succeeds on its handle (a pipe or a file refuses).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/console.h"

namespace plat {
namespace {

constexpr UINT kCp932 = 932;
// Units converted per WideCharToMultiByte call.
constexpr std::size_t kRunUnits = 8192;

bool IsSurrogate(std::uint16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// Converts units without surrogates; each unit with no CP932 form becomes the
// default character, a space. CP932 has no state, so a run converts exactly as its
// units would one at a time.
void AppendRun(const std::uint16_t* units, std::size_t count, std::string* out) {
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
  int length = static_cast<int>(count);
  std::size_t start = out->size();
  out->resize(start + count * 2);
  int written = ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide, length, &(*out)[start],
                                      length * 2, " ", nullptr);
  if (written > 0) {
    out->resize(start + written);
    return;
  }
  // Should the run as a whole fail, convert unit by unit.
  out->resize(start);
  for (std::size_t i = 0; i < count; ++i) {
    char bytes[4];
    int n = ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide + i, 1, bytes, sizeof bytes,
                                  " ", nullptr);
    if (n > 0) {
      out->append(bytes, n);
    } else {
      out->push_back(' ');
    }
  }
}

}  // namespace

std::string ToConsoleText(const char* utf8) {
  if (utf8 == nullptr || *utf8 == '\0') return "";
  int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (units <= 0) return utf8;
  std::vector<wchar_t> wide(units);
  ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), units);
  int bytes = ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), -1, nullptr, 0,
                                    nullptr, nullptr);
  if (bytes <= 0) return utf8;
  std::string text(bytes, '\0');
  ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), -1, &text[0], bytes, nullptr,
                        nullptr);
  text.resize(bytes - 1);  // without the terminating NUL
  return text;
}

std::string Utf16ToCp932(const std::uint16_t* units, std::size_t count) {
  static_assert(sizeof(wchar_t) == sizeof(std::uint16_t), "Windows wide characters are UTF-16");
  std::string out;
  out.reserve(count * 2);
  std::size_t i = 0;
  while (i < count) {
    if (IsSurrogate(units[i])) {
      out.push_back(' ');  // each half of a pair on its own has no CP932 form
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < count && end - i < kRunUnits && !IsSurrogate(units[end])) ++end;
    AppendRun(units + i, end - i, &out);
    i = end;
  }
  return out;
}

std::string Utf8ToAnsiText(const std::string& utf8) {
  if (utf8.empty()) return std::string();
  int length = static_cast<int>(utf8.size());
  int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (units <= 0) return std::string();
  std::vector<wchar_t> wide(units);
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
  // Without best fit, so that a character the code page lacks is "?" as on Linux
  // rather than a look-alike.
  int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0,
                                    "?", nullptr);
  if (bytes <= 0) return std::string();
  std::string text(bytes, '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &text[0], bytes, "?",
                        nullptr);
  return text;
}

std::string Cp932ToUtf8(const std::string& cp932) {
  if (cp932.empty()) return std::string();
  int length = static_cast<int>(cp932.size());
  int units = ::MultiByteToWideChar(kCp932, 0, cp932.data(), length, nullptr, 0);
  if (units <= 0) return std::string();
  std::vector<wchar_t> wide(units);
  ::MultiByteToWideChar(kCp932, 0, cp932.data(), length, wide.data(), units);
  int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string text(bytes, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &text[0], bytes, nullptr, nullptr);
  return text;
}

void SetBinaryStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool IsStandardErrorTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void WriteStandardError(const char* bytes, std::size_t n) {
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  while (n > 0) {
    DWORD written = 0;
    DWORD piece = n > 65536 ? 65536 : static_cast<DWORD>(n);
    if (!::WriteFile(error, bytes, piece, &written, nullptr) || written == 0) return;
    bytes += written;
    n -= written;
  }
}

}  // namespace plat
