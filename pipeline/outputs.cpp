// Jobs, the check of every output, and whole writes. See outputs.h.

#include "pipeline/outputs.h"

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "formats/wfdb_naming.h"
#include "os/atomic_file.h"
#include "os/file_identity.h"
#include "os/utf8_path.h"
#include "pipeline/ecg.h"
#include "pipeline/message_text.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Where a file is, or would be: two names are one file exactly when their
// places are equal.
struct Place {
  enum class Kind {
    File,          // it exists: `id` is its identity
    NameInFolder,  // not yet: `id` is its folder's, `name` its folded name
    Path,          // neither it nor its folder exists: `name` is its path
  };
  Kind kind = Kind::File;
  FileIdentity id;
  std::string name;
  friend auto operator<=>(const Place&, const Place&) = default;
};

// The places of names, each folder looked at once: the results of a batch
// mostly share one.
class Places {
 public:
  // The place of an input ("-": what standard input reads). Nothing for a
  // terminal, a pipe or a socket, which keep nothing that an output could
  // overwrite (so a terminal may be both standard input and output).
  std::optional<Place> OfInput(const std::string& path) {
    if (path == kStdio ? IsStreamDescriptor(0) : IsStreamPath(path)) return std::nullopt;
    return Of(path, 0, false);
  }

  // The place of an output ("-": what standard output writes), where its
  // symbolic links lead. Nothing for the null device, which keeps nothing.
  std::optional<Place> OfOutput(const std::string& path) { return Of(path, 1, true); }

 private:
  std::optional<Place> Of(const std::string& path, int stdioFd, bool written) {
    if (path == kStdio) {
      const std::optional<FileIdentity> id = IdentityOfDescriptor(stdioFd);
      if (!id) return std::nullopt;
      return Place{Place::Kind::File, *id, {}};
    }
    if (IsNullDevice(path)) return std::nullopt;
    const std::string at = written ? WrittenPath(path) : path;
    if (const std::optional<FileIdentity> id = IdentityOfPath(at)) {
      return Place{Place::Kind::File, *id, {}};
    }
    const fs::path p = PathFromUtf8(at);
    const std::string folder = Utf8FromPath(p.parent_path());
    auto it = folders_.find(folder);
    if (it == folders_.end()) {
      it = folders_.emplace(folder, IdentityOfPath(folder.empty() ? "." : folder)).first;
    }
    if (it->second) {
      return Place{Place::Kind::NameInFolder, *it->second, FoldedName(Utf8FromPath(p.filename()))};
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec).lexically_normal();
    return Place{Place::Kind::Path, {}, FoldedName(Utf8FromPath(ec ? p : absolute))};
  }

  std::map<std::string, std::optional<FileIdentity>> folders_;
};

// A file the run reads, and how messages name it.
struct Read {
  std::string input;  // the input as given, or the list's name
  const char* what;   // FileRead::what, or kList
};

// What the list of --files-from is to the run: an input too.
constexpr const char* kList = "list";

// "the input x", "the record header of the input x", "the list of
// --files-from x", after "the ".
std::string ReadText(const Read& r) {
  const std::string_view what = r.what;
  if (r.what == kList) return "list of --files-from " + r.input;
  return what == "input" ? "input " + r.input : std::string(what) + " of the input " + r.input;
}

// The places of every file the run reads: the list of names, then what
// each input reads; the first to read a file names it.
std::map<Place, Read> PlacesRead(const Request& request, Places& places) {
  std::map<Place, Read> read;
  if (!request.namesFrom.empty()) {
    if (const std::optional<Place> place = places.OfInput(request.namesFrom)) {
      read.emplace(*place, Read{request.namesFrom, kList});
    }
  }
  for (const std::string& input : request.inputs) {
    for (const FileRead& file : FilesReadFor(input, request)) {
      if (const std::optional<Place> place = places.OfInput(file.path)) {
        read.emplace(*place, Read{input, file.what});
      }
    }
  }
  return read;
}

// a/b/NAME.EXT as DIR/NAME + `suffix`.
std::string InFolder(const std::string& dir, const std::string& input, const char* suffix) {
  return Utf8FromPath(PathFromUtf8(dir) / PathFromUtf8(input).stem()) + suffix;
}

