// A series of doubles as text. See series_writer.h.

#include "files/series_writer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "files/number_lines.h"
#include "os/fan_out.h"

namespace vesk {
namespace {

// Values are taken from the source this many at a time, into an array that
// stays in the first-level cache.
constexpr std::size_t kValuesPerPiece = 512;

// The blocks of one series between their formatting and their writing:
// the buffers free to format into, the blocks formatted and not yet
// written, and the next block to write. The thread that finishes the next
// block writes it and every block after it that is ready by then, so no
// block waits for a thread to wake up for it; the others take a free buffer
// and format on. A buffer is taken before its block is, so the lowest block
// not yet written is always being formatted or written, and a thread
// waiting for a buffer always gets one.
class Blocks {
 public:
  // At most `buffers` buffers of `values` lines each: the first now, the
  // others when a thread finds none free (one thread never needs more than
  // one).
  Blocks(std::size_t blocks, std::size_t buffers, std::size_t values, std::ostream& out)
      : out_(out), bytes_(values * kMaxLineLength), most_(buffers), ready_(blocks) {
    Add();
  }

  // A buffer to format a block into: a free one, a new one while there may
  // be more, or else the first to be freed.
  char* Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (free_.empty() && storage_.size() < most_) Add();
    freed_.wait(lock, [this] { return !free_.empty(); });
    char* const buffer = free_.back();
    free_.pop_back();
    return buffer;
  }

  // Back with no block in it.
  void Give(char* buffer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(buffer);
    freed_.notify_one();
  }

  // Block `b` is formatted: `used` bytes of `buffer`. Written here, with
  // the ready blocks after it, when it is the next; otherwise by the thread
  // that writes the block before it. Nothing is written once `failed` is
  // set; a failed write sets it.
  void Ready(std::size_t b, char* buffer, std::size_t used, std::atomic<bool>& failed) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_[b] = {buffer, used};
    if (writing_ || b != next_) return;
    writing_ = true;
    while (next_ < ready_.size() && ready_[next_].buffer != nullptr) {
      const Formatted block = ready_[next_];
      lock.unlock();
      if (!failed.load(std::memory_order_relaxed) &&
          !out_.write(block.buffer, static_cast<std::streamsize>(block.used))) {
        failed.store(true, std::memory_order_relaxed);
      }
      lock.lock();
      ready_[next_++] = {};
      free_.push_back(block.buffer);
      freed_.notify_one();
    }
    writing_ = false;
  }

 private:
  struct Formatted {
    char* buffer = nullptr;  // nullptr: not formatted yet, or written
    std::size_t used = 0;
  };

  void Add() {
    storage_.push_back(std::make_unique_for_overwrite<char[]>(bytes_));
    free_.push_back(storage_.back().get());
  }

  std::ostream& out_;
  const std::size_t bytes_;  // of a buffer
  const std::size_t most_;   // buffers
  std::vector<std::unique_ptr<char[]>> storage_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<char*> free_;
  std::vector<Formatted> ready_;  // per block
  std::size_t next_ = 0;          // the first block not yet written
  bool writing_ = false;          // a thread is writing blocks from next_ on
};

}  // namespace

bool WriteSeries(std::ostream& out, std::size_t count, const SeriesSource& source, int digits,
                 unsigned threads) {
  if (!out) return false;
  if (threads == 0) threads = std::min(ThreadsFor(count, kMinValuesPerThread), kMostThreads);
  const std::size_t block = ValuesPerBlock(threads);
  const std::size_t blocks = (count + block - 1) / block;
  threads =
      static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(blocks, 1)));

  // Every thread (FanOut's tasks) takes a free buffer, then the next block
  // not yet taken, formats it and hands it over (Blocks), until no block is
  // left. After a failed write, or an exception from the source, the
  // remaining blocks are taken and passed over. The buffers are two more
  // than the threads, at most.
  Blocks queue(blocks, std::min<std::size_t>(std::max<std::size_t>(blocks, 1), threads + 2), block,
               out);
  std::atomic<std::size_t> next{0};  // the next block to take
  std::atomic<bool> failed{false};
  std::vector<std::exception_ptr> errors(threads);
  FanOut(threads, [&](std::size_t t) {
    double values[kValuesPerPiece];
    for (;;) {
      char* const buffer = queue.Take();
      const std::size_t b = next.fetch_add(1, std::memory_order_relaxed);
      if (b >= blocks) {
        queue.Give(buffer);
        return;
      }
      const std::size_t end = std::min(count, (b + 1) * block);
      std::size_t used = 0;
      try {
        for (std::size_t first = b * block; first < end && !failed.load(std::memory_order_relaxed);
             first += kValuesPerPiece) {
          const std::span<double> piece(values, std::min(kValuesPerPiece, end - first));
          source(first, piece);
          used += FormatLines(piece, digits, buffer + used);
        }
      } catch (...) {
        if (!errors[t]) errors[t] = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
      queue.Ready(b, buffer, used, failed);
    }
  });
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  if (failed.load()) return false;
  out.flush();
  return static_cast<bool>(out);
}

std::size_t ValuesPerBlock(unsigned threads) {
  if (threads <= 2) return std::size_t{1} << 15;
  if (threads <= 6) return std::size_t{1} << 14;
  return std::size_t{1} << 13;
}

bool WriteSeries(std::ostream& out, std::span<const double> values, int digits, unsigned threads) {
  const SeriesSource source = [values](std::size_t first, std::span<double> piece) {
    std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(first), piece.size(), piece.begin());
  };
  return WriteSeries(out, values.size(), source, digits, threads);
}

}  // namespace vesk
