// The beat classes and --correct on real recordings: artefacts of every
// kind planted into the clean public recordings (one at a time, and
// many, as the paper of Lipponen and Tarvainen validates its method), the
// annotated ectopic beats of MIT-BIH record 100, the correction bringing
// RMSSD and HF power back, and the results without --correct unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/beat_classes.h"
#include "engine/beat_correction.h"
#include "engine/resample.h"
#include "pipeline/diagnostics.h"
#include "pipeline/flag.h"
#include "pipeline/load.h"
#include "pipeline/option_text.h"
#include "pipeline/pipeline.h"
#include "pipeline/request.h"
#include "formats/fit_reader.h"
#include "tests/support/csv_rows.h"
#include "tests/support/fit_writer.h"
#include "tests/support/public_data.h"
#include "tests/support/scratch_files.h"
#if VESK_HAVE_SPECTRUM
#include "spectrum/welch.h"
#endif

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::ScratchDir;

// ---- The fixture: recordings, classes, planted artefacts -----------------

Recording Load(const std::string& path) {
  Request request;
  request.inputs = {path};
  std::istringstream none;
  CollectedDiagnostics said;
  std::optional<LoadedInput> in = LoadInput(path, request, none, said);
  if (!in) throw std::runtime_error("cannot load " + path + ": " + said.Text());
  // real_rri.txt ends with a 0, which is no interval.
  while (!in->recording.intervals.empty() && in->recording.intervals.back() <= 0.0) {
    in->recording.intervals.pop_back();
  }
  return in->recording;
}

std::vector<double> Intervals(const std::string& name) {
  return Load(test_support::PublicData(name).string()).intervals;
}

enum Kind { kMissed, kExtra, kEctopic, kLong, kShort, kKinds };
constexpr const char* kKindNames[] = {"missed", "extra", "ectopic", "long", "short"};

bool Has(const BeatFlag& f, Kind k) {
  switch (k) {
    case kMissed: return f.missed;
    case kExtra: return f.extra;
    case kEctopic: return f.ectopic;
    case kLong: return f.longInterval;
    case kShort: return f.shortInterval;
    default: return false;
  }
}

std::vector<BeatFlag> Classes(const std::vector<double>& rr) {
  Recording rec;
  rec.intervals = rr;
  return FlagAndClassify(rec, 1000, FlagRules{}).flags;
}

struct Artefact {
  Kind kind;
  std::size_t first, last;  // the planted intervals, first..last
  std::size_t expected;     // where its class belongs
};

struct Planted {
  std::vector<double> rr;
  std::vector<Artefact> artefacts;
  // For each planted interval, the clean interval it is (npos inside an
  // artefact).
  std::vector<std::size_t> clean;
};