// The jobs' names, as PlanJobs gives them before the check.
std::vector<Job> JobsOf(const Request& request) {
  std::vector<Job> jobs;
  const bool results = request.ResultsWanted();
  const char* pictureSuffix = request.plotFormat == PictureFormat::Svg ? ".svg" : ".png";
  for (const std::string& input : request.inputs) {
    Job job{input, {}, request.spectrumPath, request.plotPath, {}};
    if (!results) {
      // Only the outputs asked for.
    } else if (!request.outDir.empty()) {
      job.output = InFolder(request.outDir, input, ".resampled.txt");
    } else if (!request.output.empty()) {
      job.output = request.output;
    } else {
      job.output = input == kStdio ? kStdio
                                   : InFolder(Utf8FromPath(PathFromUtf8(input).parent_path()),
                                              input, ".resampled.txt");
    }
    if (!request.spectrumDir.empty()) {
      job.spectrum = InFolder(request.spectrumDir, input, ".spectrum.json");
    }
    if (!request.plotDir.empty()) job.picture = InFolder(request.plotDir, input, pictureSuffix);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// A job's outputs of its own, which PlanJobs checks: its result and the
// files of --spectrum-dir and --plot-dir (the files of --spectrum and
// --plot are the options', CheckNamedOutputs').
struct OwnOutput {
  const std::string* path;
  const char* what;  // "the result", ...
};

std::vector<OwnOutput> OwnOutputsOf(const Job& job, const Request& request) {
  std::vector<OwnOutput> own;
  if (!job.output.empty()) own.push_back({&job.output, "the result"});
  if (!request.spectrumDir.empty()) own.push_back({&job.spectrum, "the spectrum"});
  if (!request.plotDir.empty()) own.push_back({&job.picture, "the picture"});
  return own;
}

}  // namespace

std::vector<FileRead> FilesReadFor(const std::string& input, const Request& request) {
  if (const std::optional<std::string> header = RecordHeaderNamedBy(input, request)) {
    RecordFiles record = RecordFilesOf(*header, request);
    std::vector<FileRead> files{{input, "input"}};
    if (record.header != input) files.push_back({std::move(record.header), "record header"});
    if (!record.annotations.empty()) {
      files.push_back({std::move(record.annotations), "annotations"});
    }
    for (std::string& signal : record.signals) {
      if (signal != input) files.push_back({std::move(signal), "signal file"});
    }
    return files;
  }
  std::vector<FileRead> files{{input, "input"}};
  const bool mayBeAnnotations =
      request.format == InputFormat::Auto || request.format == InputFormat::Wfdb;
  if (input != kStdio && mayBeAnnotations) {
    std::string header = WfdbHeaderOf(input);
    if (header != input) files.push_back({std::move(header), "record header"});
  }
  return files;
}

namespace {

// The option that places a job's own output: what a clash of it is the
// usage error of.
const char* OptionOf(const OwnOutput& output, const Request& request) {
  const std::string_view what = output.what;
  if (what == "the spectrum") return "--spectrum-dir";
  if (what == "the picture") return "--plot-dir";
  return !request.output.empty() ? "--output" : !request.outDir.empty() ? "--out-dir" : "INPUT";
}

// The jobs of `request` with their refusals; the first output of a job
// that would replace the list of names, as its usage error, in `list`.
std::vector<Job> Plan(const Request& request, std::optional<UsageError>& list) {
  std::vector<Job> jobs = JobsOf(request);
  Places places;
  const std::map<Place, Read> read = PlacesRead(request, places);
  // The job and the output that each place is, so far.
  std::map<Place, std::pair<std::size_t, const char*>> written;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    Job& job = jobs[k];
    // A job refused writes nothing, so only a job that may write claims
    // its places.
    std::map<Place, const char*> mine;
    for (const OwnOutput& output : OwnOutputsOf(job, request)) {
      const std::optional<Place> place = places.OfOutput(*output.path);
      if (!place) continue;
      const std::string shown = ShownOutput(*output.path);
      if (const auto it = read.find(*place); it != read.end()) {
        const Read& r = it->second;
        job.refusal = shown + " is the " + ReadText({ShownInput(r.input), r.what});
        if (r.what == kList && !list) {
          list = UsageError{OptionOf(output, request),
                            std::string(output.what) + " " + *output.path + " of the input " +
                                job.input + " would overwrite the " + ReadText(r)};
        }
      } else if (const auto earlier = written.find(*place); earlier != written.end()) {
        const auto& [other, what] = earlier->second;
        job.refusal = shown + " is also " + what + " of the earlier input " +
                      ShownInput(jobs[other].input);
      } else if (const auto own = mine.find(*place); own != mine.end()) {
        job.refusal = shown + " is also " + own->second + " of this input";
      } else {
        mine.emplace(*place, output.what);
        continue;
      }
      break;
    }
    if (job.refusal) continue;
    for (const auto& [place, what] : mine) written.emplace(place, std::pair{k, what});
  }
  return jobs;
}

}  // namespace

Parsed<std::vector<Job>> PlanRun(const Request& request) {
  std::optional<UsageError> list;
  std::vector<Job> jobs = Plan(request, list);
  if (list) return *list;
  return jobs;
}

