// What the fuzz targets share (see fuzz_support.h).
#include "fuzz/fuzz_support.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "common/keyspec.h"
#include "common/report.h"

// The programs allocate a fresh key table of about 6 MB for every key text they read.
// Under the sanitizers each such block is mapped anew and its page faults cost more
// than everything else a fuzz run does, so the targets keep a few freed blocks of that
// size and hand them out again. Every other allocation goes to malloc and free, which
// the sanitizers check as usual.
namespace {

constexpr std::size_t kRecycledSize = sizeof(tw::KeySpecTable);
constexpr int kMostSpares = 4;
void* g_spares[kMostSpares];
int g_spareCount = 0;

// Blocks are matched by exact size: a request is served from the spares only when it asks for
// exactly sizeof(tw::KeySpecTable), and a spare is handed out again without being cleared. A
// zero-byte request still gets a distinct non-null block because malloc is asked for 1 byte.
void* AllocateBlock(std::size_t n) {
  if (n == kRecycledSize && g_spareCount > 0) return g_spares[--g_spareCount];
  return std::malloc(n == 0 ? 1 : n);
}

// g_spares works as a stack. A released block is kept only while fewer than kMostSpares are held
// and malloc_usable_size reports exactly kRecycledSize; every other block, including a fifth
// candidate, goes to free.
void ReleaseBlock(void* block) {
  if (block == nullptr) return;
  if (g_spareCount < kMostSpares && malloc_usable_size(block) == kRecycledSize) {
    g_spares[g_spareCount++] = block;
    return;
  }
  std::free(block);
}

// The throwing operator new forms must not return null, so a failed malloc becomes std::bad_alloc
// here. The nothrow forms call AllocateBlock directly and can return null.
void* AllocateOrThrow(std::size_t n) {
  void* block = AllocateBlock(n);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t n) {
  return AllocateOrThrow(n);
}
void* operator new[](std::size_t n) {
  return AllocateOrThrow(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return AllocateBlock(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return AllocateBlock(n);
}
// The sized and nothrow delete forms all end in ReleaseBlock and ignore the size argument, since
// the spare check uses the block's usable size.
void operator delete(void* block) noexcept {
  ReleaseBlock(block);
}
void operator delete[](void* block) noexcept {
  ReleaseBlock(block);
}
void operator delete(void* block, std::size_t) noexcept {
  ReleaseBlock(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  ReleaseBlock(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  ReleaseBlock(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  ReleaseBlock(block);
}

namespace twfuzz {
namespace {

// An empty value means no folder has been made yet; ScratchFolder fills it on its first call.
std::string g_scratch;

void RemoveScratch() {
  // The error_code overload keeps a failed removal from throwing while the process exits or
  // aborts.
  std::error_code ignored;
  if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ignored);
}

}  // namespace

std::uint8_t FuzzBytes::Byte() {
  // Reading past the end gives zeros without advancing, so a short input still decodes. For
  // example, TakeKeys then reads a count of 1 + 0 % 4 = 1.
  return at_ < size_ ? data_[at_++] : 0;
}

std::string FuzzBytes::Until(std::uint8_t stop, std::size_t limit) {
  std::size_t end = at_;
  while (end < size_ && data_[end] != stop) ++end;
  std::string taken(reinterpret_cast<const char*>(data_ + at_),
                    end - at_ < limit ? end - at_ : limit);
  // The stop byte is consumed even when `limit` cut the result. For "abcdef\n" with limit 3 the
  // result is "abc", and the next read starts after the line feed.
  at_ = end < size_ ? end + 1 : end;
  return taken;
}

std::string FuzzBytes::Rest() {
  std::string rest(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
  at_ = size_;
  return rest;
}

const std::string& ScratchFolder() {
  if (g_scratch.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/twfuzz.XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) Fail("cannot make the scratch folder", pattern);
    g_scratch = name.data();
    // Registered only once, because this branch runs only while g_scratch is empty.
    std::atexit(RemoveScratch);
  }
  return g_scratch;
}

std::string ScratchFile(const std::string& name) {
  return ScratchFolder() + "/" + name;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot create a scratch file", path);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked as well, because a buffered write can fail only when it is flushed at close.
  if (std::fclose(file) != 0 || !written) Fail("cannot write a scratch file", path);
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

void SilenceReports() {
  // The sink stays open for the process. If /dev/null cannot be opened, the reports keep their
  // stream and a later call tries again.
  static std::FILE* sink = nullptr;
  if (sink != nullptr) return;
  sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) tw::SetReportStream(sink);
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\n*** FUZZ FAULT: %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  RemoveScratch();  // abort skips the handlers of atexit
  std::abort();
}

std::string Show(const std::string& bytes, std::size_t limit) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // A backslash is escaped too, so every \x in the output stands for one byte: "a\b" is shown as
    // a\x5Cb.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  // The limit counts input bytes, so the shown text can be up to four times longer.
  if (bytes.size() > limit) shown += "...";
  return shown;
}

std::vector<std::uint16_t> Widen(const std::string& bytes) {
  // Never a null data(): the libraries take an empty record as a pointer and length 0.
  std::vector<std::uint16_t> units;
  // Reserving one unit beyond the length gives a capacity of at least 1, so data() has an
  // allocation even for an empty string.
  units.reserve(bytes.size() + 1);
  units.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) units[i] = static_cast<unsigned char>(bytes[i]);
  return units;
}

double DecimalNumber(const std::string& text) {
  auto digitsFrom = [&](std::size_t i) {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i;
  };
  std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string::npos) return 0.0;
  std::size_t i = start;
  // Traces: "-.5e3x" cuts to "-.5e3" and gives -500; "1e+" cuts to "1"; "." and "inf" have no
  // digits and give 0.0.
  if (text[i] == '+' || text[i] == '-') ++i;
  const std::size_t whole = digitsFrom(i);
  std::size_t end = whole;
  bool fraction = false;  // a digit after the point
  if (end < text.size() && text[end] == '.') {
    end = digitsFrom(end + 1);
    // A point followed by no digit does not count as a number.
    fraction = end > whole + 1;
  }
  if (whole == i && !fraction) return 0.0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t digits = end + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    const std::size_t last = digitsFrom(digits);
    // The exponent is taken only when at least one digit follows its optional sign.
    if (last > digits) end = last;
  }
  // strtod sees only the cut decimal text, so its hex, inf and nan forms can never match here.
  return std::strtod(text.substr(start, end - start).c_str(), nullptr);
}

}  // namespace twfuzz
