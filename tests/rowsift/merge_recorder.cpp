// rowsift_merge_recorder: stands in for the merge program in Rowsift's hand-off
// tests. It appends its arguments (one per line) and the list file it was given (its
// first argument) to the file named by ROWSIFT_RECORDER_LOG, writes the files that
// the list names, one after the other, to its output (its second argument), and ends
// with the status given by ROWSIFT_RECORDER_STATUS (0 when unset; "kill" ends it by
// SIGKILL on POSIX). It writes its output before it ends, whatever the status.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ReadWhole(const char* path) {
  std::string bytes;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

void Record(int argc, char** argv, const std::string& list) {
  const char* log = std::getenv("ROWSIFT_RECORDER_LOG");
  if (log == nullptr) return;
  std::FILE* file = std::fopen(log, "ab");
  if (file == nullptr) return;
  for (int i = 1; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
  std::fprintf(file, "--list--\n");
  std::fwrite(list.data(), 1, list.size(), file);
  std::fclose(file);
}

// Writes the listed files, in list order, to `output`.
bool Concatenate(const std::string& list, const char* output) {
  std::FILE* out = std::fopen(output, "wb");
  if (out == nullptr) return false;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find("\r\n", start);
    if (end == std::string::npos) end = list.size();
    std::string content = ReadWhole(list.substr(start, end - start).c_str());
    std::fwrite(content.data(), 1, content.size(), out);
    start = end + 2;
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string list = argc > 1 ? ReadWhole(argv[1]) : std::string();
  Record(argc, argv, list);
  const char* status = std::getenv("ROWSIFT_RECORDER_STATUS");
  // The output is written first, whatever the end: a sort must not keep the output of
  // a merge that failed or was killed after writing it.
  if (argc > 2 && !Concatenate(list, argv[2])) return 2;
#ifdef SIGKILL
  if (status != nullptr && std::strcmp(status, "kill") == 0) std::raise(SIGKILL);
#endif
  return status != nullptr ? std::atoi(status) : 0;
}
