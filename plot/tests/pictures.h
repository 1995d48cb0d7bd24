// Pictures for the tests of every renderer: a synthetic one with every
// feature, a shared recording as vesk-resample draws it, and a crowded one.
// Each Picture owns the arrays its PictureData views.

#ifndef VESK_PLOT_TESTS_PICTURES_H_
#define VESK_PLOT_TESTS_PICTURES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "plot/picture.h"
#include "tests/support/public_data.h"

namespace vesk::plot::testing {

struct Picture {
  PictureData data;
  std::string title;
  std::vector<double> times, intervals, samples, correctedTimes, corrected, frequency, power;
  std::vector<std::uint16_t> marks;
  // WithEcg(): the strips' samples, the beats' times and marks.
  std::vector<double> ecgFirst, ecgFlagged, ecgBeats;
  std::vector<std::uint16_t> ecgMarks;
  std::vector<PictureEcgStrip> strips;
  // Recording() draws a public recording (tests/support/public_data.h);
  // without the data the picture stays empty, and the test is skipped.
  bool readsPublicData = false;

  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
};

// The Task Force's bands with these powers, and the total and the
// normalised units as the spectrum's figures give them.
void SetBands(PictureSpectrum& s, double vlf, double lf, double hf);

// 600 synthetic beats (only exact arithmetic, so the same bits
// everywhere) with flags of all three rules, one beat of each class, a
// corrected series, a Japanese title, the Poincaré ellipse, a
// Lomb-Scargle spectrum detrended by smoothness priors, the histogram, and
// the report block's figures with a start time, TINN and DFA α2 absent.
void Features(Picture& p);

// Features() as an ECG input draws it: two strips of 10 s of a synthetic
// ECG at 250 Hz (exact arithmetic only), the first from 0 s and the second
// from 1234.5 s, with a beat every 0.8 s, three of them flagged.
void WithEcg(Picture& p);

// The public recording `name` (one interval in ms per line) as vesk-resample
// --unit ms --rate 4 --plot draws it: its flags, its resampled curve, the
// Welch spectrum of the golden file `name`.spectrum.txt and its HRV
// figures.
void Recording(Picture& p, const std::string& name);

// `n` beats alternating between 600 and 900 ms, every one flagged by the
// change rule and marked ectopic, with a flat spectrum.
void Crowded(Picture& p, std::size_t n);

// The golden file's bytes, or "" when missing. With VESK_UPDATE_GOLDEN=1
// in the environment, writes `text` as the golden file instead and
// returns it.
std::string Golden(const std::string& name, const std::string& text);

}  // namespace vesk::plot::testing

// After a picture is made: one of a public recording needs the public data.
#define VESK_PICTURE_NEEDS_DATA(p) \
  if ((p).readsPublicData) VESK_NEEDS_PUBLIC_DATA()

#endif  // VESK_PLOT_TESTS_PICTURES_H_
