// Where the pipeline's messages go.
//
// Every message is one line, "WHERE: WHAT", WHERE naming an input (or a
// place in it) as messages show it. The caller supplies the sink: the
// command prints the lines on standard error as they come, a test collects
// them, and a batch can keep an input's lines until its turn to print.

#ifndef VESK_PIPELINE_DIAGNOSTICS_H_
#define VESK_PIPELINE_DIAGNOSTICS_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;

  // One message about `where`. Must not throw.
  virtual void Say(std::string_view where, std::string_view what) = 0;

  // One message that says what was done rather than what went wrong (what
  // was read, chosen, flagged, written), which a quiet run leaves out; by
  // default as Say. Must not throw.
  virtual void Note(std::string_view where, std::string_view what) { Say(where, what); }
};

// Prints each message on `out` as it comes, with its line break.
class StreamDiagnostics final : public Diagnostics {
 public:
  explicit StreamDiagnostics(std::ostream& out) : out_(out) {}
  void Say(std::string_view where, std::string_view what) override;

 private:
  std::ostream& out_;
};

// Passes every message on to another sink (a note as a note), and keeps
// the lines of both kinds, for the message of a refused row of the summary.
class RecordingDiagnostics final : public Diagnostics {
 public:
  explicit RecordingDiagnostics(Diagnostics& next) : next_(next) {}
  void Say(std::string_view where, std::string_view what) override;
  void Note(std::string_view where, std::string_view what) override;

  // The lines said, as standard error shows them, joined by " | ".
  const std::string& Lines() const { return lines_; }

 private:
  void Keep(std::string_view where, std::string_view what) noexcept;

  Diagnostics& next_;
  std::string lines_;
};

// Passes on every message but the notes: a quiet run's messages
// (--quiet), its refusals and errors alone.
class QuietDiagnostics final : public Diagnostics {
 public:
  explicit QuietDiagnostics(Diagnostics& next) : next_(next) {}
  void Say(std::string_view where, std::string_view what) override { next_.Say(where, what); }
  void Note(std::string_view, std::string_view) override {}

 private:
  Diagnostics& next_;
};

// Keeps the messages, in order.
class CollectedDiagnostics final : public Diagnostics {
 public:
  void Say(std::string_view where, std::string_view what) override;

  const std::vector<std::string>& lines() const { return lines_; }
  // Every line with its line break, as StreamDiagnostics would print them.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace vesk

#endif  // VESK_PIPELINE_DIAGNOSTICS_H_
