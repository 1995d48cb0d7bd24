// Every reader stops at its limit of values (kMaxRecordingValues, the plain
// reader's, unless told otherwise), at the place of the first value beyond
// it; the signal readers at theirs of samples (kMaxSignalSamples), before
// they decode or hold any.

#include <gtest/gtest.h>

#include <string>

#include "formats/edf_reader.h"
#include "formats/hrm_reader.h"
#include "formats/table_reader.h"
#include "formats/wfdb_reader.h"
#include "formats/wfdb_signal_reader.h"

namespace vesk {
namespace {

TableOptions Limit(std::size_t maxValues) {
  TableOptions options;
  options.maxValues = maxValues;
  return options;
}

TEST(ReaderBounds, EveryReaderStopsAtTheValueBeyondItsLimit) {
  const std::string annotations("\xC8\x04\xC8\x04\xC8\x04\xC8\x04\xC8\x04\x00\x00", 12);  // 5 N
  struct Case {
    const char* what;
    RecordingRead read;
    std::int64_t line, column, byte;
  };
  const Case cases[] = {
      {"table of intervals", ReadTable("rr\n8\n\n8\n8\n8\n", Limit(3)), 6, 1, -1},
      {"table of beat times", ReadTable("t;x\n0;a\n1;b\n2;c\n3;d\n", Limit(2)), 5, 1, -1},
      {"hrm", ReadHrm("[Params]\nInterval=238\n[HRData]\n800\n 800 1\n800\n", 1), 5, 2, -1},
      {"wfdb", ReadWfdbAnnotations(annotations, 250, 3), 0, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.read.recording);
    EXPECT_EQ(c.read.error.line, c.line);
    EXPECT_EQ(c.read.error.column, c.column);
    EXPECT_EQ(c.read.error.byte, c.byte);
    EXPECT_NE(c.read.error.message.find("more than"), std::string::npos) << c.read.error.message;
  }
  // At the limit itself, everything is read.
  ASSERT_TRUE(ReadTable("rr\n8\n8\n8\n", Limit(3)).recording);
  ASSERT_TRUE(ReadWfdbAnnotations(annotations, 250, 4).recording);
  EXPECT_EQ(TableOptions().maxValues, std::size_t{10'000'000});
}

TEST(ReaderBounds, EverySignalReaderStopsAtTheSampleBeyondItsLimit) {
  const auto header = [](const char* hea) { return *ReadWfdbHeader(hea).header; };
  struct Case {
    const char* what;
    WfdbSignalRead read;
    std::int64_t byte;
  };
  const std::string twelve(12, '\0');
  const Case cases[] = {
      {"wfdb 16", ReadWfdbSignal(header("r 1\nr.dat 16\n"), 0, twelve.substr(0, 10), 3), 6},
      // sample 2 of signal 1 is sample 5 of the stream, in byte 7
      {"wfdb 212, second signal", ReadWfdbSignal(header("r 2\nr.dat 212\nr.dat 212\n"), 1, twelve, 2), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.read.samples.empty());
    EXPECT_EQ(c.read.error.byte, c.byte);
    EXPECT_NE(c.read.error.message.find("more than"), std::string::npos) << c.read.error.message;
  }
  EXPECT_EQ(ReadWfdbSignal(header("r 1\nr.dat 16\n"), 0, twelve.substr(0, 10), 5).samples.size(), 5u);

  // EDF: 3 records of 2 samples; sample 5 (from 1) is the first of record
  // 3, at byte 512 + 2 * 4.
  const auto field = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  std::string edf = field("0", 8) + field("X", 80) + field("X", 80) + "01.01.01" + "00.00.00" +
                    field("512", 8) + field("", 44) + field("3", 8) + field("1", 8) + field("1", 4) +
                    field("ECG", 16) + field("", 80) + field("uV", 8) + field("-1", 8) + field("1", 8) +
                    field("-32768", 8) + field("32767", 8) + field("", 80) + field("2", 8) + field("", 32);
  edf += std::string(12, '\0');
  const EdfRead beyond = ReadEdf(edf, 0, 4);
  EXPECT_TRUE(beyond.samples.empty());
  EXPECT_EQ(beyond.error.byte, 512 + 8);
  EXPECT_NE(beyond.error.message.find("more than 4 samples"), std::string::npos) << beyond.error.message;
  EXPECT_EQ(ReadEdf(edf, 0, 6).samples.size(), 6u);
  // A header that states more records than the file holds is refused by
  // the file's size, before anything is reserved.
  EXPECT_FALSE(ReadEdfHeader(edf.substr(0, 236) + field("99999999", 8) + edf.substr(244), edf.size()).header);
  // A header that states more samples than the file holds reserves nothing
  // for them: it is refused by the file's size.
  WfdbSignalDecoder huge(header("r 1 250 4000000000000\nr.dat 16\n"), 0, 10);
  EXPECT_FALSE(huge.ok());
  EXPECT_EQ(huge.sampleCount(), 0u);
  EXPECT_EQ(kMaxSignalSamples, std::size_t{300'000'000});
}

}  // namespace
}  // namespace vesk
