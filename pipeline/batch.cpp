// The jobs of a run, side by side. See batch.h.

#include "pipeline/batch.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "os/cpu_count.h"
#include "os/fan_out.h"
#include "pipeline/message_text.h"
#include "pipeline/rows.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

// Below this long between redraws, the progress line waits for a later
// finish: a terminal need not be rewritten for every small file.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// "0:05", "12:34", "1:02:03".
std::string Elapsed(Clock::duration d) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (seconds >= 3600) {
    return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
  }
  return std::to_string(seconds / 60) + ":" + two(seconds % 60);
}

// The message stream, in input order: each job's messages once every job
// before it has printed its own, and the progress line below them.
class Printer {
 public:
  Printer(std::ostream& out, std::size_t jobs, const BatchOptions& options)
      : out_(out), options_(options), pending_(jobs), finished_(jobs, false), start_(Clock::now()) {
    if (options_.counters) options_.counters->total = jobs;
  }

  // Prints `line` (with its line break) now: for the messages of a job
  // that is already the next in order.
  void Line(std::string_view line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ClearProgress();
    out_ << line << std::flush;
  }

  // Job `k` has finished, with the messages `text` not yet printed.
  void Finished(std::size_t k, std::string text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_[k] = std::move(text);
    finished_[k] = true;
    ++done_;
    if (options_.counters) options_.counters->finished = done_;
    if (next_ < finished_.size() && finished_[next_]) {
      ClearProgress();
      for (; next_ < finished_.size() && finished_[next_]; ++next_) {
        out_ << pending_[next_];
        std::string().swap(pending_[next_]);
      }
      out_ << std::flush;
      if (options_.counters) options_.counters->reported = next_;
    }
    DrawProgress();
  }

  // At the end: no progress line is left standing.
  void End() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ClearProgress();
  }

 private:
  void ClearProgress() {
    if (shown_ == 0) return;
    out_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    shown_ = 0;
    if (options_.counters) options_.counters->progressShown = false;
  }

  void DrawProgress() {
    if (!options_.progressAfter || done_ == finished_.size()) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < *options_.progressAfter) return;
    if (shown_ > 0 && now - drawn_ < kRedrawEvery) return;
    const std::string line = std::to_string(done_) + " of " + std::to_string(finished_.size()) +
                             " inputs done, " + Elapsed(now - start_);
    out_ << '\r' << line;
    if (line.size() < shown_) out_ << std::string(shown_ - line.size(), ' ');
    out_ << std::flush;
    shown_ = std::max(shown_, line.size());
    drawn_ = now;
    if (options_.counters) options_.counters->progressShown = true;
  }

  std::ostream& out_;
  const BatchOptions& options_;
  std::mutex mutex_;
  std::vector<std::string> pending_;  // messages of finished jobs not yet printed
  std::vector<bool> finished_;
  std::size_t next_ = 0;  // the first job whose messages are not printed
  std::size_t done_ = 0;
  std::size_t shown_ = 0;  // length of the progress line standing, 0 for none
  const Clock::time_point start_;
  Clock::time_point drawn_;
};

// A job's messages printed as they come: the job whose turn it is anyway.
class PrintedDiagnostics final : public Diagnostics {
 public:
  explicit PrintedDiagnostics(Printer& printer) : printer_(printer) {}
  void Say(std::string_view where, std::string_view what) override {
    std::string line;
    line.reserve(where.size() + what.size() + 3);
    line.append(where).append(": ").append(what).push_back('\n');
    printer_.Line(line);
  }

 private:
  Printer& printer_;
};

// Where job k's rows of the summary go: nowhere without one.
SummaryRowSink RowsOf(SummaryRowTaker* summary, std::size_t k) {
  if (summary == nullptr) return {};
  return [summary, k](const SummaryRow& row) { summary->Row(k, row); };
}

// Tells the summary that job k has made its last row when it goes out of
// scope, however the job ended, so that the jobs after it never wait for
// it in vain.
class FinishedRows {
 public:
  FinishedRows(SummaryRowTaker* summary, std::size_t k) : summary_(summary), k_(k) {}
  ~FinishedRows() {
    if (summary_ != nullptr) summary_->Finished(k_);
  }
  FinishedRows(const FinishedRows&) = delete;
  FinishedRows& operator=(const FinishedRows&) = delete;

 private:
  SummaryRowTaker* summary_;
  std::size_t k_;
};

}  // namespace

std::vector<JobResult> RunJobs(const Pipeline& pipeline, const std::vector<Job>& jobs,
                               const BatchOptions& options, std::ostream& messages) {
  const std::size_t count = jobs.size();
  std::vector<JobResult> results(count);
  Printer printer(messages, count, options);
  const unsigned asked = std::max(options.workers, 1u);
  const auto workers = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, asked));
  // The CPUs left for each job: a lone recording splits over all of them.
  const unsigned share = std::max(1u, std::min(asked, UsableCpuCount()) / workers);

  if (workers == 1) {
    // One after another: each job's messages as they come.
    const CpuShare cpus(share);
    for (std::size_t k = 0; k < count; ++k) {
      PrintedDiagnostics printed(printer);
      QuietDiagnostics quiet(printed);
      Diagnostics& diagnostics = options.quiet ? static_cast<Diagnostics&>(quiet) : printed;
      const FinishedRows finished(options.summary, k);
      results[k] = pipeline.Run(jobs[k], diagnostics, RowsOf(options.summary, k));
      printer.Finished(k, {});
    }
    printer.End();
    return results;
  }

  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    const CpuShare cpus(share);
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      std::string text;
      {
        const FinishedRows finished(options.summary, k);
        try {
          CollectedDiagnostics collected;
          QuietDiagnostics quiet(collected);
          Diagnostics& diagnostics = options.quiet ? static_cast<Diagnostics&>(quiet) : collected;
          results[k] = pipeline.Run(jobs[k], diagnostics, RowsOf(options.summary, k));
          text = collected.Text();
        } catch (...) {  // Run keeps its own; only the sink's memory is left
          results[k] = JobResult{};
          text = ShownInput(jobs[k].input) + ": out of memory\n";
          if (options.summary) {
            try {
              options.summary->Row(k, RefusedRow(ShownInput(jobs[k].input),
                                                 text.substr(0, text.size() - 1)));
            } catch (...) {
              options.summary->RowLost();
            }
          }
        }
      }
      printer.Finished(k, std::move(text));
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer workers: the queue is the same
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  printer.End();
  return results;
}

}  // namespace vesk
