// The tests' pictures. See pictures.h.

#include "plot/tests/pictures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "engine/beat_flags.h"
#include "engine/hrv_figures.h"
#include "engine/resample.h"

namespace vesk::plot::testing {
namespace {

// Builds the pictures that the tests draw. A builder first puts beat intervals into the Picture,
// then Resample() derives the curve and the beat times from them, and then marks, spectrum and
// figures are added. The Picture's data views its own vectors, so a vector gets its final size
// before the data is pointed at it; after that only its elements may change. The builders append
// to some vectors and so expect a fresh Picture. Recording() and Golden() read through ReadFile(),
// where a missing file comes back as empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The resampled curve of p.intervals (ms) at 4 Hz, and the beat times, as
// the pipeline computes them.
void Resample(Picture& p) {
  // With natural ends, as the command fits the series its figures and
  // picture show (pipeline/figures.h).
  ResampledSeries series;
  // A series that cannot be fitted throws, so a test stops here and does not go on with an empty
  // curve.
  if (series.Fit(p.intervals, 1000, 4, 100'000'000, SplineEnd::kNatural).verdict !=
      SeriesVerdict::Ok)
    throw std::runtime_error("the test series does not resample");
  // Sized first, because Evaluate() fills the samples it is handed.
  p.samples.resize(series.size());
  series.Evaluate(0, p.samples);
  p.times.clear();
  for (const double t : series.BeatTimes()) p.times.push_back(t / 1000.0);
  p.data.beats = {p.times, p.intervals};
  // Start and step in seconds. The step is the whole span over the number of gaps, one fewer than
  // the samples: at 4 Hz it comes to 0.25 s.
  p.data.resampled = {series.Instant(0) / 1000.0,
                      (series.Instant(series.size() - 1) - series.Instant(0)) /
                          static_cast<double>(series.size() - 1) / 1000.0,
                      p.samples};
  p.data.rate = 4.0;
  p.data.unit = "ms";
  // The raw intervals at first; Features() points this at its corrected series later.
  p.data.poincare.intervals = p.intervals;
}

// The marks of the rules' flags, and with `classes` of the beat classes
// too, as vesk-resample gives them.
void Flags(Picture& p, bool classes = false) {
  FlagRules rules;
  rules.classes = classes;
  const std::vector<BeatFlag> flags = FlagBeats(p.intervals, 1000, {}, rules);
  p.marks.assign(flags.size(), 0);
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const BeatFlag& f = flags[i];
    // One bit per reason, so a beat that is both out of range and a sudden change carries both
    // marks.
    p.marks[i] = static_cast<std::uint16_t>(
        (f.outOfRange ? kMarkRange : 0) | (f.suddenChange ? kMarkChange : 0) |
        (f.annotated ? kMarkAnnotated : 0) | (f.ectopic ? kMarkEctopic : 0) |
        (f.longInterval ? kMarkLong : 0) | (f.shortInterval ? kMarkShort : 0) |
        (f.missed ? kMarkMissed : 0) | (f.extra ? kMarkExtra : 0));
  }
  p.data.marks = p.marks;
}

// The settings beside the figures, as vesk-resample writes them.
void Settings(PictureFigures& f) {
  // 7.8125 is 1000/128, the histogramBin the builders set; the text and that value have to change
  // together.
  f.histogramSettings = "bins 7.8125 ms";
  f.sampenSettings = "m 2, r 0.2 SDNN";
  f.dfaAlpha1Settings = "n 4–16 beats";
  f.dfaAlpha2Settings = "n 16–64 beats";
}

}  // namespace

void SetBands(PictureSpectrum& s, double vlf, double lf, double hf) {
  s.bands[0] = {0.0, 0.04, vlf, std::nullopt};
  s.bands[1] = {0.04, 0.15, lf, std::nullopt};
  s.bands[2] = {0.15, 0.4, hf, std::nullopt};
  s.total = vlf + lf + hf;
  // Normalised units leave VLF out: LF 456.75 and HF 789 give 36.7 and 63.3. With no power in
  // either band both stay absent, which avoids dividing by zero.
  if (lf + hf > 0.0) {
    s.bands[1].nu = 100.0 * lf / (lf + hf);
    s.bands[2].nu = 100.0 * hf / (lf + hf);
  }
}

