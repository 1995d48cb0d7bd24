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
  enum class Kind {
    Input,   // an input itself
    Header,  // the record header of an input
    List,    // the list of input names (--files-from)
  };
  std::string input;  // the input as given, or the list's name
  Kind kind;

  // What it is, before the name: "the input ", "the record header of the
  // input ", "the list of --files-from ".
  const char* What() const {
    switch (kind) {
      case Kind::Input: return "the input ";
      case Kind::Header: return "the record header of the input ";
      case Kind::List: return "the list of --files-from ";
    }
    return "";
  }
};

// The places of every file the run reads: the list of names, then what
// each input reads; the first to read a file names it.
std::map<Place, Read> PlacesRead(const Request& request, Places& places) {
  std::map<Place, Read> read;
  if (!request.namesFrom.empty()) {
    if (const std::optional<Place> place = places.OfInput(request.namesFrom)) {
      read.emplace(*place, Read{request.namesFrom, Read::Kind::List});
    }
  }
  for (const std::string& input : request.inputs) {
    for (const std::string& file : FilesReadFor(input, request)) {
      if (const std::optional<Place> place = places.OfInput(file)) {
        read.emplace(*place,
                     Read{input, file != input ? Read::Kind::Header : Read::Kind::Input});
      }
    }
  }
  return read;
}

// The jobs' names, as PlanJobs gives them before the check.
std::vector<Job> JobsOf(const Request& request) {
  std::vector<Job> jobs;
  for (const std::string& input : request.inputs) {
    Job job{input, request.output, {}};
    const fs::path path = PathFromUtf8(input);
    const fs::path name = PathFromUtf8(Utf8FromPath(path.stem()) + ".resampled.txt");
    if (!request.outDir.empty()) {
      job.output = Utf8FromPath(PathFromUtf8(request.outDir) / name);
    } else if (request.output.empty()) {
      job.output = input == kStdio ? kStdio : Utf8FromPath(path.parent_path() / name);
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace

std::vector<std::string> FilesReadFor(const std::string& input, const Request& request) {
  std::vector<std::string> files{input};
  const bool mayBeAnnotations =
      request.format == InputFormat::Auto || request.format == InputFormat::Wfdb;
  if (input != kStdio && mayBeAnnotations) {
    std::string header = WfdbHeaderOf(input);
    if (header != input) files.push_back(std::move(header));
  }
  return files;
}

namespace {

// The jobs of `request` with their refusals; the first result that would
// replace the list of names, as its usage error, in `list`.
std::vector<Job> Plan(const Request& request, std::optional<UsageError>& list) {
  std::vector<Job> jobs = JobsOf(request);
  Places places;
  const std::map<Place, Read> read = PlacesRead(request, places);
  std::map<Place, std::size_t> results;  // the job whose result a place is
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    Job& job = jobs[k];
    const std::optional<Place> place = places.OfOutput(job.output);
    if (!place) continue;
    const std::string shown = ShownOutput(job.output);
    if (const auto it = read.find(*place); it != read.end()) {
      job.refusal = shown + " is " + it->second.What() + ShownInput(it->second.input);
      if (it->second.kind == Read::Kind::List && !list) {
        const char* option = !request.output.empty()   ? "--output"
                             : !request.outDir.empty() ? "--out-dir"
                                                       : "INPUT";
        list = UsageError{option, "the result " + job.output + " of the input " + job.input +
                                      " would overwrite the list of --files-from " +
                                      request.namesFrom};
      }
    } else if (const auto earlier = results.find(*place); earlier != results.end()) {
      job.refusal = shown + " is also the result of the earlier input " +
                    ShownInput(jobs[earlier->second].input);
    } else {
      results.emplace(*place, k);
    }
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
    if (const std::optional<Place> place = places.OfOutput(job.output)) {
      results.emplace(*place, job.output == kStdio ? ShownOutput(job.output) : job.output);
    }
  }
  std::map<Place, const char*> earlier;  // the options' own files so far
  for (const NamedOutput& output : named) {
    const std::optional<Place> place = places.OfOutput(*output.path);
    if (!place) continue;
    if (const auto it = read.find(*place); it != read.end()) {
      return UsageError{output.option,
                        std::string("would overwrite ") + it->second.What() + it->second.input};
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
std::optional<UsageError> MakeFolder(const char* option, const std::string& folder) {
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
    if (std::optional<UsageError> error = MakeFolder("--out-dir", request.outDir)) return error;
    // A file made there and dropped again: an unnamed one on Linux, which
    // leaves nothing however the process ends.
    std::string why;
    const std::string probe = Utf8FromPath(PathFromUtf8(request.outDir) / ".vesk-write-check");
    if (!AtomicFile::Create(probe, &why, Durability::Cached)) {
      return UsageError{"--out-dir", "cannot write into " + request.outDir + ": " + why};
    }
  }
  struct Named {
    const char* option;
    const std::string* path;
  };
  std::vector<Named> named{{"--output", &request.output}};
  for (const NamedOutput& output : request.NamedOutputs()) named.push_back({output.option, output.path});
  for (const Named& output : named) {
    if (output.path->empty() || *output.path == kStdio || IsNullDevice(*output.path)) continue;
    const fs::path folder = PathFromUtf8(WrittenPath(*output.path)).parent_path();
    if (folder.empty()) continue;
    if (std::optional<UsageError> error = MakeFolder(output.option, Utf8FromPath(folder))) {
      return error;
    }
  }
  return std::nullopt;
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
