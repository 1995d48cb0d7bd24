// The WFDB signal reader: headers as PhysioNet writes them and with their
// fields left out, every format encoded here from its description in
// signal(5) and decoded back (one signal, several interleaved, several
// samples a frame, the packed formats' last partial group, fed whole and
// in blocks of any size), the public records, and each refusal at its line
// or byte.

#include "formats/wfdb_signal_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/public_data.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

// The samples of a file's frames, in stream order, as `format` stores them.
std::string Encode(int format, const std::vector<std::int32_t>& stream) {
  std::string out;
  // Keeps the low 8 bits, so callers can shift a sample without masking it. Where several calls
  // share a statement, the comma operator runs them left to right, which fixes the byte order.
  const auto put = [&](std::uint32_t byte) { out += static_cast<char>(byte & 0xFF); };
  const std::size_t n = stream.size();
  // Reads 0 past the end, so a partial last group can be packed by the same expressions as a whole
  // one. The cast keeps a negative sample's two's-complement bits.
  auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(i < n ? stream[i] : 0); };
  switch (format) {
    case 80:
      // Offset binary: -128 is stored as 0, 0 as 128 and 127 as 255.
      for (std::size_t i = 0; i < n; ++i) put(at(i) + 128);
      break;
    case 16:
      for (std::size_t i = 0; i < n; ++i) put(at(i)), put(at(i) >> 8);
      break;
    case 61:
      // The high byte comes first, the reverse of format 16.
      for (std::size_t i = 0; i < n; ++i) put(at(i) >> 8), put(at(i));
      break;
    case 160:
      // Format 16 with an offset of 32768, so that -32768 is stored as 0 and 0 as the bytes 00 80.
      for (std::size_t i = 0; i < n; ++i) put(at(i) + 32768), put((at(i) + 32768) >> 8);
      break;
    case 24:
      for (std::size_t i = 0; i < n; ++i) put(at(i)), put(at(i) >> 8), put(at(i) >> 16);
      break;
    case 32:
      for (std::size_t i = 0; i < n; ++i) put(at(i)), put(at(i) >> 8), put(at(i) >> 16), put(at(i) >> 24);
      break;
    case 212:  // pairs in 3 bytes; a last single sample in 2
      for (std::size_t i = 0; i < n; i += 2) {
        put(at(i));
        // The middle byte holds the high 4 bits of both samples, the first one's in its low half.
        // The pair 1, -2 becomes 01 F0 FE.
        put(((at(i) >> 8) & 0x0F) | ((at(i + 1) >> 4) & 0xF0));
        if (i + 1 < n) put(at(i + 1));
      }
      break;
    case 310:  // triples in two words; a last one or two samples in 2 or 4 bytes
      for (std::size_t i = 0; i < n; i += 3) {
        // Each word carries one sample in bits 1 to 10 and half of the third sample in bits 11 to
        // 15, its low five bits in the first word. The triple 1, 2, 33 gives 0x0802 and 0x0804.
        const std::uint32_t w0 = ((at(i) & 0x3FF) << 1) | ((at(i + 2) & 0x1F) << 11);
        const std::uint32_t w1 = ((at(i + 1) & 0x3FF) << 1) | (((at(i + 2) >> 5) & 0x1F) << 11);
        put(w0), put(w0 >> 8);
        // A last pair fills both words, exactly as a triple whose third sample is 0 would; only a
        // last single sample is shorter.
        if (i + 1 < n) put(w1), put(w1 >> 8);
      }
      break;
    case 311:  // triples in a 32-bit word; a last one or two in 2 or 4 bytes
      for (std::size_t i = 0; i < n; i += 3) {
        // Ten bits each from the bottom up, with the top two bits 0: 1, 2, 3 gives 0x00300801,
        // stored as 01 08 30 00.
        const std::uint32_t w = (at(i) & 0x3FF) | ((at(i + 1) & 0x3FF) << 10) | ((at(i + 2) & 0x3FF) << 20);
        put(w), put(w >> 8);
        if (i + 1 < n) put(w >> 16), put(w >> 24);
      }
      break;
    // Format 8 is not encoded here, since its bytes depend on each signal's previous sample;
    // Generate() builds them itself.
    default: ADD_FAILURE() << "no encoder for format " << format;
  }
  return out;
}