void Features(Picture& p) {
  // A slow wave, a breathing wave and a little noise from a fixed LCG.
  std::uint32_t state = 12345;
  for (int i = 0; i < 600; ++i) {
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run. The top 24
    // bits over 2^24 give noise from -0.5 up to, but not including, 0.5.
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    const int slow = i % 120, fast = i % 5;
    // Rises from 0 to 1 over 60 beats and falls back over the next 60. The breathing wave below
    // steps through 0, 12, 24, 24, 12 ms, so before the odd beats are planted the intervals stay
    // between 756 and 878 ms.
    const double tri = (slow < 60 ? slow : 120 - slow) / 60.0;
    p.intervals.push_back(760.0 + 90.0 * tri + 12.0 * (fast < 3 ? fast : 5 - fast) + 8.0 * noise);
  }
  // Planted before Resample() and Flags(), so that the curve and the rules' flags both see them.
  p.intervals[100] = 480.0;   // premature: ectopic
  p.intervals[101] = 1080.0;  // and its pause
  p.intervals[200] = 1650.0;  // missed
  p.intervals[300] = 380.0;   // extra
  p.intervals[400] = 200.0;   // out of range, short
  p.intervals[500] = 1150.0;  // long
  Resample(p);
  Flags(p);
  // Flags() ran without classes, so the class marks are set by hand. They are OR-ed in to keep the
  // rules' bits, and in place because the data already views this vector.
  p.marks[100] |= kMarkEctopic;
  p.marks[200] |= kMarkMissed;
  p.marks[300] |= kMarkExtra;
  p.marks[400] |= kMarkShort;
  p.marks[500] |= kMarkLong;
  p.marks[450] |= kMarkAnnotated;
  // The corrected series: the marked ones put back near their neighbours.
  p.corrected = p.intervals;
  // Neighbours two away, since 100 and 101 are adjacent: with one away, each would be averaged
  // with the other's odd value. The six indices are the count given as changed below.
  for (const int i : {100, 101, 200, 300, 400, 500})
    p.corrected[i] = (p.intervals[i - 2] + p.intervals[i + 2]) / 2.0;
  double t = 0.0;
  // A running sum, so each time is the end of its interval: 760 and 772 ms give 0.760 and 1.532 s.
  for (const double x : p.corrected) p.correctedTimes.push_back((t += x) / 1000.0);
  p.data.corrected = {p.correctedTimes, p.corrected};
  p.data.changed = 6;
  // Has to follow Resample(), which set the raw intervals here.
  p.data.poincare.intervals = p.corrected;
  p.data.poincare.mean = 805.0;
  p.data.poincare.sd1 = 21.5;
  p.data.poincare.sd2 = 48.25;

  // Three peaks over a falling floor, as rational functions.
  for (int k = 1; k <= 300; ++k) {
    const double f = k / 600.0;
    const auto peak = [f](double at, double width) {
      const double z = (f - at) / width;
      return 1.0 / (1.0 + z * z);
    };
    p.frequency.push_back(f);
    // At 0.1 Hz the LF peak gives its full 9000, the other two are five widths away and give 1/26
    // of their heights, 2000 together, and the floor adds 300: 11300.
    p.power.push_back(40000.0 * peak(0.0, 0.02) + 9000.0 * peak(0.1, 0.015) +
                      12000.0 * peak(0.25, 0.03) + 300.0);
  }
  p.title = "心拍データ_被験者01.txt";
  p.data.title = p.title;
  auto& s = p.data.spectrum;
  s.method = "Lomb-Scargle";
  s.detrend = "smoothness priors \u03bb = 500";
  s.frequency = p.frequency;
  s.power = p.power;
  SetBands(s, 1234.5, 456.75, 789.0);
  s.lfHf = 456.75 / 789.0;

  // The figures, two of them absent.
  p.data.histogramBin = 1000.0 / 128.0;
  PictureFigures& f = p.data.figures;
  f.start = "2014-12-15T19:59:34";
  f.correction = "beat classes";
  f.meanRr = 805.25;
  f.meanHr = 74.5;
  f.sdnn = 48.125;
  f.rmssd = 30.5;
  f.pnn50 = 12.75;
  f.hti = 11.5;
  f.lf = 456.75;
  f.hf = 789.0;
  f.sd1 = 21.5;
  f.sd2 = 48.25;
  f.sampen = 1.625;
  f.dfaAlpha1 = 1.125;
  // Writes the settings of DFA α2 too, although its value is left absent above.
  Settings(f);
}

