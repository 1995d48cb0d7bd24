// The inputs that a run's names stand for, found before anything is read
// and in this order (cli/options.cpp, before CheckRequest):
//   1. ExpandWildcards: on Windows, whose shells pass * and ? on as they
//      are, a name given on the command line with * or ? in its last part
//      stands for the files of its folder that match (kExpandsWildcards);
//   2. the names of --files-from, taken as they are;
//   3. ExpandFolders: a folder stands for the recordings in it;
//   4. JoinWfdbRecords (formats/wfdb_naming.h): the files of one WFDB record
//      given together are one input.
// Each order is by name, so that a run's inputs, results and table are the
// same on every system and whatever order a folder lists its entries in.

#ifndef VESK_PIPELINE_INPUT_NAMES_H_
#define VESK_PIPELINE_INPUT_NAMES_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/request.h"
#include "pipeline/usage_error.h"

namespace vesk {

// Whether this system's programs expand their own wildcards: on Windows,
// neither cmd nor PowerShell does it for them.
inline constexpr bool kExpandsWildcards = std::filesystem::path::preferred_separator == '\\';

// Each of `names` whose last part holds * (any characters) or ? (one),
// as the files of its folder whose names match it, the case of letters
// ignored as the system folds it, hidden files (os/file_identity.h) and
// folders left out, sorted by name; the folder part as written. Every
// other name as it is. A pattern that matches nothing, or * or ? before
// the last part, is INPUT's usage error ("no file matches C:\data\*.hrm").
Parsed<std::vector<std::string>> ExpandWildcards(const std::vector<std::string>& names);

// Whether `name` ("-" never) matches `pattern` of * and ? as
// ExpandWildcards matches a file's name: both UTF-8, ? one character.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// How ExpandFolders takes the files of a folder.
struct FolderReading {
  bool recursive = false;     // --recursive: its subfolders too
  std::string annotator;      // --annotator, without its dot; "" for none
  bool columnChosen = false;  // --column or --times: any table has its series
  bool detectBeats = false;   // --beats detect: a record is read by its signal
};

// Each of `names` that is a folder, as the recordings in it, sorted by name
// (and with how.recursive those of its subfolders, each where its name
// sorts among the files; not through symbolic links); every other name as
// it is. A file is a recording when its content names a format
// (formats/format_choice.h, FormatByContent; no text reader's
// NotARecording; a table whose first row names its series, TableNamesASeries,
// unless a column is chosen); besides, a WFDB record's header NAME.hea is
// one, and the record's other files beside it (NAME.dat, annotations other
// than those it is read by, atr or how.annotator) are not, as the record
// reads them. Left out: hidden files and folders, what is no regular file,
// and Vesk's own outputs: results (NAME.resampled.txt), and the summary
// table and the report (by their header). A folder with no recording, or
// one that cannot be listed, is INPUT's usage error.
Parsed<std::vector<std::string>> ExpandFolders(const std::vector<std::string>& names,
                                               const FolderReading& how);

// How the folders of `request`'s inputs are read: with `recursive`
// (--recursive), and by its annotator, columns and beats.
FolderReading FolderReadingOf(const Request& request, bool recursive);

// Steps 3 and 4: ExpandFolders, then the files of one WFDB record joined
// (JoinWfdbRecords, by how.annotator; named by the header where the beats
// are detected).
Parsed<std::vector<std::string>> RecordingsOf(const std::vector<std::string>& names,
                                              const FolderReading& how);

}  // namespace vesk

#endif  // VESK_PIPELINE_INPUT_NAMES_H_
