// The summary table as the jobs make its rows. See summary_stream.h.

#include "pipeline/summary_stream.h"

#include <sstream>
#include <utility>

#include "pipeline/message_text.h"

namespace vesk {

SummaryStream::SummaryStream(const Request& request, std::ostream& standardOutput,
                             std::size_t jobs)
    : path_(request.summaryPath),
      header_(request.summaryHeader),
      durability_(request.durability),
      standardOutput_(standardOutput),
      finished_(jobs, false),
      kept_(jobs) {}

std::optional<UsageError> SummaryStream::Open() {
  if (path_ == kStdio) {
    out_ = &standardOutput_;
  } else {
    std::string why;
    file_ = AtomicFile::Create(path_, &why, durability_);
    if (!file_) return UsageError{"--summary", "cannot create " + ShownOutput(path_) + ": " + why};
    out_ = &file_->stream();
  }
  if (header_) WriteSummaryHeader(*out_);
  return std::nullopt;
}

void SummaryStream::WriteKept(std::size_t k) {
  std::string& text = kept_[k];
  if (text.empty()) return;
  out_->write(text.data(), static_cast<std::streamsize>(text.size()));
  std::string().swap(text);
}

void SummaryStream::Row(std::size_t k, const SummaryRow& row) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (k == next_) {
      WriteSummaryRow(*out_, row);
      ++rows_;
      return;
    }
  }
  // A later job's row: its text, made outside the lock.
  std::ostringstream made;
  WriteSummaryRow(made, row);
  const std::string text = std::move(made).str();
  std::unique_lock<std::mutex> lock(mutex_);
  if (k == next_) {  // its turn came meanwhile, and what it kept is written
    *out_ << text;
    ++rows_;
    return;
  }
  try {
    kept_[k].append(text);
  } catch (...) {
    failed_ = true;
    throw;
  }
  ++rows_;
  if (kept_[k].size() > kMaxKeptBytes) turn_.wait(lock, [&] { return next_ == k; });
}

void SummaryStream::Finished(std::size_t k) noexcept {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_[k] = true;
    if (k != next_) return;
    // The next jobs in order: what each kept, up to the first still running.
    while (++next_ < finished_.size()) {
      WriteKept(next_);
      if (!finished_[next_]) break;
    }
  }
  turn_.notify_all();
}

void SummaryStream::RowLost() noexcept {
  const std::lock_guard<std::mutex> lock(mutex_);
  failed_ = true;
}

bool SummaryStream::Commit(Diagnostics& diagnostics) {
  constexpr std::string_view kWhere = "--summary";
  const std::string shown = ShownOutput(path_);
  if (file_ == nullptr) {
    if (failed_ || !out_->flush()) {
      diagnostics.Say(kWhere, "cannot write the summary to " + shown);
      return false;
    }
  } else {
    std::string why = failed_ ? "out of memory" : !*out_ ? "write error" : "";
    // A table with a row missing is no table: its file is removed instead.
    if (!why.empty() || !file_->Commit(&why)) {
      file_.reset();
      diagnostics.Say(kWhere, "cannot write " + shown + ": " + (why.empty() ? "write error" : why));
      return false;
    }
  }
  diagnostics.Note(kWhere, "wrote " + std::to_string(rows_) +
                               (rows_ == 1 ? " row to " : " rows to ") + shown);
  return true;
}

}  // namespace vesk
