// Words that look like options but are none. A word that begins with "/" or "-" and
// that no option of the program spells would otherwise become part of the key text
// without a sign (a typo such as "/Heder" or "/M500" then changes nothing). Such a
// word is reported with a settings line and left out of the key text; the exit
// status stays as it was, so scripts keep working.
#pragma once

#include <string>

namespace tw {

// True when `word` begins with "/" or "-", holds none of the key text's group
// characters ( ) [ ] { } , ; and the double quote, and does not continue a group
// that `keyTextSoFar` (the key words gathered before it, joined) left open. Such a
// word cannot be part of a key: the grammar ignores it outside a group.
bool IsStrayOptionWord(const char* word, const std::string& keyTextSoFar);

// Prints the warning line: ◇"<word>"は知らないオプションなので無視します
void WarnStrayOption(const char* word);

}  // namespace tw