// A record of `spf.size()` signals in one file, `frames` frames, in
// `format`, with samples a pattern of each signal's own; the header states
// the length when `stateLength`.
struct Generated {
  std::string hea;
  std::string dat;
  std::vector<std::vector<std::int32_t>> samples;  // per signal
};

Generated Generate(int format, const std::vector<int>& spf, std::size_t frames, bool stateLength,
                   std::int32_t lowest, std::int32_t highest) {
  Generated g;
  g.samples.resize(spf.size());
  std::vector<std::int32_t> stream;
  // The fixed seed makes each run test the same samples.
  std::uint32_t seed = 12345;
  std::vector<std::int32_t> previous(spf.size(), 0);
  std::string diffs;
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t s = 0; s < spf.size(); ++s) {
      for (int k = 0; k < spf[s]; ++k) {
        seed = seed * 1103515245u + 12345u;
        // Taken in 64 bits, because the full range of format 32 has 2^32 values, one more than
        // even an unsigned 32-bit type can hold.
        const std::int64_t span = std::int64_t{highest} - lowest + 1;
        // The shifted seed is below 2^24, so for format 32 these values stay near the lowest; its
        // high end is reached only through the extremes set below.
        std::int32_t v = static_cast<std::int32_t>(lowest + static_cast<std::int64_t>(seed >> 8) % span);
        // The signal's index is subtracted here, and added for the lowest value, so that signals
        // in one frame differ and a mix-up of channels shows.
        if (f == 0 && k == 0) v = highest - static_cast<std::int32_t>(s);  // the extremes appear
        if (f == 1 && k == 0) v = lowest + static_cast<std::int32_t>(s);
        // The range arguments play no part for format 8. seed >> 25 is 0 to 127, so the step is
        // -64 to 63 and fits one signed byte. The running value starts at 0, which is also the
        // initial value written to the header.
        if (format == 8) {  // a difference of at most 127 from the signal's last sample
          v = previous[s] + static_cast<std::int32_t>(seed >> 25) - 64;
          diffs += static_cast<char>(static_cast<std::int8_t>(v - previous[s]));
          previous[s] = v;
        }
        // The same value goes to its signal's own list, the expected result, and to the
        // interleaved stream that is encoded.
        g.samples[s].push_back(v);
        stream.push_back(v);
      }
    }
  }
  g.dat = format == 8 ? diffs : Encode(format, stream);
  g.hea = "gen " + std::to_string(spf.size()) + " 500" + (stateLength ? " " + std::to_string(frames) : "") + "\n";
  for (std::size_t s = 0; s < spf.size(); ++s) {
    const std::int32_t sum = std::accumulate(g.samples[s].begin(), g.samples[s].end(), std::int32_t{0},
                                             [](std::int32_t a, std::int32_t b) {
                                               // Added as unsigned, where overflow wraps; a signed
                                               // overflow would be undefined, and samples of format
                                               // 32 can reach it.
                                               return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
                                             });
    // The checksum is the sum's low 16 bits read as signed: a sum of 40000 is written as -25536.
    // The "x" field appears only for more than one sample a frame, so the plain form is covered
    // too.
    g.hea += "gen.dat " + std::to_string(format) + (spf[s] > 1 ? "x" + std::to_string(spf[s]) : "") +
             " 100 12 0 0 " + std::to_string(static_cast<std::int16_t>(sum & 0xFFFF)) + " 0 s" +
             std::to_string(s) + "\n";
  }
  return g;
}

