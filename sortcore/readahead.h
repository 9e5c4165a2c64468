// Reading a span of a file into memory on a thread of its own, piece by piece, so
// that the sort can find and key the records of the first pieces while the rest is
// still being read: the copy out of the system's file cache (and the first touch of
// the memory it lands in) then runs beside the work on the records instead of before
// it.
//
// The reading thread writes only behind the bytes it has handed over; the caller
// reads only the bytes handed over (WaitBeyond), so the two never touch the same
// bytes at the same time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "common/platform/files.h"

namespace tw {

class BackgroundRead {
 public:
  // Bytes read at a time: small enough that the first piece arrives at once and that
  // a piece is still in the processor's caches when it is looked at.
  static constexpr std::int64_t kPiece = 4 << 20;

  BackgroundRead() = default;
  ~BackgroundRead();
  BackgroundRead(const BackgroundRead&) = delete;
  BackgroundRead& operator=(const BackgroundRead&) = delete;

  // Starts reading up to `bytes` bytes of `file` into `into`. False when no thread
  // could be started: nothing was read, and the caller reads for itself.
  bool Start(plat::FileHandle file, char* into, std::int64_t bytes);
  // Whether a read was started and not yet finished with Finish.
  bool Active() const { return thread_.joinable(); }
  // Waits until more than `have` bytes are in or the read has ended. Returns the
  // bytes read so far, or -1 when a read failed; `*ended` tells whether these are
  // all (every byte asked for, or the file ended first).
  std::int64_t WaitBeyond(std::int64_t have, bool* ended);
  // Waits for the thread to end.
  void Finish();

 private:
  void Run(plat::FileHandle file, char* into, std::int64_t bytes);

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable progress_;
  std::int64_t done_ = 0;  // bytes read so far
  bool ended_ = false;     // no more bytes will come
  bool failed_ = false;    // a read failed
};

}  // namespace tw
