// Views of input files on POSIX systems: mmap of the whole file, read-only, its pages
// taken in at once (MAP_POPULATE where the system has it), and a SIGBUS handler for
// the pages of a file that was cut short while it was viewed.
//
// The handler looks up the faulting address in a small table of the live views. A
// fault inside one is a page that vanished with the end of its file: the pages from
// there to the end of the view are replaced by zero pages (mmap with MAP_FIXED, a
// plain system call) and the view is marked; the faulting access is then made again
// and reads zeros, on whichever thread it came from. Any other SIGBUS is no business
// of the views: the action that was in place before takes it.
#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "common/platform/mapping.h"
#include "common/platform/memory.h"

namespace plat {
namespace {

// A live view: the pages it covers, and whether one of them vanished.
struct ViewSlot {
  std::atomic<std::uintptr_t> begin{0};  // first byte; 0 when the slot is free
  std::atomic<std::uintptr_t> end{0};    // behind its last page
  std::atomic<bool> lost{false};         // a page vanished and reads zeros now
};

constexpr int kSlots = 8;
ViewSlot g_slots[kSlots];
int g_sortsViewInputs = -1;        // SetSortsViewInputs: 1, 0, or -1 for the platform's answer
struct sigaction g_earlierAction;  // what took SIGBUS before the views' handler
bool g_handlerInstalled = false;   // set once, on the main thread, by the first view
std::uintptr_t g_pageSize = 4096;

ViewSlot* SlotHolding(std::uintptr_t address) {
  for (ViewSlot& slot : g_slots) {
    const std::uintptr_t begin = slot.begin.load();
    if (begin != 0 && address >= begin && address < slot.end.load()) return &slot;
  }
  return nullptr;
}

// Puts zero pages in place of the view's pages from `address` on; false when the
// system refuses.
bool ZeroFrom(ViewSlot* slot, std::uintptr_t address) {
  const std::uintptr_t page = address & ~(g_pageSize - 1);
  void* zeros = ::mmap(reinterpret_cast<void*>(page), slot->end.load() - page, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  return zeros != MAP_FAILED;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  (void)context;
  const int savedErrno = errno;
  if (info != nullptr && info->si_code == BUS_ADRERR) {
    ViewSlot* slot = SlotHolding(reinterpret_cast<std::uintptr_t>(info->si_addr));
    if (slot != nullptr && ZeroFrom(slot, reinterpret_cast<std::uintptr_t>(info->si_addr))) {
      slot->lost.store(true);
      errno = savedErrno;
      return;
    }
  }
  // Not a page of a view: a fault of its own, for the earlier action. A fault that
  // returns is raised again by the same access; a signal sent by someone is raised
  // here.
  ::sigaction(SIGBUS, &g_earlierAction, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
  errno = savedErrno;
}

void InstallHandler() {
  if (g_handlerInstalled) return;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize > 0) g_pageSize = static_cast<std::uintptr_t>(pageSize);
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_earlierAction);
  g_handlerInstalled = true;
}

ViewSlot* FreeSlot() {
  for (ViewSlot& slot : g_slots) {
    if (slot.begin.load() == 0) return &slot;
  }
  return nullptr;
}

ViewSlot* SlotOf(const FileView& view) {
  const auto begin = reinterpret_cast<std::uintptr_t>(view.data);
  for (ViewSlot& slot : g_slots) {
    if (begin != 0 && slot.begin.load() == begin) return &slot;
  }
  return nullptr;
}

std::uintptr_t PagesOf(std::int64_t size) {
  const auto bytes = static_cast<std::uintptr_t>(size);
  return (bytes + g_pageSize - 1) & ~(g_pageSize - 1);
}

int MapFlags() {
#ifdef MAP_POPULATE
  // The sort reads every byte: the pages the file cache holds are entered at once
  // instead of one fault at a time.
  return MAP_PRIVATE | MAP_POPULATE;
#else
  return MAP_PRIVATE;
#endif
}

}  // namespace

bool CanViewFiles() {
  return true;
}

bool ViewFile(const std::string& path, std::int64_t largest, FileView* view) {
  *view = FileView();
  if (FaultDue(FaultSite::kMap)) return false;
  InstallHandler();
  ViewSlot* slot = FreeSlot();
  // Only a regular file is opened: the open of a FIFO would wait for a writer.
  if (slot == nullptr || KindOfPath(path) != PathKind::kRegular) return false;
  const FileHandle file = OpenFile(path, OpenMode::kRead);
  if (file == kNoFile) return false;
  struct stat info;
  const int fd = static_cast<int>(file);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      info.st_size > largest) {
    CloseFile(file);
    return false;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MapFlags(), fd, 0);
  if (data == MAP_FAILED) {
    CloseFile(file);
    return false;
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  slot->lost.store(false);
  slot->end.store(begin + PagesOf(info.st_size));
  slot->begin.store(begin);
  view->data = static_cast<const char*>(data);
  view->size = static_cast<std::int64_t>(info.st_size);
  view->file = file;
  return true;
}

bool ViewIsWhole(const FileView& view) {
  if (FaultDue(FaultSite::kEndOfFile)) return false;
  const ViewSlot* slot = SlotOf(view);
  if (slot == nullptr || slot->lost.load()) return false;
  struct stat info;
  if (::fstat(static_cast<int>(view.file), &info) != 0) return false;
  return info.st_size >= view.size;
}

bool SortsViewInputs() {
  if (g_sortsViewInputs >= 0) return g_sortsViewInputs == 1;
  static const bool views = !LargeBuffersUseHugePages();
  return views;
}

void SetSortsViewInputs(int choice) {
  g_sortsViewInputs = choice;
}

void EndView(FileView* view) {
  if (view->data == nullptr) return;
  ViewSlot* slot = SlotOf(*view);
  const std::uintptr_t pages = PagesOf(view->size);
  if (slot != nullptr) {
    slot->begin.store(0);
    slot->end.store(0);
  }
  ::munmap(const_cast<char*>(view->data), pages);
  CloseFile(view->file);
  *view = FileView();
}

}  // namespace plat