WfdbRecordHeader Header(const std::string& hea) {
  const WfdbHeaderRead r = ReadWfdbHeader(hea);
  EXPECT_TRUE(r.header) << r.error.line << ":" << r.error.column << " " << r.error.message;
  // A refused header has already failed the check above; the empty one only lets the caller go on
  // without reading an absent value.
  return r.header.value_or(WfdbRecordHeader{});
}

// Decodes `signal` of the file fed in blocks of `block` bytes.
std::vector<std::int32_t> DecodeInBlocks(const WfdbRecordHeader& header, std::size_t signal,
                                         const std::string& dat, std::size_t block) {
  // The decoder is told the size of the whole file before it gets a byte, and holds what it is fed
  // against that size.
  WfdbSignalDecoder decoder(header, signal, dat.size());
  EXPECT_TRUE(decoder.ok()) << decoder.error().message;
  std::vector<std::int32_t> samples;
  for (std::size_t at = 0; at < dat.size(); at += block) {
    // substr() clips the last block to what is left. Samples are appended to one vector across
    // calls, so a group split between blocks must still come out once and in order.
    EXPECT_TRUE(decoder.Feed(std::string_view(dat).substr(at, block), samples)) << decoder.error().message;
  }
  // Finish() must follow the last block: it can still add samples, and it is where a file that
  // ended early is refused. Only after it is the count compared.
  EXPECT_TRUE(decoder.Finish(samples)) << decoder.error().message;
  EXPECT_EQ(samples.size(), decoder.sampleCount());
  return samples;
}

TEST(WfdbSignalReader, EveryFormatDecodesWhatItsDescriptionEncodes) {
  struct Case {
    int format;
    std::int32_t lowest, highest;
  };
  // Each range is what the format can store, except for format 8, whose range goes unused. The
  // lowest 32-bit value is written as a difference because 2147483648 does not fit an int before
  // the minus applies.
  const Case formats[] = {
      {8, 0, 0},           {16, -32768, 32767}, {61, -32768, 32767},  {80, -128, 127},
      {160, -32768, 32767}, {212, -2048, 2047},  {310, -512, 511},     {311, -512, 511},
      {24, -8388608, 8388607}, {32, -2147483647 - 1, 2147483647},
  };
  // Layouts: one signal; two (MIT-BIH's); three, which puts a packed
  // group across frames; signals of 2 and 1 samples a frame; each with a
  // number of frames that ends the packed formats inside a group.
  const std::vector<std::vector<int>> layouts = {{1}, {1, 1}, {1, 1, 1}, {2, 1}, {1, 3}};
  for (const Case& c : formats) {
    for (const std::vector<int>& spf : layouts) {
      // With one signal, 7 samples leave one over in pairs and in triples, and 20 leave two over
      // in triples; 1 is a file with no whole group.
      for (const std::size_t frames : {std::size_t{1}, std::size_t{7}, std::size_t{20}}) {
        for (const bool stated : {true, false}) {
          SCOPED_TRACE("format " + std::to_string(c.format) + ", " + std::to_string(spf.size()) +
                       " signals, spf[0] " + std::to_string(spf[0]) + ", " + std::to_string(frames) +
                       " frames" + (stated ? ", length stated" : ""));
          const Generated g = Generate(c.format, spf, frames, stated, c.lowest, c.highest);
          const WfdbRecordHeader header = Header(g.hea);
          for (std::size_t s = 0; s < spf.size(); ++s) {
            std::vector<std::int32_t> expected = g.samples[s];
            // Two last samples of 310 or 311 take the 4 bytes of a whole
            // group: without a stated length, the file holds a third, 0
            // (as WFDB's writer warns), which a one-signal file gives.
            if (!stated && (c.format == 310 || c.format == 311) && spf == std::vector<int>{1} &&
                frames % 3 == 2) {
              // Of the frame counts used only 20 gets here, giving 21 samples. In a file with more
              // samples a frame, one extra sample could not fill a frame.
              expected.push_back(0);
            }
            const WfdbSignalRead whole = ReadWfdbSignal(header, s, g.dat);
            ASSERT_TRUE(whole.error.message.empty()) << whole.error.message;
            ASSERT_EQ(whole.samples, expected) << "signal " << s;
            // None of these sizes is a multiple of the 3 bytes of a 212 pair or the 4 of a 310 or
            // 311 group, so blocks end inside groups.
            for (const std::size_t block : {1, 2, 5}) {
              ASSERT_EQ(DecodeInBlocks(header, s, g.dat, block), expected) << "blocks of " << block;
            }
          }
        }
      }
    }
  }
}

