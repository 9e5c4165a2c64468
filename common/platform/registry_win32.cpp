// The user's "Path" value under HKEY_CURRENT_USER\Environment, read and written with
// the registry calls. Reading stops at 4095 bytes of text; the value is written back
// as REG_EXPAND_SZ with its terminating NUL.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "common/platform/registry.h"

namespace plat {
namespace {

constexpr DWORD kValueBytes = 4096;
const char kEnvironmentKey[] = "Environment";
const char kPathValue[] = "Path";

// The text of a value's data: a REG_DWORD as its decimal number, anything else as
// its bytes up to the first NUL.
std::string ValueText(DWORD type, const BYTE* data, DWORD size) {
  if (type == REG_DWORD && size >= sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, data, sizeof number);
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(number));
    return text;
  }
  DWORD length = 0;
  while (length < size && data[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(data), length);
}

}  // namespace

bool ReadUserPathValue(std::string* text) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, kEnvironmentKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  BYTE data[kValueBytes] = {};
  DWORD size = kValueBytes;
  DWORD type = 0;
  LONG result = ::RegQueryValueExA(key, kPathValue, nullptr, &type, data, &size);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS) return false;  // also ERROR_MORE_DATA: it does not fit
  std::string value = ValueText(type, data, size);
  if (value.size() >= kValueBytes) return false;  // no room for its NUL
  *text = value;
  return true;
}

bool WriteUserPathValue(const std::string& text) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, kEnvironmentKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
    return false;
  }
  LONG result = ::RegSetValueExA(key, kPathValue, 0, REG_EXPAND_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1));
  ::RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool DeleteUserPathValue() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, kEnvironmentKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
    return false;
  }
  LONG result = ::RegDeleteValueA(key, kPathValue);
  ::RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

}  // namespace plat
