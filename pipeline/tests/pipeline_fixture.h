// The pipeline as the command runs it, inside a test: a scratch folder made
// the current directory (so that messages hold the relative names a user
// types), the files of a case written into it, standard input from a text,
// and standard output and the messages collected.
//
// A RunCase is one row of a table: the files and the standard input, the
// change to the default request, and what must come of it: Run()'s result
// for each job, every message line, and the files (and standard output)
// the run leaves, byte for byte. Nothing else may appear in the folder.

#ifndef VESK_PIPELINE_TESTS_PIPELINE_FIXTURE_H_
#define VESK_PIPELINE_TESTS_PIPELINE_FIXTURE_H_

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/resample.h"
#include "files/number_format.h"
#include "files/series_parser.h"
#include "os/utf8_path.h"
#include "pipeline/diagnostics.h"
#include "pipeline/outputs.h"
#include "pipeline/pipeline.h"
#include "pipeline/check_request.h"
#include "pipeline/request.h"
#include "tests/support/public_data.h"
#include "tests/support/scratch_files.h"

namespace vesk::pipeline_test {

namespace fs = std::filesystem;

// The bytes of a file, made when the case runs (so that the engine's
// oracle of a long recording costs nothing to the cases not run).
using Bytes = std::function<std::string()>;

inline Bytes Text(std::string text) {
  return [text = std::move(text)] { return text; };
}

// A file of the public data ("rest_rri.txt", "formats/1003.atr";
// tests/support/public_data.h). A case with one among its files is skipped
// where the data is missing.
struct PublicFileBytes {
  std::string name;
  std::string operator()() const { return test_support::ReadBytes(test_support::PublicData(name)); }
};
inline Bytes PublicFile(std::string name) { return PublicFileBytes{std::move(name)}; }

// The result the pipeline must write for intervals `rr` in `u` units a
// second at `f` hertz: the engine's whole resampling, one FormatNumber line
// with CR LF per sample.
inline std::string ResultText(std::span<const double> rr, int u, int f,
                              int digits = kDefaultDigits) {
  Resampling r;
  EXPECT_EQ(Resample(rr, u, f, INT64_MAX, r).verdict, SeriesVerdict::Ok);
  std::string text;
  char line[kMaxFormattedLength];
  for (const double v : r.resampled) {
    text.append(line, FormatNumber(v, digits, line)).append("\r\n");
  }
  return text;
}

inline Bytes Oracle(std::vector<double> rr, int u, int f, int digits = kDefaultDigits) {
  return [rr = std::move(rr), u, f, digits] { return ResultText(rr, u, f, digits); };
}

// The oracle of a text of numbers, one a line, as the plain reader reads it.
inline Bytes OracleOf(Bytes numbers, int u, int f, int digits = kDefaultDigits) {
  return [numbers = std::move(numbers), u, f, digits] {
    const ParseResult parsed = ParseSeries(numbers());
    EXPECT_EQ(parsed.status, ParseStatus::Ok);
    return ResultText(parsed.values, u, f, digits);
  };
}

// Whether `actual` is `expected`; where not, the first line that differs
// (a whole long result would bury it).
inline ::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::vector<std::string> a = test_support::CrLfLines(actual);
  const std::vector<std::string> e = test_support::CrLfLines(expected);
  std::size_t k = 0;
  while (k < a.size() && k < e.size() && a[k] == e[k]) ++k;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << a.size() << " lines instead of " << e.size() << "; line " << k + 1 << " is \""
          << (k < a.size() ? a[k] : "(none)") << "\" instead of \""
          << (k < e.size() ? e[k] : "(none)") << "\"";
  return failure;
}

// `folder` and `name` joined as PlanJobs joins them, with the system's
// separator: what messages show of an output it planned.
inline std::string Joined(const std::string& folder, const std::string& name) {
  return folder + static_cast<char>(fs::path::preferred_separator) + name;
}

// Name (UTF-8, "/" between folders) and bytes. A name that ends in "/" is
// an empty folder.
using Files = std::vector<std::pair<std::string, Bytes>>;

inline bool IsFolder(const std::string& name) { return name.ends_with('/'); }

// The request a case changes: standard input to standard output, in
// milliseconds at 4 Hz, everything else as the command line's defaults.
inline Request DefaultRequest() {
  Request r;
  r.inputs = {kStdio};
  r.unit = UnitChoice::Milliseconds;
  r.rate = 4;
  return r;
}