TEST(WfdbSignalReader, FormatEightStartsFromTheInitialValue) {
  // Two signals; differences +3, -5 / +1, +1 / -128, +127.
  const std::string dat("\x03\xFB\x01\x01\x80\x7F", 6);
  // Signal b has ADC zero 5 and initial value -7, which tells the two apart: its first sample is
  // -7 - 5 = -12. Signal a runs 1000 + 3, + 1, - 128.
  const WfdbRecordHeader header =
      Header("r 2 100\nr.dat 8 200 10 0 1000 0 0 a\nr.dat 8 200 10 5 -7 0 0 b\n");
  EXPECT_EQ(ReadWfdbSignal(header, 0, dat).samples, (std::vector<std::int32_t>{1003, 1004, 876}));
  EXPECT_EQ(ReadWfdbSignal(header, 1, dat).samples, (std::vector<std::int32_t>{-12, -11, 116}));
}

TEST(WfdbSignalReader, SkewAndByteOffset) {
  // A preamble of 4 bytes; signal b is skewed by 2 frames: its samples
  // start in frame 2, and the frames before are not given.
  const std::string dat = std::string("HEAD") + Encode(16, {10, 20, 11, 21, 12, 22, 13, 23});
  // Both lines repeat "+4" because signals of one file must state the same byte offset; the skew
  // may differ.
  const WfdbRecordHeader header = Header("r 2 100 4\nr.dat 16+4 200 16 0 0\nr.dat 16:2+4 200 16 0 0\n");
  EXPECT_EQ(ReadWfdbSignal(header, 0, dat).samples, (std::vector<std::int32_t>{10, 11, 12, 13}));
  EXPECT_EQ(ReadWfdbSignal(header, 1, dat).samples, (std::vector<std::int32_t>{22, 23}));
  // Blocks of 3 bytes end inside the 4-byte preamble and inside samples, so the skipping must
  // carry over from block to block.
  EXPECT_EQ(DecodeInBlocks(header, 1, dat, 3), (std::vector<std::int32_t>{22, 23}));
  // A skew of 3 samples of a signal of 2 samples a frame is 2 frames (WFDB rounds).
  const WfdbRecordHeader spf2 = Header("r 1 100\nr.dat 16x2:3 200\n");
  // Two frames are four samples, which leaves 5 and 6; rounding 1.5 down would leave 3, 4, 5, 6.
  EXPECT_EQ(ReadWfdbSignal(spf2, 0, Encode(16, {1, 2, 3, 4, 5, 6})).samples,
            (std::vector<std::int32_t>{5, 6}));
}

