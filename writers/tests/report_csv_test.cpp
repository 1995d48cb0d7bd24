// The report's text: its header and a row per interval by the one CSV
// policy (CR LF, quoted reasons, escaped control bytes), and the
// correction's columns.

#include "writers/report_csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/csv_rows.h"

namespace vesk {
namespace {

// Four annotated beats in ms at their samples; the codes' names as a
// record may define them for itself.
Recording Annotated() {
  Recording rec;
  rec.format = RecordingFormat::Wfdb;
  rec.sourceKind = SourceKind::Sample;
  rec.intervals = {800, 810.5, 400, 1200};
  rec.sources = {288, 580, 724, 1156};
  rec.beatCodes = {1, 5, 8, 1};
  rec.codeLabels[1] = "N";
  rec.codeLabels[5] = "V,late";     // a comma: the reason is quoted
  rec.codeLabels[8] = "A\nnext\x7F";  // a line break and DEL: escaped
  return rec;
}

std::vector<BeatFlag> Flags() {
  std::vector<BeatFlag> flags(4);
  flags[1].annotated = true;
  flags[2].annotated = true;
  flags[2].suddenChange = true;
  flags[2].shortInterval = true;
  flags[3].suddenChange = true;
  return flags;
}

std::string Report(bool correcting, const Correction* correction) {
  std::ostringstream out;
  EXPECT_TRUE(WriteReportCsv(out, Annotated(), Flags(), correcting, correction));
  return out.str();
}

TEST(ReportCsv, ARowPerIntervalEachLineEndedByCrLf) {
  EXPECT_EQ(Report(false, nullptr),
            "index,source,beat_time,interval,flag,reason\r\n"
            "1,288,800,800,0,\r\n"
            "2,580,1610.5,810.5,1,\"annotation V,late\"\r\n"
            "3,724,2010.5,400,1,change;annotation A\\x0Anext\\x7F;short\r\n"
            "4,1156,3210.5,1200,1,change\r\n");
  // A reader gets the fields back, one row per interval.
  const std::vector<std::vector<std::string>> rows = test_support::CsvRows(Report(false, nullptr));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2][5], "annotation V,late");
}

TEST(ReportCsv, TheCorrectionsColumns) {
  Correction c;
  c.actions = {CorrectionAction::Kept, CorrectionAction::Interpolated, CorrectionAction::Merged,
               CorrectionAction::Merged};
  c.values = {800, 805.25, 0, 0};
  const std::string corrected = Report(true, &c);
  EXPECT_NE(corrected.find("index,source,beat_time,interval,flag,reason,action,corrected\r\n"),
            std::string::npos);
  EXPECT_NE(corrected.find("\r\n1,288,800,800,0,,kept,800\r\n"), std::string::npos);
  EXPECT_NE(corrected.find(",interpolated,805.25\r\n"), std::string::npos);
  EXPECT_NE(corrected.find(",change,merged,\r\n"), std::string::npos) << "no value for a merge";

  // Refused, or not made: the columns are there, empty.
  c.verdict = CorrectionVerdict::TooManyChanged;
  for (const Correction* none : {static_cast<const Correction*>(&c), static_cast<const Correction*>(nullptr)}) {
    const std::string text = Report(true, none);
    EXPECT_NE(text.find("\r\n1,288,800,800,0,,,\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n4,1156,3210.5,1200,1,change,,\r\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vesk
