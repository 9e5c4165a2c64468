// The user's "Path" registry value: there is no registry on POSIX systems, so both
// reading, writing and deleting report failure and change nothing.
#include "common/platform/registry.h"

namespace plat {

bool ReadUserPathValue(std::string* text) {
  return false;
}

bool WriteUserPathValue(const std::string& text) {
  return false;
}

bool DeleteUserPathValue() {
  return false;
}

}  // namespace plat
