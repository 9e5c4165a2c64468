// Console text on POSIX systems: messages stay UTF-8, standard streams have no text
// mode, UTF-16 data is converted to code page 932, and code page 932 text to UTF-8.
// Standard error is a terminal when isatty says so.
//
// The conversion follows WideCharToMultiByte(932) without best fit, unit by unit:
// a unit gives its CP932 bytes only when those bytes read back as the same unit;
// every other unit, each half of a surrogate pair included, gives one space. glibc's
// iconv "CP932" (never "SHIFT_JIS", whose table differs from the Windows code page)
// supplies the code page; its one-way extras (U+301C WAVE DASH to 0x8160, U+00A5 to
// 0x5C and the like) are exactly the units that fail the read-back and become spaces.
// The answer for every unit is worked out once, into a table of 65,536 entries, so
// that converting is a lookup per unit.
#include <errno.h>
#include <iconv.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/platform/console.h"

namespace plat {
namespace {

// Table entry of a unit without a CP932 form. Real two-byte codes never start with
// 0xFF, and one-byte codes are below 0x100.
constexpr std::uint16_t kNoForm = 0xFFFF;

// The five units that Windows maps to the single bytes it keeps for them, which
// glibc's table leaves out.
struct ExtraSingleByte {
  std::uint16_t unit;  // the UTF-16 unit
  std::uint8_t byte;   // its CP932 byte on Windows
};
constexpr ExtraSingleByte kWindowsExtras[] = {
    {0x0080, 0x80}, {0xF8F0, 0xA0}, {0xF8F1, 0xFD}, {0xF8F2, 0xFE}, {0xF8F3, 0xFF}};

// Converts `inLength` bytes with `cd`; the output length, or -1 when iconv refused.
long ConvertOnce(iconv_t cd, const char* in, std::size_t inLength, char* out, std::size_t outSize) {
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPos = const_cast<char*>(in);
  char* outPos = out;
  std::size_t inLeft = inLength;
  std::size_t outLeft = outSize;
  if (::iconv(cd, &inPos, &inLeft, &outPos, &outLeft) == static_cast<std::size_t>(-1)) return -1;
  if (::iconv(cd, nullptr, nullptr, &outPos, &outLeft) == static_cast<std::size_t>(-1)) return -1;
  if (inLeft != 0) return -1;
  return static_cast<long>(outPos - out);
}

// The table entry of one unit: its CP932 code when it converts and reads back.
std::uint16_t CodeOfUnit(iconv_t toCp932, iconv_t fromCp932, std::uint16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return kNoForm;
  const char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  char bytes[8];
  long n = ConvertOnce(toCp932, in, 2, bytes, sizeof bytes);
  if (n != 1 && n != 2) return kNoForm;
  char back[8];
  if (ConvertOnce(fromCp932, bytes, static_cast<std::size_t>(n), back, sizeof back) != 2 ||
      back[0] != in[0] || back[1] != in[1]) {
    return kNoForm;
  }
  std::uint16_t code = static_cast<unsigned char>(bytes[0]);
  if (n == 2) code = static_cast<std::uint16_t>(code << 8 | static_cast<unsigned char>(bytes[1]));
  return code;
}

std::vector<std::uint16_t> BuildCp932Table() {
  std::vector<std::uint16_t> table(0x10000, kNoForm);
  iconv_t toCp932 = ::iconv_open("CP932", "UTF-16LE");
  iconv_t fromCp932 = ::iconv_open("UTF-16LE", "CP932");
  const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);
  if (toCp932 != kFailed && fromCp932 != kFailed) {
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
      table[unit] = CodeOfUnit(toCp932, fromCp932, static_cast<std::uint16_t>(unit));
    }
  } else {
    // Without the iconv module only ASCII can be given.
    for (std::uint16_t unit = 0; unit < 0x80; ++unit) table[unit] = unit;
  }
  if (toCp932 != kFailed) ::iconv_close(toCp932);
  if (fromCp932 != kFailed) ::iconv_close(fromCp932);
  for (const ExtraSingleByte& extra : kWindowsExtras) table[extra.unit] = extra.byte;
  return table;
}

const std::vector<std::uint16_t>& Cp932Table() {
  static const std::vector<std::uint16_t> table = BuildCp932Table();
  return table;
}

}  // namespace

