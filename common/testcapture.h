// Test helper of the console foundation's unit tests: points the report stream at a
// file for the life of the object, so that a test can read back exactly the bytes
// that the reporting functions wrote.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "common/report.h"
#include "tests/support/testsupport.h"

namespace twtest {

class CapturedReport {
 public:
  CapturedReport() : path_(folder_.File("report.txt")) {
    stream_ = std::fopen(path_.c_str(), "w+b");
    if (stream_ == nullptr) throw std::runtime_error("cannot open " + path_);
    tw::SetReportStream(stream_);
  }
  ~CapturedReport() {
    tw::SetReportStream(nullptr);
    std::fclose(stream_);
  }
  CapturedReport(const CapturedReport&) = delete;
  CapturedReport& operator=(const CapturedReport&) = delete;

  // Everything written so far.
  std::string Text() {
    std::fflush(stream_);
    return ReadFileBytes(path_);
  }

 private:
  TempFolder folder_;
  std::string path_;
  std::FILE* stream_ = nullptr;
};

}  // namespace twtest