void WithEcg(Picture& p) {
  Features(p);
  constexpr double kHz = 250.0;
  // A beat: a P wave, a narrow R with a small S, a broad T, each a rational
  // bump, over a baseline that wanders as a triangle; in mV.
  const auto ecg = [](double t, double wander) {
    const auto bump = [t](double at, double width) {
      const double z = (t - at) / width;
      return 1.0 / (1.0 + z * z);
    };
    return 0.12 * bump(0.2, 0.03) + 1.1 * bump(0.36, 0.008) - 0.25 * bump(0.38, 0.01) +
           0.3 * bump(0.62, 0.05) + wander;
  };
  for (int j = 0; j < 2500; ++j) {
    const double t = j / kHz;
    // Time since the last multiple of 0.8 s: t = 1.0 gives 0.2. The R bump peaks at phase 0.36,
    // which is why the beat times below start at 0.36.
    const double phase = t - 0.8 * static_cast<double>(static_cast<int>(t / 0.8));
    const double tri = static_cast<double>(j % 1000) / 1000.0;
    p.ecgFirst.push_back(ecg(phase, 0.2 * (tri < 0.5 ? tri : 1.0 - tri)));
    // Here the baseline falls as a sawtooth from 0 to -0.1 mV every 4 s, and every seventh sample
    // is 2 % larger, so the two strips differ.
    p.ecgFlagged.push_back(ecg(phase, -0.1 * tri) * (j % 7 == 0 ? 1.02 : 1.0));
  }
  // Thirteen beats fit in 10 s: the last is at 0.36 + 9.6 = 9.96 s.
  for (int k = 0; k < 13; ++k) {
    p.ecgBeats.push_back(0.36 + 0.8 * k);
    p.ecgMarks.push_back(0);
  }
  for (int k = 0; k < 13; ++k) {
    // Times count from the start of the recording, not of the strip; the ectopic beat, k = 4, is
    // at 1238.06 s.
    p.ecgBeats.push_back(1234.5 + 0.36 + 0.8 * k);
    p.ecgMarks.push_back(k == 4 ? kMarkEctopic : k == 5 ? kMarkChange : k == 9 ? kMarkLong : 0);
  }
  // Both strips get the same list of all 26 beats, so it has to be complete before either is made.
  p.strips.push_back({"First 10 s", {0.0, 1.0 / kHz, p.ecgFirst}, p.ecgBeats, p.ecgMarks});
  p.strips.push_back(
      {"The most flagged 10 s", {1234.5, 1.0 / kHz, p.ecgFlagged}, p.ecgBeats, p.ecgMarks});
  p.data.ecg = {"MLII", "mV", p.strips};
}

