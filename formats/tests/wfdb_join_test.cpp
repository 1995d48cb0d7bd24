// The files of one WFDB record given together, as a glob of a folder gives
// them, are one input; everything else stays as it was given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/wfdb_naming.h"

namespace vesk {
namespace {

struct JoinCase {
  const char* name;
  std::vector<std::string> given;
  const char* annotator;
  std::vector<std::string> inputs;
};

TEST(JoinWfdbRecords, TheFilesOfOneRecordAreOneInput) {
  const JoinCase cases[] = {
      {"a folder's glob: the annotations are read",
       {"db/100.atr", "db/100.dat", "db/100.hea", "db/101.atr", "db/101.dat", "db/101.hea"},
       "",
       {"db/100.atr", "db/101.atr"}},
      {"the header first: the input is where the record first comes",
       {"x.txt", "100.hea", "y.txt", "100.atr"},
       "",
       {"x.txt", "100.atr", "y.txt"}},
      {"no annotations among them: the header", {"100.dat", "100.hea"}, "", {"100.hea"}},
      {"the annotator's annotations", {"100.atr", "100.hea", "100.qrs"}, "qrs", {"100.atr", "100.qrs"}},
      {"another annotator's annotations stay their own", {"100.atr", "100.hea", "100.qrs"}, "",
       {"100.atr", "100.qrs"}},
      {"without the header nothing joins", {"100.atr", "100.dat"}, "", {"100.atr", "100.dat"}},
      {"a header alone", {"100.hea"}, "", {"100.hea"}},
      {"the extensions' case", {"100.ATR", "100.Hea"}, "", {"100.ATR"}},
      {"records of one name in two folders", {"a/100.atr", "b/100.hea"}, "", {"a/100.atr", "b/100.hea"}},
      {"one folder written two ways", {"./db/100.atr", "db/100.hea"}, "", {"./db/100.atr"}},
      {"a second header stays its own input (and clashes as any)",
       {"100.hea", "100.atr", "100.hea"},
       "",
       {"100.atr", "100.hea"}},
      {"other names, standard input, a name without an extension",
       {"-", "100", "100.txt", ".hea"},
       "",
       {"-", "100", "100.txt", ".hea"}},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinWfdbRecords(c.given, c.annotator), c.inputs);
  }
}

// A record read by its signal's detected beats (--beats detect) is named by
// its header, whatever annotations come with it.
TEST(JoinWfdbRecords, ARecordReadByItsSignalIsItsHeader) {
  EXPECT_EQ(JoinWfdbRecords({"db/100.atr", "db/100.dat", "db/100.hea", "x.txt"}, "", false),
            (std::vector<std::string>{"db/100.hea", "x.txt"}));
}

}  // namespace
}  // namespace vesk