TEST(WfdbSignalReader, SignalsInSeveralFiles) {
  const WfdbRecordHeader header = Header(
      "r 4 250\n"
      "a.dat 212 200 12 0 0 0 0 I\n"
      "a.dat 212 200 12 0 0 0 0 II\n"
      "b.dat 16 1000(-5)/uV 16 0 0 0 0 V1\n"
      "~ 0 200 12 0 0 0 0 null\n");
  // Neighbouring lines with the same file name make one entry, and the null signal "~" makes none,
  // so four signals give two files.
  const std::vector<WfdbSignalFile> files = WfdbSignalFiles(header);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "a.dat");
  // The header line that first names the file, counted from 1 with the record line included.
  EXPECT_EQ(files[0].line, 2);
  EXPECT_EQ(files[0].signals, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(files[1].name, "b.dat");
  EXPECT_EQ(files[1].signals, (std::vector<std::size_t>{2}));
  EXPECT_EQ(ReadWfdbSignal(header, 1, Encode(212, {1, -2, 3, -4})).samples, (std::vector<std::int32_t>{-2, -4}));
  // The signal is given by its index in the header, but the bytes are those of its own file, where
  // signal 2 is the only one.
  EXPECT_EQ(ReadWfdbSignal(header, 2, Encode(16, {-300, 7})).samples, (std::vector<std::int32_t>{-300, 7}));
  // Physical() takes off the baseline and divides by the gain: (-5 + 5) / 1000 = 0 and (995 + 5) /
  // 1000 = 1.
  EXPECT_EQ(header.signals[2].Physical(-5), 0.0);
  EXPECT_EQ(header.signals[2].Physical(995), 1.0);
  const WfdbSignalRead null = ReadWfdbSignal(header, 3, "");
  EXPECT_NE(null.error.message.find("null signal"), std::string::npos) << null.error.message;

  const FormatError missing = WfdbSignalFileMissing(header, 2, "No such file or directory");
  EXPECT_EQ(missing.line, 4);
  EXPECT_EQ(missing.message,
            "signal file \"b.dat\" of signal 3 (\"V1\") cannot be opened: No such file or directory");
}

TEST(WfdbHeader, ReadsAHeaderAsPhysioNetWritesIt) {
  // MIT-BIH 100's header: a comment before the record line, CR LF and LF
  // line ends, a blank line (a lone CR) between the signal lines.
  const WfdbRecordHeader h = Header(
      "# unnecessary comment\n100 2 360 650000\r\n100.dat 212 200 11 1024 995 -22131 0 MLII\n\r\n"
      "100.dat 212 200 11 1024 1011 20052 0 V5\r\n# 69 M 1085 1629 x1\r\n# Aldomet, Inderal\r\n");
  EXPECT_EQ(h.name, "100");
  EXPECT_EQ(h.frequency, 360.0);
  EXPECT_EQ(h.length, 650000);
  EXPECT_FALSE(h.baseTime);
  ASSERT_EQ(h.signals.size(), 2u);
  const WfdbSignal& v5 = h.signals[1];
  EXPECT_EQ(v5.line, 5);
  EXPECT_EQ(v5.fileName, "100.dat");
  EXPECT_EQ(v5.format, 212);
  EXPECT_EQ(v5.gain, 200.0);
  EXPECT_TRUE(v5.calibrated);
  EXPECT_EQ(v5.baseline, 1024);  // the ADC zero, as no baseline is stated
  EXPECT_EQ(v5.units, "mV");
  EXPECT_EQ(v5.adcResolution, 11);
  EXPECT_EQ(v5.adcZero, 1024);
  EXPECT_EQ(v5.initialValue, 1011);
  EXPECT_EQ(v5.checksum, 20052);
  EXPECT_EQ(v5.description, "V5");
  EXPECT_EQ(h.signals[0].group, h.signals[1].group);
  EXPECT_EQ(h.SignalNames(), (std::vector<std::string>{"MLII", "V5"}));
  // Only comments after the record line become info strings, without their "# "; the one before it
  // is left out.
  EXPECT_EQ(h.infoStrings, (std::vector<std::string>{"69 M 1085 1629 x1", "Aldomet, Inderal"}));
}

