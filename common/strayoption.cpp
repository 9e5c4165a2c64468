// Recognition of words that look like options but are none (see strayoption.h).
#include "common/strayoption.h"

#include <cstring>

#include "common/report.h"
#include "common/words.h"

namespace tw {
namespace {

// True when the text ends inside a quote or inside a (, [ or { group, counted by the
// key grammar's rules: group characters count only at character starts and outside
// quotes.
bool EndsInsideGroup(const std::string& text) {
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsLeadByte(static_cast<unsigned char>(c))) {
      ++i;  // the trail byte is never a group character
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == '(' || c == '[' || c == '{')) {
      ++depth;
    } else if (!quoted && (c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return quoted || depth > 0;
}

}  // namespace

bool IsStrayOptionWord(const char* word, const std::string& keyTextSoFar) {
  if (word[0] != '/' && word[0] != '-') return false;
  if (std::strpbrk(word, "()[]{},;\"") != nullptr) return false;
  return !EndsInsideGroup(keyTextSoFar);
}

void WarnStrayOption(const char* word) {
  PrintSetting("◇\"%s\"は知らないオプションなので無視します\n", word);
}

}  // namespace tw
