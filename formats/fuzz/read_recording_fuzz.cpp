// libFuzzer target for the readers of formats/.
//
// The first byte chooses the reader (HRM, table by name, table by --column
// 2, table by --times 1, WFDB at 250 Hz, FIT), and for tables also the unit
// a comma's two readings are weighed in; the rest is the file. The choice
// among readers runs on every input too. A FIT input is read as it is and
// again with its header's sizes and both CRCs made to match, so that the
// records behind them are fuzzed and not only the CRC check. Checked for
// every input: no reader crashes, reads out of bounds or loops; a recording
// has one source per interval (one code per interval for WFDB), a refusal
// has a message and a place; the list of every WFDB annotation agrees with
// the beats' reader; beat times give positive intervals; a FIT
// recording's intervals are whole ms below 0xFFFF (hrv, beat_intervals) or
// positive whole ticks of 1/1024 s below 2^32 (hr's beat times), at
// non-decreasing bytes; a start is a day that exists.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/clock_time.h"
#include "formats/fit_reader.h"
#include "formats/format_choice.h"
#include "formats/hrm_reader.h"
#include "formats/table_reader.h"
#include "formats/wfdb_reader.h"
#include "tests/support/fuzz_check.h"

namespace {

void CheckRead(const vesk::RecordingRead& r) {
  if (!r.recording) {
    FUZZ_CHECK(!r.error.message.empty());
    FUZZ_CHECK(r.error.line >= 0 && r.error.column >= 0 && r.error.byte >= -1);
    return;
  }
  const vesk::Recording& rec = *r.recording;
  FUZZ_CHECK(!rec.intervals.empty());
  FUZZ_CHECK(rec.sources.size() == rec.intervals.size());
  if (rec.start) {
    const vesk::CivilDate& d = rec.start->date;
    FUZZ_CHECK(vesk::MakeCivilDate(d.year, d.month, d.day).has_value());
    FUZZ_CHECK(vesk::IsoClockText(*rec.start).size() >= 19);
  }
  if (rec.format == vesk::RecordingFormat::Wfdb) {
    FUZZ_CHECK(rec.beatCodes.size() == rec.intervals.size());
    for (const std::uint8_t code : rec.beatCodes) FUZZ_CHECK(vesk::IsWfdbBeat(code));
  } else if (rec.format == vesk::RecordingFormat::Fit) {
    FUZZ_CHECK(rec.intervals.size() >= 2);
    const bool beatTimes = rec.note.starts_with("from the beat times of");
    for (const double rr : rec.intervals) {
      const double ticks = rr * 1024.0 / 1000.0;
      FUZZ_CHECK(beatTimes ? ticks > 0 && ticks < 4294967296.0 && ticks == double(std::int64_t(ticks))
                           : rr >= 0 && rr < 0xFFFF && rr == int(rr));
    }
    for (std::size_t i = 1; i < rec.sources.size(); ++i)
      FUZZ_CHECK(rec.sources[i] >= rec.sources[i - 1]);
  } else {
    FUZZ_CHECK(rec.beatCodes.empty());
    FUZZ_CHECK(rec.format == vesk::RecordingFormat::Hrm || !rec.start);
    for (std::size_t i = 1; i < rec.sources.size(); ++i)
      FUZZ_CHECK(rec.sources[i] > rec.sources[i - 1]);
  }
}

// The list of every annotation refuses what the beats' reader refuses, at
// the same byte (but for the count of beats), and holds its beats.
void CheckAnnotationList(std::string_view data, const vesk::RecordingRead& beats) {
  const vesk::WfdbAnnotationsRead list = vesk::ReadWfdbAnnotationList(data);
  if (beats.recording) {
    FUZZ_CHECK(list.ok());
    std::size_t count = 0;
    for (std::size_t i = 0; i < list.annotations.size(); ++i) {
      FUZZ_CHECK(i == 0 || list.annotations[i].byte > list.annotations[i - 1].byte);
      if (vesk::IsWfdbBeat(list.annotations[i].code)) {
        if (count > 0) FUZZ_CHECK(beats.recording->sources[count - 1] == list.annotations[i].sample);
        ++count;
      }
    }
    FUZZ_CHECK(count == beats.recording->intervals.size() + 1);
  } else if (beats.error.message.find("at least two are needed") == std::string::npos) {
    FUZZ_CHECK(!list.ok() && list.annotations.empty());
    FUZZ_CHECK(list.error.byte == beats.error.byte && list.error.message == beats.error.message);
  }
}

// `data` with a FIT header whose sizes and CRCs match the bytes: the first
// byte's lowest bit chooses 12 or 14 header bytes, all the rest but the
// final CRC are records.
std::string WithMatchingCrcs(std::string_view data) {
  std::string s(data);
  const std::size_t header = (s.empty() || (s[0] & 1) != 0) ? 14 : 12;
  if (s.size() < header + 2) s.resize(header + 2, '\0');
  s[0] = static_cast<char>(header);
  s.replace(8, 4, ".FIT");
  const auto put16 = [&](std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  };
  const auto records = static_cast<std::uint32_t>(s.size() - header - 2);
  for (int k = 0; k < 4; ++k) s[4 + k] = static_cast<char>(records >> (8 * k));
  if (header == 14) put16(12, vesk::FitCrc(std::string_view(s).substr(0, 12)));
  put16(s.size() - 2, vesk::FitCrc(std::string_view(s).substr(0, s.size() - 2)));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  (void)vesk::ChooseFormat("x.dat", data, "ecg");
  (void)vesk::NotARecording("x.dat", data);
  vesk::TableOptions byName;
  constexpr std::int32_t kUnits[] = {0, 1, 100, 1000};
  byName.unitsPerSecond = kUnits[(bytes[0] / 6) % 4];
  switch (bytes[0] % 6) {
    case 0: CheckRead(vesk::ReadHrm(data)); break;
    case 1: CheckRead(vesk::ReadTable(data, byName)); break;
    case 2: CheckRead(vesk::ReadTable(data, {"2", ""})); break;
    case 3: {
      const vesk::RecordingRead r = vesk::ReadTable(data, {"", "1"});
      CheckRead(r);
      if (r.recording) {
        for (const double rr : r.recording->intervals) FUZZ_CHECK(rr > 0.0);
      }
      break;
    }
    case 4: {
      const vesk::RecordingRead r = vesk::ReadWfdbAnnotations(data, 250.0);
      CheckRead(r);
      CheckAnnotationList(data, r);
      break;
    }
    default:
      CheckRead(vesk::ReadFit(data));
      CheckRead(vesk::ReadFit(WithMatchingCrcs(data)));
      break;
  }
  return 0;
}