TEST(WfdbHeader, FieldsLeftOutTakeWfdbsDefaults) {
  const WfdbRecordHeader h = Header(
      "rec 3 128/64(12.5) 1000 13:05:07.25 25/4/1989\n"
      "rec.dat 16x4:8+512\n"
      "rec.dat 16x4:8+512 0/uV\n"
      "x.dat 80 12.08(-1307)/mmHg 0 3 -2 -8177 0  Resp. Imp. \n");
  EXPECT_EQ(h.frequency, 128.0);
  EXPECT_EQ(h.counterFrequency, 64.0);
  EXPECT_EQ(h.baseCounter, 12.5);
  EXPECT_EQ(h.length, 1000);
  ASSERT_TRUE(h.baseTime && h.baseDate);
  EXPECT_EQ(h.baseTime->hour, 13);
  EXPECT_EQ(h.baseTime->minute, 5);
  EXPECT_EQ(h.baseTime->second, 7);
  // The fraction .25 is kept as nanoseconds.
  EXPECT_EQ(h.baseTime->nanosecond, 250'000'000);
  EXPECT_EQ(h.baseDate->year, 1989);
  EXPECT_EQ(h.baseDate->month, 4);
  EXPECT_EQ(h.baseDate->day, 25);

  const WfdbSignal& bare = h.signals[0];
  EXPECT_EQ(bare.samplesPerFrame, 4);
  EXPECT_EQ(bare.skew, 8);
  EXPECT_EQ(bare.byteOffset, 512);
  // An absent gain and a gain of 0 both become 200, so only the calibrated flag tells them from a
  // stated 200.
  EXPECT_EQ(bare.gain, 200.0);
  EXPECT_FALSE(bare.calibrated);
  EXPECT_EQ(bare.units, "mV");
  EXPECT_EQ(bare.adcResolution, 12);
  EXPECT_EQ(bare.baseline, 0);
  EXPECT_EQ(bare.initialValue, 0);
  // An absent checksum is empty rather than 0, as 0 is a sum that samples can really have.
  EXPECT_FALSE(bare.checksum);
  // A missing description is made up from the record's name and the signal's index, counted from
  // 0.
  EXPECT_EQ(bare.description, "record rec, signal 0");

  EXPECT_EQ(h.signals[1].gain, 200.0);  // 0 is uncalibrated too
  EXPECT_FALSE(h.signals[1].calibrated);
  EXPECT_EQ(h.signals[1].units, "uV");

  const WfdbSignal& full = h.signals[2];
  EXPECT_EQ(full.gain, 12.08);
  EXPECT_EQ(full.baseline, -1307);
  EXPECT_EQ(full.units, "mmHg");
  EXPECT_EQ(full.adcResolution, 8);  // 0: the format's own
  EXPECT_EQ(full.adcZero, 3);
  EXPECT_EQ(full.initialValue, -2);
  EXPECT_EQ(full.checksum, -8177);
  // Everything after the block size is the description: spaces around it are trimmed, those inside
  // are kept.
  EXPECT_EQ(full.description, "Resp. Imp.");
  EXPECT_NE(full.group, bare.group);

  const WfdbRecordHeader minimal = Header("r 1\nr.dat 212\n");
  EXPECT_EQ(minimal.frequency, 250.0);
  EXPECT_FALSE(minimal.frequencyStated);
  // Without a counter frequency the sampling frequency is taken, here itself the default.
  EXPECT_EQ(minimal.counterFrequency, 250.0);
  // 0 stands for a length that is not stated.
  EXPECT_EQ(minimal.length, 0);
}