std::string ToConsoleText(const char* utf8) {
  return utf8 != nullptr ? utf8 : "";
}

namespace {

// Appends the CP932 bytes of a table entry, or `replacement` for a unit without a form.
void AppendCode(std::uint16_t code, char replacement, std::string* out) {
  if (code == kNoForm) {
    out->push_back(replacement);
  } else if (code < 0x100) {
    out->push_back(static_cast<char>(code));
  } else {
    out->push_back(static_cast<char>(code >> 8));
    out->push_back(static_cast<char>(code & 0xFF));
  }
}

}  // namespace

std::string Utf16ToCp932(const std::uint16_t* units, std::size_t count) {
  const std::vector<std::uint16_t>& table = Cp932Table();
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t code = table[units[i]];
    AppendCode(code, ' ', &out);
  }
  return out;
}

namespace {

// Decodes one UTF-8 sequence at `text[*pos]` and advances past it; a malformed or
// overlong sequence, a surrogate or a value beyond U+10FFFF gives U+FFFD for its
// first byte only, as MultiByteToWideChar does.
std::uint32_t DecodeUtf8(const std::string& text, std::size_t* pos) {
  const std::size_t start = *pos;
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byteAt(start);
  *pos = start + 1;
  if (lead < 0x80) return lead;
  std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  if (lead < 0xC2 || lead > 0xF4 || start + extra >= text.size()) return 0xFFFD;
  std::uint32_t value = lead & (0x3Fu >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    unsigned char next = byteAt(start + k);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    value = value << 6 | (next & 0x3Fu);
  }
  static const std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0xFFFD;
  }
  *pos = start + 1 + extra;
  return value;
}

}  // namespace

std::string Utf8ToAnsiText(const std::string& utf8) {
  const std::vector<std::uint16_t>& table = Cp932Table();
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::uint32_t value = DecodeUtf8(utf8, &pos);
    std::uint16_t code = value < 0x10000 ? table[value] : kNoForm;
    AppendCode(code, '?', &out);
  }
  return out;
}

namespace {

// U+30FB KATAKANA MIDDLE DOT in UTF-8: what a byte pair without a character gives.
constexpr char kDefaultCharacterUtf8[] = "\xE3\x83\xBB";

bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The UTF-8 form of a single byte that Windows maps to a unit glibc's table lacks,
// or nullptr for every other byte.
const char* WindowsExtraUtf8(unsigned char byte) {
  switch (byte) {
    case 0x80:
      return "\xC2\x80";
    case 0xA0:
      return "\xEF\xA3\xB0";
    case 0xFD:
      return "\xEF\xA3\xB1";
    case 0xFE:
      return "\xEF\xA3\xB2";
    case 0xFF:
      return "\xEF\xA3\xB3";
    default:
      return nullptr;
  }
}

}  // namespace

std::string Cp932ToUtf8(const std::string& cp932) {
  iconv_t toUtf8 = ::iconv_open("UTF-8", "CP932");
  const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);
  std::string out;
  out.reserve(cp932.size() * 2);
  std::size_t i = 0;
  while (i < cp932.size()) {
    const unsigned char byte = static_cast<unsigned char>(cp932[i]);
    const std::size_t length = IsCp932LeadByte(byte) ? 2 : 1;
    if (const char* extra = WindowsExtraUtf8(byte)) {
      out += extra;
    } else if (i + length > cp932.size()) {
      out += kDefaultCharacterUtf8;  // a lead byte at the end
    } else if (byte < 0x80 && toUtf8 == kFailed) {
      out.push_back(static_cast<char>(byte));  // without the iconv module only ASCII
    } else {
      char bytes[8];
      long n = toUtf8 == kFailed ? -1 : ConvertOnce(toUtf8, &cp932[i], length, bytes, sizeof bytes);
      if (n > 0) {
        out.append(bytes, static_cast<std::size_t>(n));
      } else {
        out += kDefaultCharacterUtf8;
      }
    }
    i += length;
  }
  if (toUtf8 != kFailed) ::iconv_close(toUtf8);
  return out;
}

void SetBinaryStandardStreams() {}

bool IsStandardErrorTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

void WriteStandardError(const char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t written = ::write(STDERR_FILENO, bytes, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    n -= static_cast<std::size_t>(written);
  }
}

}  // namespace plat
