// Shared pieces of the end-to-end tests of Rowweave: a temporary folder with inputs
// and a list file, running the built program, UTF-16 text, expected error lines, and
// a plain model of the merge cycles to tell the exact output of a merge.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/support/testsupport.h"

namespace mergetest {

// True on the Windows build (tests run under Wine there, and are kept shorter).
inline bool OnWindows() {
  return twtest::Sep() == '\\';
}

// UTF-16LE bytes of an ASCII text.
inline std::string Wide(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The records joined, each followed by CR LF (narrow).
inline std::string Lines(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& r : records) text += r + "\r\n";
  return text;
}

// The error line of a program with its time masked.
inline std::string ErrorLine(const std::string& format, const std::string& text = "") {
  std::size_t slot = format.find("%s");
  std::string message = slot == std::string::npos
                            ? twtest::Console(format.c_str())
                            : twtest::Console(format.substr(0, slot).c_str()) + text +
                                  twtest::Console(format.substr(slot + 2).c_str());
  return twtest::Console("◆") + "T " + message + "\n";
}

// A folder with the inputs and the list file of one merge.
class MergeFolder {
 public:
  // Writes an input file and returns its path.
  std::string Input(const std::string& name, const std::string& bytes) {
    std::string path = folder_.File(name);
    twtest::WriteFileBytes(path, bytes);
    return path;
  }
  // Writes the list file naming `paths`, each line ended by `lineEnd`.
  std::string List(const std::vector<std::string>& paths, const std::string& lineEnd = "\r\n",
                   const std::string& name = "list.def") {
    std::string text;
    for (const std::string& p : paths) text += p + lineEnd;
    return Raw(name, text);
  }
  std::string Raw(const std::string& name, const std::string& bytes) { return Input(name, bytes); }
  std::string File(const std::string& name) const { return folder_.File(name); }
  const std::string& path() const { return folder_.path(); }
  std::vector<std::string> Entries() const { return folder_.Entries(); }

 private:
  twtest::TempFolder folder_;
};

inline twtest::RunResult RunRowweave(const std::vector<std::string>& args) {
  return twtest::RunProgram(twtest::ProgramPath("Rowweave"), args);
}

// One record of the model: its text and the key it is ordered by.
struct ModelRecord {
  std::string text;
  std::string key;
};
using ModelInput = std::vector<ModelRecord>;

// The first input (in list order) whose next record has the smallest key; -1 when
// every input is used up.
inline int SmallestNext(const std::vector<ModelInput>& inputs,
                        const std::vector<std::size_t>& next) {
  int first = -1;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (next[i] >= inputs[i].size()) continue;
    if (first < 0 || inputs[i][next[i]].key < inputs[first][next[first]].key) {
      first = static_cast<int>(i);
    }
  }
  return first;
}

// The merge cycles in their plain form: per cycle the first input with the smallest
// key, then every input with an equal key in list order, one record each.
inline ModelInput ModelMerge(const std::vector<ModelInput>& inputs) {
  std::vector<std::size_t> next(inputs.size(), 0);
  ModelInput out;
  for (;;) {
    const int first = SmallestNext(inputs, next);
    if (first < 0) return out;
    std::string key = inputs[first][next[first]].key;
    for (std::size_t i = first; i < inputs.size(); ++i) {
      if (next[i] < inputs[i].size() && inputs[i][next[i]].key == key) {
        out.push_back(inputs[i][next[i]++]);
      }
    }
  }
}

// The stable order ("/S"): per step the first input in list order with the smallest
// key gives one record.
inline ModelInput ModelStableMerge(const std::vector<ModelInput>& inputs) {
  std::vector<std::size_t> next(inputs.size(), 0);
  ModelInput out;
  for (;;) {
    const int first = SmallestNext(inputs, next);
    if (first < 0) return out;
    out.push_back(inputs[first][next[first]++]);
  }
}

// The unique option ("/U") on a merged output: of the records with equal keys (which
// stand together) only the first.
inline ModelInput ModelUnique(const ModelInput& merged) {
  ModelInput out;
  for (const ModelRecord& r : merged) {
    if (out.empty() || out.back().key != r.key) out.push_back(r);
  }
  return out;
}

// The model of a staged merge: groups of 256 merged first, level after level.
inline ModelInput ModelStagedMerge(std::vector<ModelInput> inputs, bool stable = false) {
  auto merge = [stable](const std::vector<ModelInput>& group) {
    return stable ? ModelStableMerge(group) : ModelMerge(group);
  };
  while (inputs.size() > 256) {
    std::vector<ModelInput> groups;
    for (std::size_t at = 0; at < inputs.size(); at += 256) {
      std::size_t end = at + 256 < inputs.size() ? at + 256 : inputs.size();
      groups.push_back(merge(std::vector<ModelInput>(inputs.begin() + at, inputs.begin() + end)));
    }
    inputs = groups;
  }
  return merge(inputs);
}

inline std::string ModelText(const ModelInput& records) {
  std::string text;
  for (const ModelRecord& r : records) text += r.text + "\r\n";
  return text;
}

}  // namespace mergetest
