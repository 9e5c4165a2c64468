// tw_exitwith: a small child program for the process tests. Its first argument is
// the exit status; each further argument is one action, done in order:
//   out=TEXT   writes TEXT to standard output
//   err=TEXT   writes TEXT to standard error
//   argv=FILE  writes every argument it received (from argument 1), one per line
//   hexargv=FILE  the same with each argument's bytes as hexadecimal digits, so that
//              arguments holding line ends come back whole
//   env=NAME   writes the value of the environment variable NAME (or "(unset)")
//   copyin     copies standard input to standard output
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/platform/console.h"

namespace {

bool HasPrefix(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool WriteArguments(const char* path, int argc, char** argv) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  for (int i = 1; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
  return std::fclose(file) == 0;
}

bool WriteArgumentsInHex(const char* path, int argc, char** argv) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  for (int i = 1; i < argc; ++i) {
    for (const char* c = argv[i]; *c != '\0'; ++c) {
      std::fprintf(file, "%02X", static_cast<unsigned>(static_cast<unsigned char>(*c)));
    }
    std::fprintf(file, "\n");
  }
  return std::fclose(file) == 0;
}

void CopyStandardInput() {
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    std::fwrite(buffer, 1, got, stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  plat::SetBinaryStandardStreams();
  int status = static_cast<int>(std::strtol(argv[1], nullptr, 10));
  for (int i = 2; i < argc; ++i) {
    const char* action = argv[i];
    if (HasPrefix(action, "out=")) {
      std::fputs(action + 4, stdout);
    } else if (HasPrefix(action, "err=")) {
      std::fputs(action + 4, stderr);
    } else if (HasPrefix(action, "argv=")) {
      if (!WriteArguments(action + 5, argc, argv)) return 2;
    } else if (HasPrefix(action, "hexargv=")) {
      if (!WriteArgumentsInHex(action + 8, argc, argv)) return 2;
    } else if (HasPrefix(action, "env=")) {
      const char* value = std::getenv(action + 4);
      std::fputs(value != nullptr ? value : "(unset)", stdout);
    } else if (std::strcmp(action, "copyin") == 0) {
      CopyStandardInput();
    }
  }
  std::fflush(stdout);
  std::exit(status);
}