// Plants the artefact of `kind` at clean interval p (with random sizes as
// the paper draws them), copying the rest.
void PlantOne(Planted& out, const std::vector<double>& rr, std::size_t& p, Kind kind,
              std::mt19937_64& rng) {
  const std::size_t q = out.rr.size();
  const auto u = [&rng](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  const auto put = [&out](double v) {
    out.rr.push_back(v);
    out.clean.push_back(std::string::npos);
  };
  switch (kind) {
    case kMissed:  // a beat not detected: two intervals as one
      put(rr[p] + rr[p + 1]);
      out.artefacts.push_back({kind, q, q, q});
      p += 2;
      return;
    case kExtra: {  // a detection inside an interval
      const double a = u(0.25, 0.75);
      put(rr[p] * a);
      put(rr[p] * (1.0 - a));
      out.artefacts.push_back({kind, q, q + 1, q});
      p += 1;
      return;
    }
    case kEctopic: {  // a premature beat: early by 20 to 35 % of its interval
      const double shift = u(0.2, 0.35) * rr[p];
      put(rr[p] - shift);
      put(rr[p + 1] + shift);
      // The paper's first subspace marks the pause, the second interval.
      out.artefacts.push_back({kind, q, q + 1, q + 1});
      p += 2;
      return;
    }
    case kLong:
      put(rr[p] * u(1.3, 1.5));
      out.artefacts.push_back({kind, q, q, q});
      p += 1;
      return;
    case kShort:
      put(rr[p] * u(0.55, 0.7));
      out.artefacts.push_back({kind, q, q, q});
      p += 1;
      return;
    default: return;
  }
}

// Artefacts of the kinds in turn, one about every `every` beats where the
// clean recording has no class within 3 beats.
Planted Plant(const std::vector<double>& rr, const std::vector<BeatFlag>& cleanClasses,
              std::size_t every, std::uint64_t seed, std::vector<Kind> kinds = {}) {
  if (kinds.empty()) kinds = {kMissed, kExtra, kEctopic, kLong, kShort};
  std::mt19937_64 rng(seed);
  Planted out;
  std::size_t k = 0, next = every;
  for (std::size_t p = 0; p < rr.size();) {
    bool quiet = p >= next && p + every < rr.size();
    for (std::size_t i = p >= 3 ? p - 3 : 0; quiet && i <= p + 4 && i < rr.size(); ++i) {
      quiet = !cleanClasses[i].AnyClass();
    }
    if (quiet) {
      PlantOne(out, rr, p, kinds[k++ % kinds.size()], rng);
      next = p + every;
      continue;
    }
    out.rr.push_back(rr[p]);
    out.clean.push_back(p);
    ++p;
  }
  return out;
}

// Per kind: artefacts planted, found (their class where it belongs), and
// classes of the kind given where no artefact was planted (outside every
// artefact and the interval on either side of it) and the clean recording
// had none.
struct Tally {
  int planted[kKinds] = {};
  int found[kKinds] = {};
  int falseClasses[kKinds] = {};
  int intervals = 0;
};

void Count(const Planted& p, const std::vector<BeatFlag>& clean, Tally& t) {
  const std::vector<BeatFlag> got = Classes(p.rr);
  std::vector<bool> near(p.rr.size(), false);
  for (const Artefact& a : p.artefacts) {
    ++t.planted[a.kind];
    t.found[a.kind] += Has(got[a.expected], a.kind) ? 1 : 0;
    for (std::size_t i = a.first >= 1 ? a.first - 1 : 0; i <= a.last + 1 && i < near.size(); ++i) {
      near[i] = true;
    }
  }
  for (std::size_t i = 0; i < p.rr.size(); ++i) {
    if (near[i]) continue;
    for (int k = 0; k < kKinds; ++k) {
      const bool before = p.clean[i] != std::string::npos && Has(clean[p.clean[i]], Kind(k));
      t.falseClasses[k] += Has(got[i], Kind(k)) && !before ? 1 : 0;
    }
  }
  t.intervals += static_cast<int>(p.rr.size());
}

// ---- One artefact of each kind -------------------------------------------

TEST(PlantedArtefacts, EachIsNamedWhereItIs) {
  VESK_NEEDS_PUBLIC_DATA();
  const std::vector<double> rr = Intervals("rest_rri.txt");
  const std::vector<BeatFlag> clean = Classes(rr);
  for (int k = 0; k < kKinds; ++k) {
    SCOPED_TRACE(kKindNames[k]);
    const Planted p = Plant(rr, clean, 450, 7, {Kind(k)});
    ASSERT_EQ(p.artefacts.size(), 1u);
    const std::vector<BeatFlag> got = Classes(p.rr);
    const Artefact& a = p.artefacts[0];
    EXPECT_TRUE(Has(got[a.expected], a.kind)) << "interval " << a.expected;
    // Nothing new anywhere else but beside the artefact.
    for (std::size_t i = 0; i < p.rr.size(); ++i) {
      if (i + 1 >= a.first && i <= a.last + 1) continue;
      const bool before = p.clean[i] != std::string::npos && clean[p.clean[i]].AnyClass();
      EXPECT_EQ(got[i].AnyClass(), before) << "interval " << i;
    }
  }
}

// ---- Many artefacts, as the paper validates ------------------------------

// Every public recording with an artefact every 40 beats,
// the kinds in turn, under three seeds: about 1300 artefacts in all.
TEST(PlantedArtefacts, AreFoundWithFewFalseClasses) {
  VESK_NEEDS_PUBLIC_DATA();
  Tally t;
  for (const char* name : {"rest_rri.txt", "08012805.txt", "real_rri.txt", "14121501.hrm"}) {
    const std::vector<double> rr = Intervals(name);
    const std::vector<BeatFlag> clean = Classes(rr);
    for (std::uint64_t seed = 1; seed <= 3; ++seed) Count(Plant(rr, clean, 40, seed), clean, t);
  }
  std::printf("%-8s %8s %8s %7s %13s\n", "class", "planted", "found", "recall", "false classes");
  for (int k = 0; k < kKinds; ++k) {
    std::printf("%-8s %8d %8d %6.1f%% %13d\n", kKindNames[k], t.planted[k], t.found[k],
                100.0 * t.found[k] / std::max(1, t.planted[k]), t.falseClasses[k]);
  }
  std::printf("over %d intervals\n", t.intervals);
  // Measured over 69183 intervals: recall 99.1 % (missed), 99.7 % (extra,
  // ectopic, short), 95.7 % (long); false classes 0, 3, 6, 24, 6. The paper
  // reports 100 % for missed and extra beats.
  const double minRecall[kKinds] = {0.98, 0.98, 0.98, 0.93, 0.98};
  const int maxFalse[kKinds] = {5, 10, 15, 40, 15};
  for (int k = 0; k < kKinds; ++k) {
    SCOPED_TRACE(kKindNames[k]);
    EXPECT_GT(t.planted[k], 300);
    EXPECT_GE(t.found[k], minRecall[k] * t.planted[k]);
    EXPECT_LE(t.falseClasses[k], maxFalse[k]);
  }
}

// ---- MIT-BIH record 100 ----------------------------------------------------

// The record's reference annotations label 33 atrial and 1 ventricular
// premature beat. A premature beat ends the short interval of its pair; the
// classes find it when that interval or the pause after it has one.
TEST(Record100, ItsAnnotatedEctopicBeatsAreFound) {
  VESK_NEEDS_PUBLIC_DATA();
  const Recording rec = Load(test_support::PublicData("formats/100.atr").string());
  ASSERT_EQ(rec.beatCodes.size(), rec.intervals.size());
  const std::vector<BeatFlag> got = Classes(rec.intervals);
  const auto ectopicBeat = [&](std::size_t i) {
    return rec.BeatLabel(i) == "A" || rec.BeatLabel(i) == "V";
  };
  int annotated = 0, found = 0, falsePositives = 0;
  std::vector<bool> near(rec.intervals.size(), false);
  for (std::size_t i = 0; i < rec.intervals.size(); ++i) {
    if (!ectopicBeat(i)) continue;
    ++annotated;
    const bool f = got[i].AnyClass() || (i + 1 < got.size() && got[i + 1].AnyClass());
    found += f ? 1 : 0;
    for (std::size_t k = i >= 1 ? i - 1 : 0; k <= i + 2 && k < near.size(); ++k) near[k] = true;
  }
  for (std::size_t i = 0; i < got.size(); ++i) falsePositives += got[i].AnyClass() && !near[i];
  std::printf("record 100: %d annotated ectopic beats, %d found, %d classes elsewhere of %zu\n",
              annotated, found, falsePositives, got.size());
  // Measured: all 34 found, 6 classes elsewhere.
  EXPECT_EQ(annotated, 34);
  EXPECT_GE(found, 33);
  EXPECT_LE(falsePositives, 10);
}

// ---- The correction --------------------------------------------------------

double Rmssd(const std::vector<double>& rr) {
  // The root mean square of successive differences, by its definition.
  double sum = 0.0;
  for (std::size_t i = 1; i < rr.size(); ++i) sum += (rr[i] - rr[i - 1]) * (rr[i] - rr[i - 1]);
  return std::sqrt(sum / static_cast<double>(rr.size() - 1));
}

#if VESK_HAVE_SPECTRUM
double HfPower(const std::vector<double>& rr) {
  ResampledSeries series;
  if (series.Fit(rr, 1000, 4, 100'000'000).verdict != SeriesVerdict::Ok) return -1.0;
  std::vector<double> samples(series.size());
  series.Evaluate(0, samples);
  Spectrum s;
  if (WelchDensity(samples, 4.0, SpectrumSettings{}, s) != SpectrumOutcome::Computed) return -1.0;
  return ComputeBands(s).hf.value();
}
#endif

std::vector<double> CorrectedAuto(const std::vector<double>& rr) {
  CorrectionSettings s;
  s.method = CorrectionMethod::Auto;
  const Correction c = CorrectIntervals(rr, Classes(rr), 1000, s);
  EXPECT_EQ(c.verdict, CorrectionVerdict::Ok);
  return c.intervals;
}

// The recordings have artefacts of their own (the Polar file a few
// intervals of over three seconds), so the figures to come back to are
// those of the recording with its own corrected.
TEST(Correction, BringsRmssdAndHfPowerBackNearTheCleanRecording) {
  VESK_NEEDS_PUBLIC_DATA();
  for (const char* name : {"rest_rri.txt", "14121501.hrm"}) {
    SCOPED_TRACE(name);
    const std::vector<double> rr = Intervals(name);
    const Planted p = Plant(rr, Classes(rr), 60, 3);
    const std::vector<double> clean = CorrectedAuto(rr);
    const std::vector<double> corrected = CorrectedAuto(p.rr);
    const double want = Rmssd(clean), planted = Rmssd(p.rr), after = Rmssd(corrected);
    std::printf("%s: RMSSD %.2f ms (as read %.2f), with %zu artefacts %.2f, corrected %.2f\n", name,
                want, Rmssd(rr), p.artefacts.size(), planted, after);
    EXPECT_GT(std::fabs(planted - want), 0.5 * want);
    EXPECT_LT(std::fabs(after - want), 0.03 * want);
#if VESK_HAVE_SPECTRUM
    const double hfWant = HfPower(clean), hfPlanted = HfPower(p.rr), hfAfter = HfPower(corrected);
    std::printf("%s: HF %.1f ms^2 (as read %.1f), with artefacts %.1f, corrected %.1f\n", name,
                hfWant, HfPower(rr), hfPlanted, hfAfter);
    EXPECT_GT(std::fabs(hfPlanted - hfWant), 0.5 * hfWant);
    EXPECT_LT(std::fabs(hfAfter - hfWant), 0.05 * hfWant);
#endif
  }
}

// ---- The option ------------------------------------------------------------

// ---- Through the pipeline --------------------------------------------------

struct Outcome {
  bool ok = false;
  JobResult result;
  std::string said, output, report;
};

Outcome RunPipeline(const ScratchDir& dir, const std::string& input, Request request) {
  request.inputs = {input};
  request.output = (dir / "out.txt").string();
  request.durability = Durability::Cached;
  std::istringstream in;
  std::ostringstream out;
  Pipeline pipeline(request, Streams{in, out});
  CollectedDiagnostics said;
  Outcome r;
  r.result = pipeline.Run(PlanJobs(request)[0], said);
  r.ok = r.result.ok;
  r.said = said.Text();
  r.output = ReadBytes(dir / "out.txt");
  if (!request.reportPath.empty()) r.report = ReadBytes(request.reportPath);
  return r;
}

void WriteSeries(const fs::path& path, const std::vector<double>& rr) {
  std::string text;
  char buf[32];
  for (const double v : rr) {
    std::snprintf(buf, sizeof buf, "%.17g\n", v);
    text += buf;
  }
  test_support::WriteBytes(path, text);
}

TEST(Pipeline, WithoutCorrectTheClassesOnlyMark) {
  VESK_NEEDS_PUBLIC_DATA();
  const ScratchDir dir;
  const std::vector<double> rr = Intervals("rest_rri.txt");
  const std::vector<double> planted = Plant(rr, Classes(rr), 60, 5).rr;
  WriteSeries(dir / "planted.txt", planted);
  const std::string input = (dir / "planted.txt").string();
  Request request;
  request.unit = UnitChoice::Milliseconds;
  const Outcome classes = RunPipeline(dir, input, request);
  request.rules.classes = false;
  const Outcome without = RunPipeline(dir, input, request);
  request.rules.classes = true;
  request.correction = *ParseCorrection("none");
  const Outcome none = RunPipeline(dir, input, request);
  ASSERT_TRUE(classes.ok && without.ok && none.ok) << classes.said;
  EXPECT_NE(classes.said.find("ectopic"), std::string::npos) << classes.said;
  EXPECT_EQ(classes.output, without.output);
  EXPECT_EQ(none.output, without.output);
  EXPECT_EQ(classes.result.corrected, 0u);
}

TEST(Pipeline, CorrectsAndReportsWhatItDidToEachInputInterval) {
  VESK_NEEDS_PUBLIC_DATA();
  const ScratchDir dir;
  const std::vector<double> rr = Intervals("rest_rri.txt");
  const Planted p = Plant(rr, Classes(rr), 60, 9);
  WriteSeries(dir / "planted.txt", p.rr);
  Request request;
  request.unit = UnitChoice::Milliseconds;
  request.correction = *ParseCorrection("auto");
  request.reportPath = (dir / "report.csv").string();
  const Outcome r = RunPipeline(dir, (dir / "planted.txt").string(), request);
  ASSERT_TRUE(r.ok) << r.said;

  // Each input interval with its action; a merged one without a value.
  std::istringstream report(r.report);
  std::string line;
  std::getline(report, line);
  EXPECT_EQ(line, "index,source,beat_time,interval,flag,reason,action,corrected\r");
  std::map<std::string, int> actions;
  std::size_t rows = 0;
  while (std::getline(report, line)) {
    ++rows;
    ASSERT_TRUE(line.ends_with('\r')) << "each line ends with CR LF";
    line.pop_back();
    const std::size_t a = line.rfind(',', line.size() - 1);
    const std::size_t b = line.rfind(',', a - 1);
    const std::string action = line.substr(b + 1, a - b - 1);
    ++actions[action];
    EXPECT_EQ(action == "merged", a + 1 == line.size()) << line;
  }
  EXPECT_EQ(rows, p.rr.size());
  const int changed = actions["merged"] + actions["split"] + actions["interpolated"];
  EXPECT_GT(actions["merged"], 0);
  EXPECT_GT(actions["split"], 0);
  EXPECT_GT(actions["interpolated"], 0);
  EXPECT_EQ(r.result.corrected, static_cast<std::size_t>(changed));
  EXPECT_NE(r.said.find("--correct auto changed " + std::to_string(changed) + " of " +
                        std::to_string(p.rr.size()) + " intervals"),
            std::string::npos)
      << r.said;

  // The result is the resampling of the corrected intervals.
  const std::vector<double> corrected = CorrectedAuto(p.rr);
  WriteSeries(dir / "corrected.txt", corrected);
  Request plain;
  plain.unit = UnitChoice::Milliseconds;
  plain.rules.classes = false;
  const Outcome direct = RunPipeline(dir, (dir / "corrected.txt").string(), plain);
  EXPECT_EQ(r.output, direct.output);
}

TEST(Pipeline, RefusesACorrectionThatWouldChangeTooMuch) {
  VESK_NEEDS_PUBLIC_DATA();
  // At rest more than a fifth of the intervals lie 20 ms from their median.
  const ScratchDir dir;
  Request request;
  request.unit = UnitChoice::Milliseconds;
  request.correction = *ParseCorrection("threshold:20");
  request.reportPath = (dir / "report.csv").string();
  const Outcome r =
      RunPipeline(dir, test_support::PublicData("rest_rri.txt").string(), request);
  // The report is written, without actions: none was taken.
  EXPECT_EQ(r.report.substr(0, r.report.find('\n')),
            "index,source,beat_time,interval,flag,reason,action,corrected\r");
  EXPECT_NE(r.report.find("\r\n1,1,1114,1114,0,,,\r\n"), std::string::npos)
      << r.report.substr(0, 200);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.said.find("not corrected: --correct threshold (20 ms from the median of 11) would "
                        "change"),
            std::string::npos)
      << r.said;
  EXPECT_NE(r.said.find("more than 20 % of them"), std::string::npos) << r.said;
  EXPECT_EQ(r.output, "");
}


