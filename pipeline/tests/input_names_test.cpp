// The inputs that names stand for: wildcards as Windows programs expand
// them, the recordings of a folder found by their content, and what a
// folder's listing leaves out.

#include "pipeline/input_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/utf8_path.h"
#include "pipeline/tests/pipeline_fixture.h"
#include "tests/support/edf_writer.h"
#include "tests/support/fit_writer.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::WriteBytes;

TEST(MatchesWildcard, StarAndQuestionMarkAsWindowsReadsThem) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.hrm", "a.hrm", true},
      {"*.hrm", "A.HRM", true},  // the case of letters as the system folds it
      {"*.hrm", "a.hrm.txt", false},
      {"*.hrm", ".hrm", true},
      {"*", "anything.txt", true},
      {"rec??.txt", "rec01.txt", true},
      {"rec??.txt", "rec1.txt", false},
      {"rec?.txt", "rec心.txt", true},  // ? is one character, not one byte
      {"*データ*", "心拍データ2.csv", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**x", "x", true},
      {"", "", true},
      {"?", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches);
  }
}

// Files of a folder to list, in the current folder of the test.
class InputNames : public pipeline_test::InFolder {
 protected:
  static std::vector<std::string> Expanded(const Parsed<std::vector<std::string>>& parsed) {
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
    return parsed.ok() ? *parsed : std::vector<std::string>{};
  }
  static std::string Error(const Parsed<std::vector<std::string>>& parsed) {
    EXPECT_FALSE(parsed.ok());
    if (parsed.ok()) return {};
    EXPECT_EQ(parsed.error().option, "INPUT");
    return parsed.error().message;
  }
  static std::string In(const std::string& folder, const std::string& name) {
    return Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(name));
  }
};

TEST_F(InputNames, WildcardsStandForTheFilesThatMatchSortedByName) {
  fs::create_directories("d");
  for (const char* name : {"b.hrm", "a.hrm", "C.HRM", "a.txt", ".hidden.hrm", "心拍.hrm"}) {
    WriteBytes(PathFromUtf8(std::string("d/") + name), "800\n");
  }
  fs::create_directories("d/folder.hrm");
  EXPECT_EQ(Expanded(ExpandWildcards({"x.txt", "d/*.hrm", "-", "d/?.txt"})),
            (std::vector<std::string>{"x.txt", "d/C.HRM", "d/a.hrm", "d/b.hrm",
                                      "d/\xE5\xBF\x83\xE6\x8B\x8D.hrm", "-", "d/a.txt"}));
  EXPECT_EQ(Error(ExpandWildcards({"d/*.fit"})), "no file matches d/*.fit");
  EXPECT_EQ(Error(ExpandWildcards({"*/a.hrm"})),
            "*/a.hrm: * and ? are read in the last part of a name only");
}

