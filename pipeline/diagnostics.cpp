// Message sinks. See diagnostics.h.

#include "pipeline/diagnostics.h"

namespace vesk {

void StreamDiagnostics::Say(std::string_view where, std::string_view what) {
  std::string line;
  line.reserve(where.size() + what.size() + 3);
  line.append(where).append(": ").append(what).push_back('\n');
  out_ << line << std::flush;
}

void CollectedDiagnostics::Say(std::string_view where, std::string_view what) {
  std::string line(where);
  line.append(": ").append(what);
  lines_.push_back(std::move(line));
}

void RecordingDiagnostics::Say(std::string_view where, std::string_view what) {
  next_.Say(where, what);
  Keep(where, what);
}

void RecordingDiagnostics::Note(std::string_view where, std::string_view what) {
  next_.Note(where, what);
  Keep(where, what);
}

void RecordingDiagnostics::Keep(std::string_view where, std::string_view what) noexcept {
  try {
    if (!lines_.empty()) lines_ += " | ";
    lines_.append(where).append(": ").append(what);
  } catch (...) {
    // Say must not throw; a message too large to keep is left out of the row.
  }
}

std::string CollectedDiagnostics::Text() const {
  std::string text;
  for (const std::string& line : lines_) text.append(line).push_back('\n');
  return text;
}

}  // namespace vesk