// ---- What the correction must never do ------------------------------------

// A chest strap's FIT file with the artefacts of a poor contact, one in
// about every seven beats: missed beats, extra detections anywhere in an
// interval, dropouts of several beats (out of --range), and beats off by a
// quarter. The rules flag about a third of the intervals, the classes far
// fewer.
std::vector<double> PoorContact(const std::vector<double>& rr, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const auto u = [&rng](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  std::vector<double> out;
  for (std::size_t i = 0; i < rr.size();) {
    if (i % 7 != 3 || i + 8 >= rr.size()) {
      out.push_back(rr[i++]);
      continue;
    }
    switch (static_cast<int>(u(0.0, 4.0))) {
      case 0: out.push_back(rr[i] + rr[i + 1]); i += 2; break;
      case 1: {
        const double a = u(0.2, 0.8);
        out.push_back(std::round(rr[i] * a));
        out.push_back(rr[i] - std::round(rr[i] * a));
        i += 1;
        break;
      }
      case 2: {
        double sum = 0.0;
        const std::size_t beats = 5 + static_cast<std::size_t>(u(0.0, 4.0));
        for (std::size_t k = 0; k < beats; ++k) sum += rr[i + k];
        out.push_back(sum);
        i += beats;
        break;
      }
      default: out.push_back(std::round(rr[i] * (u(0.0, 1.0) < 0.5 ? 0.75 : 1.25))); i += 1;
    }
  }
  return out;
}

std::string FitOf(const std::vector<double>& rr) {
  test_support::FitWriter w;
  w.Define(0, kFitHrvMessage, false, {{0, 10, test_support::FitWriter::kUint16}});
  for (std::size_t i = 0; i < rr.size(); i += 5) {
    std::vector<std::uint16_t> five(5, 0xFFFF);
    for (std::size_t k = 0; k < 5 && i + k < rr.size(); ++k) {
      five[k] = static_cast<std::uint16_t>(rr[i + k]);
    }
    w.Data(0, test_support::FitWriter::U16s(five, false));
  }
  return w.Bytes();
}

// Every interpolated interval lies between the nearest intervals on either
// side that no rule flags and no correction touched (the spline it
// replaced put 51 of 631 outside them, 945 ms between neighbours of 391
// to 404), every interval out of range is corrected, the density of the
// artefacts is said, and the result is written.
TEST(Correction, InventsNothingOnAPoorRecording) {
  VESK_NEEDS_PUBLIC_DATA();
  const ScratchDir dir;
  const std::vector<double> all = Intervals("14121501.hrm");
  const std::vector<double> rr = PoorContact({all.begin() + 2000, all.begin() + 6000}, 11);
  test_support::WriteBytes(dir / "strap.fit", FitOf(rr));
  Request request;
  request.correction = *ParseCorrection("auto");
  request.reportPath = (dir / "report.csv").string();
  const Outcome r = RunPipeline(dir, (dir / "strap.fit").string(), request);
  ASSERT_TRUE(r.ok) << r.said;
  EXPECT_NE(r.said.find("the range and 20 % rules flag "), std::string::npos) << r.said;
  // Measured: 1149 of 3281 flagged (265 out of range), 528 corrected.
  EXPECT_GT(r.result.corrected, 400u);

  std::vector<std::vector<std::string>> rows = test_support::CsvRows(r.report);
  ASSERT_EQ(rows.size(), rr.size() + 1);
  rows.erase(rows.begin());
  enum { kInterval = 3, kFlag = 4, kReason = 5, kAction = 6, kCorrected = 7 };
  const auto support = [&](std::size_t i) {
    return rows[i][kFlag] == "0" && rows[i][kAction] == "kept";
  };
  std::size_t interpolated = 0, outOfRange = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i][kReason].find("range") != std::string::npos) {
      ++outOfRange;
      EXPECT_NE(rows[i][kAction], "kept") << "interval " << i << " out of range, kept";
    }
    if (rows[i][kAction] != "interpolated") continue;
    ++interpolated;
    std::size_t before = i, after = i;
    while (before > 0 && !support(--before)) {
    }
    while (after + 1 < rows.size() && !support(++after)) {
    }
    const double v = std::stod(rows[i][kCorrected]);
    const double a = std::stod(rows[support(before) ? before : after][kInterval]);
    const double b = std::stod(rows[support(after) ? after : before][kInterval]);
    EXPECT_GE(v, std::min(a, b)) << "interval " << i;
    EXPECT_LE(v, std::max(a, b)) << "interval " << i;
  }
  EXPECT_GT(interpolated, 100u);
  EXPECT_GT(outOfRange, 200u);
}

