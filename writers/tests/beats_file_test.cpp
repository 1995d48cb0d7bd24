// The beats' files: the CSV's bytes, and the MIT format read back by the
// annotation reader, its long steps as SKIPs.

#include "writers/beats_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "formats/wfdb_reader.h"

namespace vesk {
namespace {

// A sample of -1 stands for a beat without a sample number: its field is empty while its time is
// still written.
TEST(BeatsCsv, SampleAndTimeALineByTheCsvPolicy) {
  std::ostringstream out;
  const std::vector<std::int64_t> samples = {77, 370, -1};
  const std::vector<double> seconds = {77 / 360.0, 370 / 360.0, 0.1};
  ASSERT_TRUE(WriteBeatsCsv(out, samples, seconds));
  EXPECT_EQ(out.str(),
            "sample,time_s\r\n77,0.21388888888888888\r\n370,1.0277777777777777\r\n,0.1\r\n");
}

// Each case is written and read back, so writer and reader must agree; where bytes are given, the
// exact encoding is pinned too.
TEST(BeatsMit, ReadBackAsWrittenWithTheirCodes) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> frames;
    std::vector<std::uint8_t> codes;
    std::string bytes;  // "" when only read back
  };
  // The frames are absolute and the steps are their differences: 77 and 370 make steps of 77 and
  // 293. The cases at 1023 and 1024 stand on either side of the longest step that needs no SKIP.
  // The byte strings state their length because they contain NULs.
  const Case cases[] = {
      {"short steps: a word each", {77, 370}, {1, 5},
       std::string("\x4D\x04\x25\x15\x00\x00", 6)},
      {"a beat at frame 0", {0, 1023}, {1, 1}, std::string("\x00\x04\xFF\x07\x00\x00", 6)},
      {"a step of 1024: a SKIP first", {1024}, {1},
       std::string("\x00\xEC\x00\x00\x00\x04\x00\x04\x00\x00", 10)},
      {"a day's step", {10, 31'000'000}, {1, 8}, ""},
      {"a step beyond 2^31 - 1 frames: two SKIPs", {5, 5 + (std::int64_t{1} << 31) + 7}, {1, 1},
       ""},
      {"none", {}, {}, std::string("\x00\x00", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = MitAnnotationBytes(c.frames, c.codes);
    if (!c.bytes.empty()) {
      EXPECT_EQ(bytes, c.bytes);
    }
    const WfdbAnnotationsRead read = ReadWfdbAnnotationList(bytes);
    ASSERT_TRUE(read.ok()) << read.error.message;
    std::vector<std::int64_t> frames;
    std::vector<std::uint8_t> codes;
    for (const WfdbAnnotation& a : read.annotations) {
      frames.push_back(a.sample);
      codes.push_back(static_cast<std::uint8_t>(a.code));
    }
    // Whole lists are compared, so a SKIP that came back as a beat would fail here.
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(codes, c.codes);
  }
}

}  // namespace
}  // namespace vesk
