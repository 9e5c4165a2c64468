// Views of input files on Windows: none. The sorts read their inputs there (see
// mapping.h for why), so every call says that no view was made.
#include "common/platform/mapping.h"

namespace plat {

bool CanViewFiles() {
  return false;
}

bool ViewFile(const std::string& path, std::int64_t largest, FileView* view) {
  (void)path;
  (void)largest;
  *view = FileView();
  return false;
}

bool ViewIsWhole(const FileView& view) {
  return view.data != nullptr;
}

void EndView(FileView* view) {
  *view = FileView();
}

bool SortsViewInputs() {
  return false;
}

void SetSortsViewInputs(int choice) {
  (void)choice;
}

}  // namespace plat