void Recording(Picture& p, const std::string& name) {
  // Set before the early return, so that VESK_PICTURE_NEEDS_DATA still sees it when the data is
  // missing.
  p.readsPublicData = true;
  if (test_support::PublicDataMissing()) return;
  std::istringstream lines(ReadFile(test_support::PublicData(name).string()));
  for (double v; lines >> v;) p.intervals.push_back(v);
  Resample(p);
  Flags(p, true);  // as vesk-resample flags a recording
  // rest_rri.txt takes its spectrum from rest_rri.spectrum.txt.
  std::istringstream spectrum(ReadFile(std::string(VESK_GOLDEN_DIR) + "/" +
                                       name.substr(0, name.rfind('.')) + ".spectrum.txt"));
  std::string line;
  double vlf = 0, lf = 0, hf = 0, ratio = 0, mean = 0, sd1 = 0, sd2 = 0;
  bool bands = false;
  while (std::getline(spectrum, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    // The first line that is neither empty nor a # comment holds the seven figures; those after it
    // hold a frequency and its power.
    if (!bands) {
      fields >> vlf >> lf >> hf >> ratio >> mean >> sd1 >> sd2;
      bands = true;
      continue;
    }
    double f = 0, w = 0;
    fields >> f >> w;
    p.frequency.push_back(f);
    p.power.push_back(w);
  }
  // Also catches a missing golden file, which reads as empty text.
  if (p.frequency.empty()) throw std::runtime_error("no spectrum for " + name);
  p.title = name;
  p.data.title = p.title;
  auto& s = p.data.spectrum;
  s.method = "Welch";
  s.detrend = "linear per segment";
  s.frequency = p.frequency;
  s.power = p.power;
  SetBands(s, vlf, lf, hf);
  s.lfHf = ratio;
  // The Poincaré figures, in ms as the recording is.
  p.data.poincare.mean = mean;
  p.data.poincare.sd1 = sd1;
  p.data.poincare.sd2 = sd2;
  // The block's figures, computed as vesk-resample computes them (its
  // recording has no start time).
  p.data.histogramBin = 1000.0 / 128.0;
  // From the intervals as read; only LF and HF below come from the golden file.
  const HrvFigures hrv = ComputeHrv(p.intervals);
  PictureFigures& f = p.data.figures;
  f.meanRr = hrv.time.meanRr;
  f.meanHr = hrv.time.meanHr;
  f.sdnn = hrv.time.sdnn;
  f.rmssd = hrv.time.rmssd;
  f.pnn50 = hrv.time.pnn50;
  f.hti = hrv.time.hti;
  f.tinn = hrv.time.tinn;
  f.lf = lf;
  f.hf = hf;
  f.sd1 = hrv.nonlinear.sd1;
  f.sd2 = hrv.nonlinear.sd2;
  f.sampen = hrv.nonlinear.sampen;
  f.dfaAlpha1 = hrv.nonlinear.dfaAlpha1;
  f.dfaAlpha2 = hrv.nonlinear.dfaAlpha2;
  Settings(f);
}

void Crowded(Picture& p, std::size_t n) {
  p.intervals.resize(n);
  for (std::size_t i = 0; i < n; ++i) p.intervals[i] = i % 2 == 0 ? 600.0 : 900.0;
  Resample(p);
  // Set directly without Flags(), so the marks do not depend on the rules' thresholds.
  p.marks.assign(n, kMarkChange | kMarkEctopic);
  p.data.marks = p.marks;
  // Up to 2 Hz, half the 4 Hz rate.
  for (int k = 1; k <= 512; ++k) {
    p.frequency.push_back(k / 256.0);
    p.power.push_back(100.0);
  }
  p.title = "crowded";
  p.data.title = p.title;
  auto& s = p.data.spectrum;
  s.method = "Welch";
  s.detrend = "linear per segment";
  s.frequency = p.frequency;
  s.power = p.power;
  SetBands(s, 1.0, 1.0, 1.0);
  s.lfHf = 1.0;
  p.data.histogramBin = 1000.0 / 128.0;
}

std::string Golden(const std::string& name, const std::string& text) {
  const std::string path = std::string(VESK_GOLDEN_DIR) + "/" + name;
  const char* update = std::getenv("VESK_UPDATE_GOLDEN");
  // Only the exact value 1 updates. Returning the text just written makes the caller's comparison
  // hold during an update.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return text;
  }
  return ReadFile(path);
}

}  // namespace vesk::plot::testing