// A folder of every kind of file a study's folder holds.
TEST_F(InputNames, AFolderStandsForTheRecordingsInItFoundByContent) {
  const std::string annotations("\x49\x04\xE9\x04\x00\x00", 6);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"d/a.txt", "800\n810\n"},
      {"d/b.csv", "time,rri\n1,790\n"},
      {"d/c.hrm", "[Params]\nInterval=238\n[HRData]\n800\n"},
      {"d/d.bin", test_support::FitWriter(12).Bytes()},
      {"d/e.rec", [] {
         test_support::EdfFile edf;
         edf.signals = {test_support::EdfSignalSpec{}};
         edf.records = {edf.Record({{1, 2, 3, 4}})};
         return edf.Bytes();
       }()},
      {"d/100.atr", annotations},
      {"d/100.dat", std::string(64, '\0')},
      {"d/100.hea", "100 2 360 650000\n100.dat 212 200 11 1024 995 -22131 0 MLII\n"},
      {"d/100.qrs", annotations},  // another annotator's
      {"d/200.qrs", annotations},  // annotations without their record's header
      {"d/a.resampled.txt", "800\r\n"},
      {"d/table.csv", "\xEF\xBB\xBF" "file,status,message,epoch_start_s\r\n"},
      {"d/a.report.csv", "index,source,beat_time,interval,flag,reason\r\n1,1,800,800,0,\r\n"},
      {"d/notes.txt", "what was done\n"},
      {"d/LICENSE.md", "Copyright (c) 2016, someone\nAll rights reserved.\n"},
      {"d/a.spectrum.json", "{\n  \"settings\": {}\n}\n"},
      {"d/picture.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
      {"d/.hidden.txt", "800\n"},
      {"d/sub/e.txt", "800\n"},
      {"d/.git/f.txt", "800\n"},
  };
  for (const auto& [name, bytes] : files) {
    fs::create_directories(PathFromUtf8(name).parent_path());
    WriteBytes(PathFromUtf8(name), bytes);
  }
  const std::vector<std::string> listed = {In("d", "100.atr"), In("d", "100.hea"),
                                           In("d", "200.qrs"), In("d", "a.txt"),
                                           In("d", "b.csv"),   In("d", "c.hrm"),
                                           In("d", "d.bin"),   In("d", "e.rec")};
  EXPECT_EQ(Expanded(ExpandFolders({"d"}, {})), listed);
  // The record's two files are one input (formats/wfdb_naming.h), named by
  // the header where the signal's beats are detected.
  std::vector<std::string> joined = Expanded(RecordingsOf({"d"}, {}));
  EXPECT_EQ(joined[0], In("d", "100.atr"));
  EXPECT_EQ(joined.size(), listed.size() - 1);
  FolderReading detect;
  detect.detectBeats = true;
  joined = Expanded(RecordingsOf({"d"}, detect));
  EXPECT_EQ(joined[0], In("d", "100.hea"));
  EXPECT_EQ(joined.size(), listed.size() - 1);

  // Its subfolders where they sort, with --recursive; hidden ones never.
  std::vector<std::string> recursive = listed;
  recursive.push_back(In(In("d", "sub"), "e.txt"));
  EXPECT_EQ(Expanded(ExpandFolders({"d"}, {.recursive = true, .annotator = {}, .columnChosen = false, .detectBeats = false})), recursive);

  // Another annotator: the record is read by its .qrs.
  EXPECT_EQ(Expanded(ExpandFolders({"d"}, {.recursive = false, .annotator = "qrs", .columnChosen = false, .detectBeats = false}))[0], In("d", "100.hea"));
  EXPECT_EQ(Expanded(ExpandFolders({"d"}, {.recursive = false, .annotator = "qrs", .columnChosen = false, .detectBeats = false}))[1], In("d", "100.qrs"));
  // A column chosen on the command line: any table.
  const std::vector<std::string> withColumn = Expanded(ExpandFolders({"d"}, {.recursive = false, .annotator = {}, .columnChosen = true, .detectBeats = false}));
  EXPECT_NE(std::find(withColumn.begin(), withColumn.end(), In("d", "LICENSE.md")), withColumn.end());
  // but never Vesk's own tables.
  for (const char* own : {"table.csv", "a.report.csv"}) {
    EXPECT_EQ(std::find(withColumn.begin(), withColumn.end(), In("d", own)), withColumn.end()) << own;
  }

  // Names that are no folder stay as they are, in their place.
  EXPECT_EQ(Expanded(ExpandFolders({"-", "d/a.txt", "missing"}, {})),
            (std::vector<std::string>{"-", "d/a.txt", "missing"}));
}

TEST_F(InputNames, AFolderWithoutARecordingIsAUsageError) {
  fs::create_directories("e/sub");
  WriteBytes("e/notes.txt", "nothing to read\n");
  EXPECT_EQ(Error(ExpandFolders({"e"}, {})),
            "e holds no recording (--recursive reads its subfolders too)");
  EXPECT_EQ(Error(ExpandFolders({"e"}, {.recursive = true, .annotator = {}, .columnChosen = false, .detectBeats = false})), "e holds no recording");
  WriteBytes("e/sub/a.txt", "800\n");
  EXPECT_EQ(Error(ExpandFolders({"e"}, {})),
            "e holds no recording (--recursive reads its subfolders too)");
  EXPECT_EQ(Expanded(ExpandFolders({"e"}, {.recursive = true, .annotator = {}, .columnChosen = false, .detectBeats = false})),
            std::vector<std::string>{In(In("e", "sub"), "a.txt")});
}

}  // namespace
}  // namespace vesk