std::vector<Job> PlanJobs(const Request& request) {
  std::optional<UsageError> list;
  return Plan(request, list);
}

std::optional<UsageError> CheckNamedOutputs(const Request& request) {
  const std::vector<NamedOutput> named = request.NamedOutputs();
  if (named.empty()) return std::nullopt;
  Places places;
  const std::map<Place, Read> read = PlacesRead(request, places);
  std::map<Place, std::string> results;  // and how messages name them
  for (const Job& job : JobsOf(request)) {
    for (const OwnOutput& output : OwnOutputsOf(job, request)) {
      if (const std::optional<Place> place = places.OfOutput(*output.path)) {
        results.emplace(*place, *output.path == kStdio ? ShownOutput(kStdio) : *output.path);
      }
    }
  }
  std::map<Place, const char*> earlier;  // the options' own files so far
  for (const NamedOutput& output : named) {
    const std::optional<Place> place = places.OfOutput(*output.path);
    if (!place) continue;
    if (const auto it = read.find(*place); it != read.end()) {
      const Read& r = it->second;
      return UsageError{output.option, "would overwrite the " + ReadText(r)};
    }
    if (const auto it = results.find(*place); it != results.end()) {
      return UsageError{output.option, "is the output file " + it->second};
    }
    if (const auto it = earlier.find(*place); it != earlier.end()) {
      return UsageError{output.option, std::string("is also the file of ") + it->second};
    }
    earlier.emplace(*place, output.option);
  }
  return std::nullopt;
}

namespace {

// Makes `folder` and those above it, as `option` names them. See
// MakeOutputFolders.
std::optional<UsageError> MakeOutputFolder(const char* option, const std::string& folder) {
  const fs::path path = PathFromUtf8(folder);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) return std::nullopt;
  if (fs::exists(status)) return UsageError{option, folder + " is a file, not a folder"};
  fs::create_directories(path, ec);
  if (ec) return UsageError{option, "cannot make " + folder + ": " + ec.message()};
  return std::nullopt;
}

}  // namespace

std::optional<UsageError> MakeOutputFolders(const Request& request) {
  if (!request.outDir.empty()) {
    if (std::optional<UsageError> error = MakeOutputFolder("--out-dir", request.outDir)) {
      return error;
    }
    if (const std::optional<std::string> why = WhyFolderTakesNoFiles(request.outDir)) {
      return UsageError{"--out-dir", "cannot write into " + request.outDir + ": " + *why};
    }
  }
  for (const auto& [option, dir] : {std::pair{"--spectrum-dir", &request.spectrumDir},
                                    std::pair{"--plot-dir", &request.plotDir}}) {
    if (dir->empty()) continue;
    if (std::optional<UsageError> error = MakeOutputFolder(option, *dir)) return error;
  }
  struct Named {
    const char* option;
    const std::string* path;
  };
  std::vector<Named> named{{"--output", &request.output}};
  for (const NamedOutput& output : request.NamedOutputs()) {
    named.push_back({output.option, output.path});
  }
  for (const Named& output : named) {
    if (output.path->empty() || *output.path == kStdio || IsNullDevice(*output.path)) continue;
    const fs::path folder = PathFromUtf8(WrittenPath(*output.path)).parent_path();
    if (folder.empty()) continue;
    if (std::optional<UsageError> error = MakeOutputFolder(output.option, Utf8FromPath(folder))) {
      return error;
    }
  }
  return std::nullopt;
}

bool MakeFolder(const std::string& dir, std::string_view where, Diagnostics& diagnostics) {
  std::error_code ec;
  fs::create_directories(PathFromUtf8(dir), ec);
  if (ec) {
    diagnostics.Say(where, "cannot make the folder " + ShownOutput(dir) + ": " + ec.message());
    return false;
  }
  return true;
}

bool WriteWhole(const std::string& path, const char* what, Durability durability,
                std::ostream& standardOutput, const std::function<bool(std::ostream&)>& write,
                std::string_view where, Diagnostics& diagnostics) {
  const std::string shown = ShownOutput(path);
  if (path == kStdio) {
    if (!write(standardOutput) || !standardOutput.flush()) {
      diagnostics.Say(where, std::string("cannot write ") + what + " to " + shown);
      return false;
    }
    return true;
  }
  std::string why;
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, &why, durability);
  if (!file) {
    diagnostics.Say(where, "cannot create " + shown + ": " + why);
    return false;
  }
  const bool written = write(file->stream());
  if (!file->Commit(&why) || !written) {
    diagnostics.Say(where, "cannot write " + shown + ": " + (why.empty() ? "write error" : why));
    return false;
  }
  return true;
}

}  // namespace vesk