TEST(WfdbHeader, RefusesAtTheLineAndColumn) {
  struct Case {
    const char* hea;
    std::int64_t line, column;
    const char* message;
  };
  const Case cases[] = {
      {"# only comments\n\n", 0, 0, "no record line"},
      {"r/2 2 360\n", 1, 1, "multi-segment record"},
      {"r x\n", 1, 3, "not a number of signals"},
      {"r 1 fast\n", 1, 5, "not a sampling frequency"},
      {"r 1 -360\n", 1, 5, "not a sampling frequency"},
      {"r 1 360 many\n", 1, 9, "not a number of samples per signal"},
      {"r 1 360 10 25:00:00\n", 1, 12, "not a base time"},
      {"r 1 360 10 10:00:00 32/1/2000\n", 1, 21, "not a base date"},
      {"r 1 360 10 10:00:00 1/1/2000 x\n", 1, 30, "more fields than a record line holds"},
      {"r 2 360\nr.dat 212\n# no more\n", 3, 0, "states 2 signals, the header describes 1"},
      {"r 1\nr.dat\n", 2, 0, "no format"},
      {"r 1\nr.dat 999\n", 2, 7, "unknown signal format 999"},
      {"r 1\nr.dat 516\n", 2, 7, "FLAC"},
      {"r 1\nr.dat 16x0\n", 2, 9, "\"x\" field"},
      {"r 1\nr.dat 16:-1\n", 2, 9, "\":\" field"},
      {"r 1\nr.dat 16+1+2\n", 2, 11, "\"+\" field"},
      {"r 1\nr.dat 16 big\n", 2, 10, "not an ADC gain"},
      {"r 1\nr.dat 16 200(x)/mV\n", 2, 13, "not a baseline"},
      {"r 1\nr.dat 16 200(0)mV\n", 2, 16, "not units"},
      {"r 1\nr.dat 16 200 40\n", 2, 14, "not a valid ADC resolution"},
      {"r 1\nr.dat 16 200 12 0 0 sum\n", 2, 21, "not a valid checksum"},
      {"r 2\nr.dat 16\nr.dat 212\n", 3, 0, "states another format"},
      {"r 2\nr.dat 16+2\nr.dat 16\n", 3, 0, "states another byte offset"},
      {"r 3\na.dat 16\nb.dat 16\na.dat 16\n", 4, 1, "not on consecutive lines (line 2 names it too)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hea);
    const WfdbHeaderRead r = ReadWfdbHeader(c.hea);
    ASSERT_FALSE(r.header);
    EXPECT_EQ(r.error.line, c.line);
    EXPECT_EQ(r.error.column, c.column);
    EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
  }
}

TEST(WfdbSignalReader, RefusesAFileThatIsNotWhatItsHeaderSays) {
  const std::string mitbih2 = "r 2 360 4\nr.dat 212 200 11 1024 0 0 0 a\nr.dat 212 200 11 1024 0 0 0 b\n";
  const std::string pairs = Encode(212, {1, 2, 3, 4, 5, 6, 7, 8});  // 12 bytes, 4 frames
  struct Case {
    const char* what;
    std::string hea, dat;
    std::int64_t byte;
    const char* message;
  };
  // A frame of the 212 pair is 3 bytes, so 10 bytes end in frame 4, while 11 bytes without a
  // stated length are refused at 9, the end of the last whole frame. A checksum belongs to no
  // byte, hence -1. For format 8, 2147483600 + 127 already passes 2147483647 at byte 0.
  const Case cases[] = {
      {"shorter than the stated length", mitbih2, pairs.substr(0, 10), 10,
       "ends at byte 10, in frame 4 of the 4 samples per signal"},
      {"longer than the stated length", mitbih2, pairs + "xyz", 12, "3 bytes more than the 4 samples"},
      {"no length and a frame cut short", "r 2\nr.dat 212\nr.dat 212\n", pairs.substr(0, 11), 9,
       "end inside a frame of 2 samples"},
      {"no length and a lone byte of 16", "r 1\nr.dat 16\n", "abc", 2, "end inside a frame"},
      {"shorter than the byte offset", "r 1\nr.dat 16+8\n", "abc", 3, "fewer than the byte offset 8"},
      {"checksum", "r 1 100 2\nr.dat 16 200 12 0 0 4\n", Encode(16, {1, 2}), -1,
       "the samples sum to 3 (16 bits), the header's checksum is 4"},
      {"format 8 beyond 32 bits", "r 1 100\nr.dat 8 200 8 0 2147483600\n", "\x7F\x7F\x7F", 0,
       "beyond 32 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WfdbSignalRead r = ReadWfdbSignal(Header(c.hea), 0, c.dat);
    // A refusal gives no samples, even where whole frames came before the fault.
    EXPECT_TRUE(r.samples.empty());
    EXPECT_EQ(r.error.byte, c.byte);
    EXPECT_EQ(r.error.line, 2);
    EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
    // rfind() from position 0 can only match at the start, so this checks that the message opens
    // with the file's name.
    EXPECT_EQ(r.error.message.rfind("\"r.dat\": ", 0), 0u) << r.error.message;
  }
  // Fed more or fewer bytes than the size it was opened for.
  const WfdbRecordHeader header = Header(mitbih2);
  std::vector<std::int32_t> samples;
  WfdbSignalDecoder more(header, 0, pairs.size());
  // Too many bytes are refused as they arrive; too few show only at Finish(), at the byte where
  // the feed stopped.
  EXPECT_FALSE(more.Feed(pairs + "x", samples));
  WfdbSignalDecoder fewer(header, 0, pairs.size());
  EXPECT_TRUE(fewer.Feed(pairs.substr(0, 6), samples));
  EXPECT_FALSE(fewer.Finish(samples));
  EXPECT_EQ(fewer.error().byte, 6);
}

TEST(WfdbSignalReader, PublicMitBihRecordDecodesToItsHeadersChecksums) {
  VESK_NEEDS_PUBLIC_DATA();
  const std::string dir = test_support::PublicData("ecg/").string();
  const WfdbRecordHeader header = Header(test_support::ReadBytes(dir + "100.hea"));
  const std::string dat = test_support::ReadBytes(dir + "100.dat");
  ASSERT_EQ(header.signals.size(), 2u);
  for (std::size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(header.signals[s].description);
    // The reader refuses samples that do not sum to the header's checksum;
    // the first sample is the header's initial value (995 and 1011).
    const WfdbSignalRead r = ReadWfdbSignal(header, s, dat);
    ASSERT_TRUE(r.error.message.empty()) << r.error.message;
    ASSERT_EQ(r.samples.size(), 650000u);
    EXPECT_EQ(r.samples.front(), header.signals[s].initialValue);
    // 65537 is two more than a multiple of 3, so block ends fall inside the 3-byte pairs at
    // changing places.
    EXPECT_EQ(DecodeInBlocks(header, s, dat, 65536 + 1), r.samples);
  }
}

TEST(WfdbSignalReader, PublicLudbRecordsHoldTwelveLeadsInOneFile) {
  VESK_NEEDS_PUBLIC_DATA();
  for (int record = 1; record <= 20; ++record) {
    SCOPED_TRACE(record);
    // The header and the data file share this path and differ only in the extension.
    const std::string base = test_support::PublicData("ecg/ludb/" + std::to_string(record)).string();
    const WfdbRecordHeader header = Header(test_support::ReadBytes(base + ".hea"));
    const std::string dat = test_support::ReadBytes(base + ".dat");
    ASSERT_EQ(header.signals.size(), 12u);
    EXPECT_EQ(header.frequency, 500.0);
    EXPECT_EQ(header.SignalNames()[1], "ii");
    // All twelve leads come from one file, so each read below picks one channel out of twelve
    // interleaved ones.
    EXPECT_EQ(WfdbSignalFiles(header).size(), 1u);
    for (std::size_t s = 0; s < 12; ++s) {
      const WfdbSignalRead r = ReadWfdbSignal(header, s, dat);  // checksums checked
      ASSERT_TRUE(r.error.message.empty()) << s << ": " << r.error.message;
      // Ten seconds at 500 Hz.
      ASSERT_EQ(r.samples.size(), 5000u);
      EXPECT_EQ(r.samples.front(), header.signals[s].initialValue);
      EXPECT_EQ(header.signals[s].units, "mV");
    }
  }
}

}  // namespace
}  // namespace vesk
