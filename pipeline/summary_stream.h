// The summary table (--summary) as a run writes it: opened before the
// first job, each row written in input order as soon as the jobs before
// its own have finished, and the file given its name after the last job,
// whole or not at all (os/atomic_file.h; "-": standard output, written as
// the rows come).
//
// The rows of the job whose turn it is (every job before it has finished)
// go to the file as they are made; those of a later job are kept as their
// text until its turn comes. A job that keeps more than kMaxKeptBytes waits
// for its turn before it makes more (the jobs before it are all running,
// as the batch takes jobs in input order, so the wait ends). So however
// many rows a job makes (ten million epochs of one long recording), the
// table holds at most kMaxKeptBytes a worker in memory, and the bytes are
// those of the whole table written at the end: the same for any number of
// workers and any order the jobs finish in.

#ifndef VESK_PIPELINE_SUMMARY_STREAM_H_
#define VESK_PIPELINE_SUMMARY_STREAM_H_

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "os/atomic_file.h"
#include "pipeline/diagnostics.h"
#include "pipeline/request.h"
#include "pipeline/usage_error.h"
#include "writers/summary_csv.h"

namespace vesk {

// The text a later job's rows may take before that job waits for its turn.
inline constexpr std::size_t kMaxKeptBytes = std::size_t{1} << 20;

// Where the jobs of a batch put their rows of the summary (batch.h): the
// table as a run writes it (SummaryStream, below), or the rows kept as
// values by a caller that takes them (the Python module).
class SummaryRowTaker {
 public:
  virtual ~SummaryRowTaker() = default;
  // A row of job `k` (0 for the first), in its order among that job's
  // rows; from the job's worker. Throws std::bad_alloc.
  virtual void Row(std::size_t k, const SummaryRow& row) = 0;
  // Job `k` has made its last row: exactly once for every job, also for
  // one that failed.
  virtual void Finished(std::size_t k) noexcept = 0;
  // A row could not be made (out of memory): the table is not whole.
  virtual void RowLost() noexcept = 0;
};

class SummaryStream final : public SummaryRowTaker {
 public:
  // The table of `request`, which wants one, for a run of `jobs` jobs;
  // "-" is `standardOutput`. Nothing is opened yet.
  SummaryStream(const Request& request, std::ostream& standardOutput, std::size_t jobs);

  // Opens the table (its temporary file beside it) and writes its header,
  // before any job runs. The reason it cannot be created, as --summary's
  // usage error ("cannot create out/t.csv: Permission denied"), or
  // nothing. Called once; the calls below require it to have succeeded.
  std::optional<UsageError> Open();

  // A row of job `k` (0 for the first), in its order among that job's
  // rows. Any thread; blocks only as the header says. Throws
  // std::bad_alloc.
  void Row(std::size_t k, const SummaryRow& row) override;

  // Job `k` has made its last row. Exactly once for every job, also for one
  // that failed. Never throws.
  void Finished(std::size_t k) noexcept override;

  // A row could not be made (out of memory): the table is not whole, and
  // Commit says so and leaves the file unwritten.
  void RowLost() noexcept override;

  // After every job has finished: the file takes its name ("--summary:
  // wrote 12 rows to t.csv"). False, with a message on `diagnostics`, when
  // the table could not be written whole.
  bool Commit(Diagnostics& diagnostics);

 private:
  void WriteKept(std::size_t k);  // requires the lock and k == next_

  const std::string path_;
  const bool header_;
  const Durability durability_;
  std::ostream& standardOutput_;
  std::unique_ptr<AtomicFile> file_;
  std::ostream* out_ = nullptr;

  std::mutex mutex_;
  std::condition_variable turn_;
  std::size_t next_ = 0;  // the job whose rows are written as they come
  std::vector<bool> finished_;
  std::vector<std::string> kept_;  // the rows of later jobs, as text
  std::size_t rows_ = 0;           // written or kept
  bool failed_ = false;            // a row could not be kept (out of memory)
};

}  // namespace vesk

#endif  // VESK_PIPELINE_SUMMARY_STREAM_H_
