// rowsift_merge_recorder: stands in for the merge program in Rowsift's hand-off
// tests. It appends its arguments (one per line) and the list file it was given (its
// first argument) to the file named by ROWSIFT_RECORDER_LOG, writes the files that
// the list names, one after the other, to its output (its second argument), and ends
// with the status given by ROWSIFT_RECORDER_STATUS (0 when unset; "kill" ends it by
// SIGKILL on POSIX). It writes its output before it ends, whatever the status. Given
// "/Counts <file>", it leaves the counts there as the merge programs do (the records
// read: the line ends of the listed files, less one head line each with "/H"), unless
// the status is "nocounts": it then ends with 0 without them, as a merge killed under
// Wine seems to have succeeded.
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

// The records of the listed files: their line feeds (wide: 0A 00 units), less one per
// file for its header record when `header`.
long long CountRecords(const std::string& list, bool wide, bool header) {
  long long records = 0;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find("\r\n", start);
    if (end == std::string::npos) end = list.size();
    std::string content = ReadWhole(list.substr(start, end - start).c_str());
    long long lines = 0;
    for (std::size_t i = 0; i < content.size(); i += wide ? 2 : 1) {
      if (content[i] == '\n' && (!wide || (i + 1 < content.size() && content[i + 1] == 0))) ++lines;
    }
    records += header && lines > 0 ? lines - 1 : lines;
    start = end + 2;
  }
  return records;
}

bool HasWord(int argc, char** argv, const char* word) {
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], word) == 0) return true;
  }
  return false;
}

// Leaves "written dropped read" in the counts file named after "/Counts".
void LeaveCounts(int argc, char** argv, const std::string& list) {
  for (int i = 3; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "/Counts") != 0) continue;
    bool wide = HasWord(argc, argv, "/W") || HasWord(argc, argv, "/Wide");
    long long records = CountRecords(list, wide, HasWord(argc, argv, "/H"));
    std::FILE* file = std::fopen(argv[i + 1], "wb");
    if (file == nullptr) return;
    std::fprintf(file, "%lld 0 %lld\r\n", records, records);
    std::fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string list = argc > 1 ? ReadWhole(argv[1]) : std::string();
  Record(argc, argv, list);
  const char* status = std::getenv("ROWSIFT_RECORDER_STATUS");
  // The output is written first, whatever the end: a sort must not keep the output of
  // a merge that failed or was killed after writing it.
  if (argc > 2 && !Concatenate(list, argv[2])) return 2;
  if (status != nullptr && std::strcmp(status, "nocounts") == 0) return 0;
  LeaveCounts(argc, argv, list);
#ifdef SIGKILL
  if (status != nullptr && std::strcmp(status, "kill") == 0) std::raise(SIGKILL);
#endif
  return status != nullptr ? std::atoi(status) : 0;
}