// The failures the issue lists, through the pipeline, each with the
// outcome asked for: extra detections merged (the intervals of the
// recording come back, and no resampled value falls to 0 or below), and
// artefacts too dense for the classes said, and refused by --strict.
TEST(Correction, DenseArtefactsAreMergedOrSaid) {
  VESK_NEEDS_PUBLIC_DATA();
  const ScratchDir dir;
  const std::vector<double> clean = Intervals("rest_rri.txt");
  std::vector<double> burst, split, missed;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    if (i == 300) {
      burst.insert(burst.end(), {clean[i] - 3.0, 1.0, 1.0, 1.0});
    } else {
      burst.push_back(clean[i]);
    }
    if (i % 10 == 5) {
      split.insert(split.end(), {0.4 * clean[i], 0.6 * clean[i]});
    } else {
      split.push_back(clean[i]);
    }
  }
  for (std::size_t i = 0; i < clean.size(); ++i) {
    if (i % 6 == 5 && i + 1 < clean.size()) {
      missed.push_back(clean[i] + clean[i + 1]);
      ++i;
    } else {
      missed.push_back(clean[i]);
    }
  }
  struct Case {
    const char* what;
    const std::vector<double>& rr;
    bool strict;
    bool ok;
    std::vector<std::string> said;  // each somewhere in the messages
  };
  const std::string n = std::to_string(clean.size());
  const Case cases[] = {
      {"a burst of three 1 ms detections", burst, false, true, {"merged", n + " resampled"}},
      {"a detection at 0.4 of every tenth interval", split, false, true,
       {"(182 merged, ", n + " resampled"}},
      {"a missed beat in every sixth", missed, false, true,
       {"the range and 20 % rules flag 307 of 759 intervals, the beat classes 0: "}},
      {"the same, --strict", missed, true, false,
       {"the range and 20 % rules flag 307", "--strict is given"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSeries(dir / "rec.txt", c.rr);
    Request request;
    request.unit = UnitChoice::Milliseconds;
    if (c.strict) {
      request.strict = true;
    } else {
      request.correction = *ParseCorrection("auto");
    }
    const Outcome r = RunPipeline(dir, (dir / "rec.txt").string(), request);
    EXPECT_EQ(r.ok, c.ok) << r.said;
    for (const std::string& text : c.said) {
      EXPECT_NE(r.said.find(text), std::string::npos) << text << "\n" << r.said;
    }
  }
}

}  // namespace
}  // namespace vesk
