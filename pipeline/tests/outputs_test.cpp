// The check of a run's outputs before anything is written: each output
// against every file an input reads (a WFDB record's header included) and
// every other output, by identity and, for files not there yet, by folder
// and name. The outputs options name are usage errors of CheckRequest; a
// result is its job's refusal in PlanJobs, and a refused job reads
// nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "os/utf8_path.h"
#include "pipeline/diagnostics.h"
#include "pipeline/outputs.h"
#include "pipeline/pipeline.h"
#include "pipeline/check_request.h"
#include "pipeline/request.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// `folder` and `name` joined as PlanJobs joins them.
std::string Joined(const std::string& folder, const std::string& name) {
  return folder + static_cast<char>(fs::path::preferred_separator) + name;
}

// A scratch folder that is the current one while the test runs, with the
// files of a case in it.
class OutputsTest : public ::testing::Test {
 protected:
  OutputsTest() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~OutputsTest() override {
    std::error_code ec;
    fs::current_path(previous_, ec);
  }
  static void Write(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const fs::path path = PathFromUtf8(name);
      if (path.has_parent_path()) fs::create_directories(path.parent_path());
      test_support::WriteBytes(path, "880\n850\n920\n");
    }
  }

  test_support::ScratchDir dir_;

 private:
  fs::path previous_;
};

struct OutputCase {
  const char* name;
  std::vector<std::string> files;  // made before the check, each with a few intervals
  std::function<void(Request&)> request;
  const char* option;  // of the usage error; nullptr for none
  std::string message;
  std::vector<std::string> refusals;  // of each job, when there is no usage error
};

Request Base(std::vector<std::string> inputs) {
  Request r;
  r.inputs = std::move(inputs);
  r.unit = UnitChoice::Milliseconds;
  return r;
}

TEST_F(OutputsTest, EveryOutputIsComparedWithEveryInputAndOutput) {
  const std::vector<OutputCase> cases = {
      {"the report over the default result",
       {"in.txt"},
       [](Request& r) {
         r = Base({"in.txt"});
         r.reportPath = "in.resampled.txt";
       },
       "--report",
       "is the output file in.resampled.txt",
       {}},
      {"the report as another name of -o, neither there yet",
       {"in.txt"},
       [](Request& r) {
         r = Base({"in.txt"});
         r.output = "x.txt";
         r.reportPath = "./x.txt";
       },
       "--report",
       "is the output file x.txt",
       {}},
      {"the spectrum over the report",
       {"in.txt"},
       [](Request& r) {
         r = Base({"in.txt"});
         r.output = "out.txt";
         r.reportPath = "r.csv";
         r.spectrumPath = "r.csv";
       },
       "--spectrum",
       "is also the file of --report",
       {}},
      {"the picture over the input",
       {"in.txt"},
       [](Request& r) {
         r = Base({"in.txt"});
         r.output = "out.txt";
         r.plotPath = "./in.txt";
       },
       "--plot",
       "would overwrite the input in.txt",
       {}},
      {"the report over a record's header",
       {"1003.atr", "1003.hea"},
       [](Request& r) {
         r = Base({"1003.atr"});
         r.output = "out.txt";
         r.reportPath = "1003.hea";
       },
       "--report",
       "would overwrite the record header of the input 1003.atr",
       {}},
      {"the spectrum over the header of annotations read with --format wfdb",
       {"rec.qrs", "rec.hea"},
       [](Request& r) {
         r = Base({"rec.qrs"});
         r.format = InputFormat::Wfdb;
         r.output = "out.txt";
         r.spectrumPath = "rec.hea";
       },
       "--spectrum",
       "would overwrite the record header of the input rec.qrs",
       {}},
      {"two outputs to standard output",
       {"in.txt"},
       [](Request& r) {
         r = Base({"in.txt"});
         r.output = "out.txt";
         r.reportPath = "-";
         r.spectrumPath = "-";
       },
       "--spectrum",
       "- and the report cannot both go to standard output",
       {}},
      {"every output to the null device",
       {"in.txt"},
       [](Request& r) {
         r = Base({"in.txt"});
         r.output = r.reportPath = r.spectrumPath = fs::exists("/dev/null") ? "/dev/null" : "NUL";
       },
       nullptr,
       "",
       {""}},

      {"the result over a record's header",
       {"1003.atr", "1003.hea"},
       [](Request& r) {
         r = Base({"1003.atr"});
         r.output = "1003.hea";
       },
       nullptr,
       "",
       {"1003.hea is the record header of the input 1003.atr"}},
      {"--format plain reads no header",
       {"1003.atr", "1003.hea"},
       [](Request& r) {
         r = Base({"1003.atr"});
         r.format = InputFormat::Plain;
         r.output = "1003.hea";
       },
       nullptr,
       "",
       {""}},
      {"a result over a later input",
       {"d/x.txt", "d/x.resampled.txt"},
       [](Request& r) {
         r = Base({"d/x.txt", "d/x.resampled.txt"});
         r.outDir = "d";
       },
       nullptr,
       "",
       {Joined("d", "x.resampled.txt") + " is the input d/x.resampled.txt", ""}},
      {"two results whose names differ only in case",
       {"a/Rec.txt", "b/rec.txt", "out/"},
       [](Request& r) {
         r = Base({"a/Rec.txt", "b/rec.txt"});
         r.outDir = "out";
       },
       nullptr,
       "",
       {"",
        Joined("out", "rec.resampled.txt") + " is also the result of the earlier input a/Rec.txt"}},

      // The files of --spectrum-dir and --plot-dir are each job's own, as
      // its result is, and checked as results are.
      {"two pictures of one name, the folder not there yet",
       {"a/x.txt", "b/x.txt"},
       [](Request& r) {
         r = Base({"a/x.txt", "b/x.txt"});
         r.plotDir = "plots";
       },
       nullptr,
       "",
       {"", Joined("plots", "x.png") + " is also the picture of the earlier input a/x.txt"}},
      {"a spectrum over a later input",
       {"d/x.txt", "d/x.spectrum.json"},
       [](Request& r) {
         r = Base({"d/x.txt", "d/x.spectrum.json"});
         r.spectrumDir = "d";
       },
       nullptr,
       "",
       {Joined("d", "x.spectrum.json") + " is the input d/x.spectrum.json", ""}},
      {"the summary over a picture",
       {"in.txt"},
       [](Request& r) {
         r = Base({"in.txt"});
         r.plotDir = "plots";
         r.summaryPath = Joined("plots", "in.png");
       },
       "--summary",
       "is the output file " + Joined("plots", "in.png"),
       {}},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : c.files) {
      if (name.ends_with('/')) {
        fs::create_directories(name);
      } else {
        Write({name});
      }
    }
    Request request;
    c.request(request);
    const std::optional<UsageError> error = CheckRequest(request);
    if (c.option) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->option, c.option);
      EXPECT_EQ(error->message, c.message);
    } else {
      EXPECT_FALSE(error.has_value()) << error->option << ": " << error->message;
      std::vector<std::string> refusals;
      for (const Job& job : PlanJobs(request)) refusals.push_back(job.refusal.value_or(""));
      EXPECT_EQ(refusals, c.refusals);
    }
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  }
}

