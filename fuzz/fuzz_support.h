// What the fuzz targets share: taking fields from the fuzzer's bytes, one private
// scratch folder per process for the files the libraries read and write, whole-file
// reads and writes, silenced reporting, and the one way a target reports a fault
// (a message on stderr, then abort, which libFuzzer records as a crash with its input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twfuzz {

// Takes leading fields off the fuzzer's bytes.
class FuzzBytes {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next byte, or 0 when none is left.
  std::uint8_t Byte();
  // The bytes up to (not with) the next `stop` byte, which is consumed; all the rest
  // when there is none. At most `limit` bytes are returned; the rest up to `stop` is
  // skipped.
  std::string Until(std::uint8_t stop, std::size_t limit);
  // Everything not yet taken.
  std::string Rest();
  bool Empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The process's scratch folder, made once under TMPDIR (or /tmp) and removed at exit.
const std::string& ScratchFolder();
// ScratchFolder() + "/" + name.
std::string ScratchFile(const std::string& name);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);  // empty when missing

// Points the libraries' reports (error and settings lines) at /dev/null, once.
void SilenceReports();

// Reports a fault found by a target and aborts.
[[noreturn]] void Fail(const char* what, const std::string& detail = std::string());

// A short printable form of bytes for fault messages: printable ASCII as it is,
// everything else as \xHH; cut after `limit` bytes.
std::string Show(const std::string& bytes, std::size_t limit = 120);

// Widens bytes to 16-bit units of the same values.
std::vector<std::uint16_t> Widen(const std::string& bytes);

// The targets' own reading of a number key's text: strtod of its decimal start alone
// (white space, a sign, digits, a point and digits, an exponent when digits follow its
// letter), 0 when it has none, so "inf", "nan" and "0x1A" are 0 like "abc".
double DecimalNumber(const std::string& text);

}  // namespace twfuzz
