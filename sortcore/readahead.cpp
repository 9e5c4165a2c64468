// Reading a span of a file on a thread of its own (see readahead.h).
#include "sortcore/readahead.h"

#include <algorithm>
#include <system_error>

#include "common/platform/process.h"

namespace tw {

BackgroundRead::~BackgroundRead() {
  Finish();
}

bool BackgroundRead::Start(plat::FileHandle file, char* into, std::int64_t bytes) {
  // Any earlier read thread is joined first, so it cannot write to the fields that are reset
  // below.
  Finish();
  done_ = 0;
  ended_ = false;
  failed_ = false;
  try {
    thread_ = plat::StartThreadWithoutInterrupts(&BackgroundRead::Run, this, file, into, bytes);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void BackgroundRead::Run(plat::FileHandle file, char* into, std::int64_t bytes) {
  std::int64_t done = 0;
  for (;;) {
    // Reads at most kPiece bytes at a time. Once `done` reaches `bytes`, the piece is 0 and `got`
    // is 0.
    const std::int64_t piece = std::min(kPiece, bytes - done);
    const std::int64_t got =
        piece > 0 ? plat::ReadFile(file, into + done, static_cast<std::size_t>(piece)) : 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Progress is published after each piece, so a waiter can use the bytes read so far.
      if (got > 0) done_ = done += got;
      if (got < 0) failed_ = true;
      // End of file (0), an error (negative) or a full span each end the read.
      if (got <= 0 || done == bytes) ended_ = true;
    }
    progress_.notify_all();
    if (got <= 0 || done == bytes) return;
  }
}

std::int64_t BackgroundRead::WaitBeyond(std::int64_t have, bool* ended) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Blocks until more than `have` bytes are in, or the read has ended. The result is -1 on an
  // error, else the byte count.
  progress_.wait(lock, [this, have] { return done_ > have || ended_; });
  *ended = ended_;
  return failed_ ? -1 : done_;
}

void BackgroundRead::Finish() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tw
