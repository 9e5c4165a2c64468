// The user's "Path" value under HKEY_CURRENT_USER\Environment (Windows only).
#pragma once

#include <string>

namespace plat {

// Reads "Path" as text: a REG_DWORD value gives its number in decimal, any other type
// its bytes as they are. False when the key cannot be opened, the value is missing or
// longer than 4095 bytes. Always false where there is no registry.
bool ReadUserPathValue(std::string* text);
// Writes "Path" as REG_EXPAND_SZ with its terminating NUL. False on failure and
// where there is no registry.
bool WriteUserPathValue(const std::string& text);
// Deletes "Path" (tests put a missing value back this way). False when it could not
// be deleted and where there is no registry.
bool DeleteUserPathValue();

}  // namespace plat