struct RunCase {
  std::string name = {};               // the test's name: letters, digits and _
  Files files = {};                    // written into the folder first
  std::function<void()> prepare = {};  // what else the folder needs (links, ...)
  std::string standardInput = {};
  std::function<void(Request&)> adjust = {};  // of DefaultRequest(); none: as it is
  std::vector<bool> results = {};             // of each job, in order
  std::vector<std::string> messages = {};     // exact, in order
  // What the run must leave besides `files` (or in place of one of them),
  // with its bytes (none: any); "-" is standard output, which is otherwise
  // empty.
  Files written = {};
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

inline std::string CaseName(const ::testing::TestParamInfo<RunCase>& info) {
  return info.param.name;
}

// What a run gave.
struct Outcome {
  std::vector<bool> results;
  std::vector<std::string> messages;
  std::string out;  // what went to standard output
};

// While it lives, descriptor 0 is the file `path`: the guard and the
// request's check take standard input's identity from descriptor 0, as the
// command's own is. Without it they would see the test's, which from a
// terminal is the same file as its standard output.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const fs::path& path) {
#ifdef _WIN32
    saved_ = _dup(0);
    const int fd = _wopen(path.wstring().c_str(), _O_RDONLY | _O_BINARY);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) {
      _dup2(fd, 0);
      _close(fd);
    }
#else
    saved_ = dup(0);
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) {
      dup2(fd, 0);
      close(fd);
    }
#endif
  }
  ~StandardInputFrom() {
#ifdef _WIN32
    if (saved_ >= 0) {
      _dup2(saved_, 0);
      _close(saved_);
    } else {
      _close(0);
    }
#else
    if (saved_ >= 0) {
      dup2(saved_, 0);
      close(saved_);
    } else {
      close(0);
    }
#endif
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;

 private:
  int saved_ = -1;
};

// A scratch folder that is the current directory from construction to
// destruction.
class InFolder : public ::testing::Test {
 protected:
  InFolder() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~InFolder() override {
    std::error_code ec;
    fs::current_path(previous_, ec);  // before dir_ goes: a current folder cannot be removed
  }

  // Writes each file, with the folders it needs.
  static void Write(const Files& files) {
    for (const auto& [name, bytes] : files) {
      const fs::path path = PathFromUtf8(name);
      if (IsFolder(name)) {
        fs::create_directories(path);
        continue;
      }
      if (path.has_parent_path()) fs::create_directories(path.parent_path());
      test_support::WriteBytes(path, bytes());
    }
  }

  static std::string Read(const std::string& name) {
    return test_support::ReadBytes(PathFromUtf8(name));
  }

  // Every file under the folder, by its relative UTF-8 name with "/",
  // sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.is_directory()) continue;
      const std::u8string name = entry.path().lexically_relative(dir_.path()).generic_u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Checks `request` as the command line does, then runs every job it
  // plans through one Pipeline, with `standardInput` as standard input.
  Outcome Run(const Request& request, const std::string& standardInput = "") {
    Outcome o;
    test_support::WriteBytes(streams_ / "stdin", standardInput);
    StandardInputFrom redirected(streams_ / "stdin");
    if (const std::optional<UsageError> error = CheckRequest(request)) {
      ADD_FAILURE() << "usage error: " << error->option << ": " << error->message;
      return o;
    }
    std::istringstream in(standardInput);
    std::ostringstream out;
    CollectedDiagnostics diagnostics;
    Pipeline pipeline(request, {in, out});
    for (const Job& job : PlanJobs(request)) {
      o.results.push_back(pipeline.Run(job, diagnostics).ok);
    }
    o.messages = diagnostics.lines();
    o.out = out.str();
    return o;
  }

  // Runs `c` and checks all it says.
  void ExpectRun(const RunCase& c) {
    if (std::any_of(c.files.begin(), c.files.end(),
                    [](const auto& file) { return file.second.template target<PublicFileBytes>(); })) {
      VESK_NEEDS_PUBLIC_DATA();
    }
    Write(c.files);
    if (c.prepare) c.prepare();
    Request request = DefaultRequest();
    if (c.adjust) c.adjust(request);
    const Outcome o = Run(request, c.standardInput);
    EXPECT_EQ(o.results, c.results);
    EXPECT_EQ(o.messages, c.messages);

    std::vector<std::string> expectedNames;
    std::string expectedOut;
    for (const auto& [name, bytes] : c.written) {
      if (name == kStdio) {
        expectedOut = bytes ? bytes() : o.out;
        continue;
      }
      expectedNames.push_back(name);
      if (bytes) {
        EXPECT_TRUE(SameText(Read(name), bytes())) << name;
      }
    }
    EXPECT_TRUE(SameText(o.out, expectedOut)) << "standard output";
    // The inputs as they were, unless written over on purpose.
    for (const auto& file : c.files) {
      if (IsFolder(file.first)) continue;
      if (std::none_of(c.written.begin(), c.written.end(),
                       [&](const auto& w) { return w.first == file.first; })) {
        expectedNames.push_back(file.first);
        EXPECT_TRUE(SameText(Read(file.first), file.second())) << file.first << " changed";
      }
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(Names(), expectedNames) << "the files in the folder after the run";
  }

  test_support::ScratchDir dir_;
  test_support::ScratchDir streams_;  // the file standard input is during a run

 private:
  fs::path previous_;
};

// A table of RunCases, each a test in a folder of its own.
class RunTable : public InFolder, public ::testing::WithParamInterface<RunCase> {};

}  // namespace vesk::pipeline_test

#endif  // VESK_PIPELINE_TESTS_PIPELINE_FIXTURE_H_
