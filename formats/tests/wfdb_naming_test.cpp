// WFDB's names: what a name says of a record, and the files beside it.

#include "formats/wfdb_naming.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Pins two sides of WFDB naming: which kind a path is taken for by its extension, whatever the
// case, and which sibling paths are built from it. The kind table runs with annotator "ecg", so
// "100.ecg" is Annotations there; the same name with an empty annotator is Other.
TEST(WfdbNaming, ANameSaysWhatOfTheRecordItIs) {
  struct Case {
    const char* name;
    WfdbName kind;
  };
  const Case cases[] = {
      {"100", WfdbName::Bare},          {"data/100", WfdbName::Bare},
      {"100.hea", WfdbName::Header},    {"d/100.HEA", WfdbName::Header},
      {"100.dat", WfdbName::SignalFile}, {"100.Dat", WfdbName::SignalFile},
      {"100.atr", WfdbName::Annotations}, {"100.QRS", WfdbName::Annotations},
      {"100.ecg", WfdbName::Annotations}, {"100.ECG", WfdbName::Annotations},
      {"100.txt", WfdbName::Other},     {"r01.edf", WfdbName::Other},
      {"d/", WfdbName::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(WfdbNameOf(c.name, "ecg"), c.kind) << c.name;
  EXPECT_EQ(WfdbNameOf("100.ecg", ""), WfdbName::Other);
}

// The folder stays and the extension is swapped, or added to a bare name; an empty annotator gives
// "atr". WfdbRecordOf drops both the folder and the extension.
TEST(WfdbNaming, TheFilesOfARecordLieBesideItsName) {
  EXPECT_EQ(WfdbHeaderOf("d/100"), "d/100.hea");
  EXPECT_EQ(WfdbHeaderOf("d/100.dat"), "d/100.hea");
  EXPECT_EQ(WfdbHeaderOf("d/100.hea"), "d/100.hea");
  EXPECT_EQ(WfdbAnnotationsOf("d/100.hea", ""), "d/100.atr");
  EXPECT_EQ(WfdbAnnotationsOf("d/100", "qrs"), "d/100.qrs");
  EXPECT_EQ(WfdbAnnotationsOf("d/100.dat", ""), "d/100.atr");
  EXPECT_EQ(WfdbRecordOf("d/100.hea"), "100");
  // UTF-8 names stay the bytes they were, on every system.
  EXPECT_EQ(WfdbAnnotationsOf("\xE5\xBF\x83\xE9\x9B\xBB.hea", ""), "\xE5\xBF\x83\xE9\x9B\xBB.atr");
}

}  // namespace
}  // namespace vesk