#ifndef _WIN32  // symbolic links without privileges
// A dangling link is where writing through it writes.
TEST_F(OutputsTest, ADanglingLinkIsComparedAsTheFileItNames) {
  Write({"in.txt"});
  fs::create_symlink("out.txt", "report.csv");
  Request request = Base({"in.txt"});
  request.output = "out.txt";
  request.reportPath = "report.csv";
  const std::optional<UsageError> error = CheckRequest(request);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->option, "--report");
  EXPECT_EQ(error->message, "is the output file out.txt");
}
#endif

// A record named by NAME reads its header, the signal files the header
// names (whatever their names), and with --beats auto or annotations its
// annotation file: none of them takes an output.
TEST_F(OutputsTest, ARecordsFilesAreAllItsInputs) {
  test_support::WriteBytes("rec.hea", "rec 2 360\nsig.dat 212 200\nsig.dat 212 200\n");
  Write({"sig.dat"});
  Request result = Base({"rec"});
  result.output = "sig.dat";
  ASSERT_FALSE(CheckRequest(result).has_value());
  EXPECT_EQ(PlanJobs(result)[0].refusal, "sig.dat is the signal file of the input rec");
  result.output = "rec.hea";
  EXPECT_EQ(PlanJobs(result)[0].refusal, "rec.hea is the record header of the input rec");

  Request beats = Base({"rec"});
  beats.output = "out.txt";
  beats.beatsPath = "rec.atr";
  const std::optional<UsageError> error = CheckRequest(beats);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->option, "--write-beats");
  EXPECT_EQ(error->message, "would overwrite the annotations of the input rec");
  // Detection reads no annotations: the detected beats may become them.
  beats.beats = BeatSource::Detect;
  EXPECT_FALSE(CheckRequest(beats).has_value());
  beats.beatsPath = "./sig.dat";
  ASSERT_TRUE(CheckRequest(beats).has_value());
  EXPECT_EQ(CheckRequest(beats)->message, "would overwrite the signal file of the input rec");
}

// A refused job says why and reads nothing: not even a missing input is
// looked for.
TEST_F(OutputsTest, ARefusedJobSaysWhyAndReadsNothing) {
  Write({"rec.hea"});
  Request request = Base({"rec.atr"});
  request.output = "rec.hea";
  ASSERT_FALSE(CheckRequest(request).has_value());
  const std::vector<Job> jobs = PlanJobs(request);
  ASSERT_EQ(jobs.size(), 1u);
  std::istringstream in;
  std::ostringstream out;
  const Pipeline pipeline(request, {in, out});
  CollectedDiagnostics diagnostics;
  EXPECT_FALSE(pipeline.Run(jobs[0], diagnostics).ok);
  EXPECT_EQ(diagnostics.lines(),
            std::vector<std::string>{"rec.atr: not written: rec.hea is the record header of the "
                                     "input rec.atr"});
  EXPECT_EQ(test_support::ReadBytes("rec.hea"), "880\n850\n920\n");
}

}  // namespace
}  // namespace vesk
