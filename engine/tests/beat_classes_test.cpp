// The beat classes: the sorted window and the median network they stand
// on, the decisions on one artefact of each kind, and the fast path (bounds
// from bins) giving exactly the classes of the exact figures.

#include "engine/beat_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/fast_classes.h"
#include "engine/level_counts.h"
#include "engine/order_window.h"

namespace vesk {
namespace {

// numpy.quantile's linear interpolation on a sorted copy.
double Quantile(const std::vector<double>& sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto k = static_cast<std::size_t>(std::floor(h));
  if (k + 1 >= sorted.size()) return sorted.back();
  const double t = h - std::floor(h);
  const double a = sorted[k], b = sorted[k + 1];
  return t >= 0.5 ? b - (b - a) * (1.0 - t) : a + (b - a) * t;
}

TEST(SortedWindow, HoldsTheOrderOfTheValuesAsTheySlide) {
  struct Case {
    const char* what;
    std::size_t w;
    int kind;  // 0 continuous, 1 few distinct values, 2 with infinities
  };
  const Case cases[] = {
      {"one value", 1, 0},   {"two", 2, 1},
      {"eleven", 11, 0},     {"eleven, ties", 11, 1},
      {"ninety-one", 91, 0}, {"91, ties", 91, 1},
      {"91, +inf", 91, 2},   {"not a power of two below", 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937_64 rng(c.w * 7 + static_cast<unsigned>(c.kind));
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::vector<double> x(600);
    for (double& v : x) {
      v = u(rng);
      if (c.kind == 1) v = std::floor(v / 20.0);
      if (c.kind == 2 && v < 10.0) v = std::numeric_limits<double>::infinity();
    }
    SortedWindow window;
    window.Reset(std::span<const double>(x).first(c.w));
    for (std::size_t s = 0; s + c.w <= x.size(); ++s) {
      if (s > 0) window.Replace(x[s - 1], x[s + c.w - 1]);
      std::vector<double> sorted(x.begin() + static_cast<std::ptrdiff_t>(s),
                                 x.begin() + static_cast<std::ptrdiff_t>(s + c.w));
      std::sort(sorted.begin(), sorted.end());
      ASSERT_EQ(window.size(), c.w);
      for (std::size_t k = 0; k < c.w; ++k) ASSERT_EQ(window[k], sorted[k]) << "start " << s;
      if (c.kind != 2) {
        ASSERT_EQ(window.Quantile(0.25), Quantile(sorted, 0.25));
        ASSERT_EQ(window.Quantile(0.75), Quantile(sorted, 0.75));
        const double median =
            c.w % 2 ? sorted[c.w / 2] : (sorted[c.w / 2 - 1] + sorted[c.w / 2]) / 2.0;
        ASSERT_EQ(window.Median(), median);
      }
    }
  }
}

TEST(SortedWindow, LiesAgainstTheEndsOfTheSeries) {
  struct Case {
    std::size_t j, n, w, start;
  };
  const Case cases[] = {
      {0, 1000, 91, 0},     {45, 1000, 91, 0},    {46, 1000, 91, 1}, {500, 1000, 91, 455},
      {954, 1000, 91, 909}, {999, 1000, 91, 909}, {3, 50, 91, 0},    {49, 50, 91, 0},
      {5, 11, 11, 0},       {6, 12, 11, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowStart(c.j, c.n, c.w), c.start) << c.j << " of " << c.n;
  }
}

TEST(MedianOf11, SelectsTheMiddleOfEveryInput) {
  // Every input of zeros and ones (the 0-1 principle), then shuffled reals.
  for (unsigned bits = 0; bits < 2048; ++bits) {
    double x[11];
    for (int i = 0; i < 11; ++i) x[i] = (bits >> i) & 1u;
    std::vector<double> s(x, x + 11);
    std::sort(s.begin(), s.end());
    ASSERT_EQ(MedianOf11(x), s[5]) << bits;
  }
  std::mt19937_64 rng(11);
  for (int k = 0; k < 1000; ++k) {
    std::vector<double> v(11);
    for (double& x : v) x = std::uniform_real_distribution<double>(-5, 5)(rng);
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    ASSERT_EQ(MedianOf11(v.data()), s[5]);
  }
}

// Every window of a series, at every count (the vector loops' tails
// included), with ties and zeros of both signs: the same doubles as
// MedianOf11, bit for bit, with AVX-512, with AVX and without.
TEST(MedianOf11, ManyAtOnceAreThoseOfEachWindow) {
  std::mt19937_64 rng(12);
  std::vector<double> x(60);
  for (double& v : x) {
    const auto u = rng() % 8;
    v = u == 0 ? 0.0 : u == 1 ? -0.0 : static_cast<double>(rng() % 5) - 2.0;
  }
  const auto bits = [](double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  for (std::size_t count = 0; count + 10 <= x.size(); ++count) {
    SCOPED_TRACE(count);
    std::vector<double> fast(count + 1, 99.0), avx(count + 1, 99.0), plain(count + 1, 99.0);
    MediansOf11(x.data(), count, fast.data());
    MediansOf11WithoutAvx512(x.data(), count, avx.data());
    MediansOf11WithoutAvx(x.data(), count, plain.data());
    for (std::size_t t = 0; t < count; ++t) {
      ASSERT_EQ(bits(fast[t]), bits(MedianOf11(&x[t]))) << t;
      ASSERT_EQ(bits(avx[t]), bits(MedianOf11(&x[t]))) << t;
      ASSERT_EQ(bits(plain[t]), bits(MedianOf11(&x[t]))) << t;
    }
    EXPECT_EQ(fast[count], 99.0);  // nothing written beyond
    EXPECT_EQ(avx[count], 99.0);
    EXPECT_EQ(plain[count], 99.0);
  }
  // RollingMedians takes its windows of 11 from MediansOf11, the first
  // and last 5 beats those against the ends (distinct values here, so
  // that every window's median is its own).
  std::vector<double> y(31);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<double>((i * 17) % 31);
  for (std::size_t n = 11; n <= y.size(); ++n) {
    const std::vector<double> med = RollingMedians(std::span<const double>(y).first(n), 11);
    for (std::size_t j = 0; j < n; ++j) {
      ASSERT_EQ(med[j], MedianOf11(&y[WindowStart(j, n, 11)])) << j << " of " << n;
    }
  }
}

// Whole numbers of 16 bits, whose medians are found on integers, and
// stretches where one value is no such number (a fraction, -0.0, 32768, a
// huge one), found as doubles: the same doubles as MedianOf11 at every count
// (the registers of 32 and 16 windows, the stretches of 512, the tails), on
// every version.
TEST(MedianOf11, OfWholeNumbersAreThoseOfEachWindow) {
  std::mt19937_64 rng(13);
  std::vector<double> whole(1200);
  for (double& v : whole) {
    const auto u = rng() % 10;
    v = u == 0   ? 32767.0
        : u == 1 ? -32767.0
        : u == 2 ? 0.0
                 : static_cast<double>(rng() % 41) - 20.0;
  }
  const auto bits = [](double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  const double spoilers[] = {0.5, -0.0, 32768.0, -32768.0, 1e300};
  for (int variant = -1; variant < 5; ++variant) {
    std::vector<double> x = whole;
    if (variant >= 0) x[100 + 7 * variant] = spoilers[variant];
    for (std::size_t count = 0; count + 10 <= x.size(); count += count < 80 ? 1 : 97) {
      SCOPED_TRACE("variant " + std::to_string(variant) + ", " + std::to_string(count));
      std::vector<double> fast(count + 1, 99.0), avx2(count + 1, 99.0), plain(count + 1, 99.0);
      MediansOf11(x.data(), count, fast.data());
      MediansOf11WithoutAvx512(x.data(), count, avx2.data());
      MediansOf11WithoutAvx(x.data(), count, plain.data());
      for (std::size_t t = 0; t < count; ++t) {
        const std::uint64_t want = bits(MedianOf11(&x[t]));
        ASSERT_EQ(bits(fast[t]), want) << t;
        ASSERT_EQ(bits(avx2[t]), want) << t;
        ASSERT_EQ(bits(plain[t]), want) << t;
      }
      EXPECT_EQ(fast[count], 99.0);  // nothing written beyond
      EXPECT_EQ(avx2[count], 99.0);
    }
  }
}

// A steady rhythm with a little variation of its own (a slow sine and a
// deterministic jitter), in ms.
std::vector<double> Rhythm(std::size_t n) {
  std::vector<double> rr(n);
  for (std::size_t i = 0; i < n; ++i) {
    rr[i] = 800.0 + 25.0 * std::sin(static_cast<double>(i) * 0.35) +
            static_cast<double>((i * 37) % 11) - 5.0;
  }
  return rr;
}

std::string ClassesAt(const std::vector<BeatFlag>& flags) {
  std::string out;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const BeatFlag& f = flags[i];
    if (!f.AnyClass()) continue;
    out += (out.empty() ? "" : " ") + std::to_string(i) + ":";
    if (f.ectopic) out += "ectopic";
    if (f.longInterval) out += "long";
    if (f.shortInterval) out += "short";
    if (f.missed) out += "missed";
    if (f.extra) out += "extra";
  }
  return out;
}

// One artefact of each kind in the rhythm, and what the paper's decisions
// make of it: the class and the interval it lands on, and nothing else.
TEST(BeatClasses, NameEachKindOfArtefactWhereItIs) {
  struct Case {
    const char* what;
    void (*plant)(std::vector<double>&);
    const char* classes;
  };
  const Case cases[] = {
      {"a missed beat: two intervals as one",
       [](std::vector<double>& rr) {
         rr[150] += rr[151];
         rr.erase(rr.begin() + 151);
       },
       "150:missed"},
      {"an extra detection splits an interval (the second part, examined with the first, is "
       "short)",
       [](std::vector<double>& rr) {
         const double v = rr[150];
         rr[150] = 0.4 * v;
         rr.insert(rr.begin() + 151, 0.6 * v);
       },
       "150:extra 151:short"},
      {"a premature beat: short, then the compensatory pause",
       [](std::vector<double>& rr) {
         rr[150] -= 240.0;
         rr[151] += 240.0;
       },
       "150:short 151:ectopic"},
      {"a late beat: long, then short",
       [](std::vector<double>& rr) {
         rr[150] += 240.0;
         rr[151] -= 240.0;
       },
       "150:long 151:ectopic"},
      {"one long interval", [](std::vector<double>& rr) { rr[150] *= 1.5; }, "150:long"},
      {"one short interval", [](std::vector<double>& rr) { rr[150] *= 0.6; }, "150:short"},
      {"nothing planted", [](std::vector<double>&) {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> rr = Rhythm(400);
    c.plant(rr);
    std::vector<BeatFlag> flags(rr.size());
    ClassifyBeats(rr, flags);
    EXPECT_EQ(ClassesAt(flags), c.classes);
    std::vector<BeatFlag> exact(rr.size());
    ClassifyBeatsExactly(rr, exact);
    EXPECT_EQ(ClassesAt(exact), c.classes);
  }
}

TEST(BeatClasses, LeaveSeriesTheyCannotJudgeAlone) {
  std::vector<double> steady(300, 800.0);
  std::vector<BeatFlag> flags(steady.size());
  ClassifyBeats(steady, flags);
  EXPECT_EQ(ClassesAt(flags), "");

  // A rhythm that never varies makes every change infinitely many
  // thresholds large: the one jump is found.
  steady[150] = 1200.0;
  ClassifyBeats(steady, flags);
  EXPECT_NE(ClassesAt(flags).find("150:"), std::string::npos) << ClassesAt(flags);

  std::vector<double> nan = Rhythm(300);
  nan[10] = std::nan("");
  std::vector<BeatFlag> nanFlags(nan.size());
  ClassifyBeats(nan, nanFlags);
  EXPECT_EQ(ClassesAt(nanFlags), "");

  for (const std::size_t n : {1u, 2u, 3u}) {
    std::vector<double> tiny = Rhythm(n);
    std::vector<BeatFlag> tinyFlags(n);
    ClassifyBeats(tiny, tinyFlags);
    EXPECT_EQ(ClassesAt(tinyFlags), "");
  }
}

// The fast path must give the classes of the exact figures on every kind
// of series, whole and in pieces: noisy rhythms with artefacts of every
// kind, quantised values (many ties in the windows), seconds, steady ones,
// unrounded ones.
TEST(BeatClasses, FromBoundsAreThoseOfTheExactFigures) {
  std::mt19937_64 rng(18);
  for (int k = 0; k < 40; ++k) {
    const std::size_t n = 182 + static_cast<std::size_t>(rng() % 3000);
    std::normal_distribution<double> noise(0.0, k % 3 == 0 ? 60.0 : 20.0);
    std::vector<double> rr(n);
    double slow = 0.0;
    for (double& v : rr) {
      slow = 0.97 * slow + noise(rng) * 0.3;
      v = 800.0 + slow + noise(rng) * 0.5;
      v = std::round(v);
    }
    if (k % 5 == 4) {
      // Differences that share the bins of the bounds without being equal.
      std::uniform_real_distribution<double> tiny(-1e-6, 1e-6);
      for (std::size_t i = 0; i < n; ++i) rr[i] = 800.0 + (i % 2 ? 10.0 : -10.0) + tiny(rng);
    }
    for (std::size_t i = 50; i + 2 < n; i += 37 + rng() % 40) {
      switch (rng() % 4) {
        case 0: rr[i] *= 2.0; break;
        case 1: rr[i] *= 0.45; break;
        case 2: rr[i] -= 200.0, rr[i + 1] += 200.0; break;
        default: rr[i] *= 1.3; break;
      }
    }
    if (k % 5 == 1) {
      for (double& v : rr) v = std::round(v / 25.0) * 25.0;
    }
    if (k % 5 == 2) {
      for (double& v : rr) v /= 1000.0;
    }
    if (k % 5 == 3) {
      for (std::size_t i = 0; i < n / 2; ++i) rr[i] = 800.0;
    }
    SCOPED_TRACE("series " + std::to_string(k) + " of " + std::to_string(n));
    std::vector<BeatFlag> fast(n), exact(n), pieces(n);
    ClassifyBeats(rr, fast);
    ClassifyBeatsExactly(rr, exact);
    ASSERT_EQ(ClassesAt(fast), ClassesAt(exact));
    for (std::size_t first = 0; first < n;) {
      const std::size_t count = std::min<std::size_t>(n - first, 1 + rng() % 700);
      ClassifyBeatRange(rr, pieces, first, count);
      first += count;
    }
    ASSERT_EQ(ClassesAt(pieces), ClassesAt(exact));
  }
}

// Where two classifications of one series differ: the first beat whose
// classes differ, with both; empty when they agree.
std::string FirstDifference(const std::vector<BeatFlag>& got, const std::vector<BeatFlag>& want) {
  const auto one = [](const BeatFlag& f) {
    std::string c;
    if (f.ectopic) c += 'e';
    if (f.longInterval) c += 'l';
    if (f.shortInterval) c += 's';
    if (f.missed) c += 'm';
    if (f.extra) c += 'x';
    return c.empty() ? std::string("-") : c;
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (one(got[i]) != one(want[i])) {
      return "beat " + std::to_string(i) + ": " + one(got[i]) + " instead of " + one(want[i]);
    }
  }
  return "";
}

// Artefacts of every kind, one every 30 to 90 beats.
void PlantArtefacts(std::mt19937_64& rng, std::vector<double>& rr, double scale) {
  for (std::size_t i = 20 + rng() % 30; i + 2 < rr.size(); i += 30 + rng() % 60) {
    switch (rng() % 6) {
      case 0: rr[i] *= 2.0; break;                                      // missed
      case 1: rr[i] *= 0.45; break;                                     // extra
      case 2: rr[i] -= 0.25 * scale, rr[i + 1] += 0.25 * scale; break;  // premature
      case 3: rr[i] += 0.25 * scale, rr[i + 1] -= 0.25 * scale; break;  // late
      case 4: rr[i] *= 1.4; break;                                      // long
      default: rr[i] *= 0.7; break;                                     // short
    }
  }
}

// The shapes of series the fast classes are checked on; each fills rr
// (sized already) from the generator.
struct Shape {
  const char* what;
  void (*make)(std::mt19937_64& rng, std::vector<double>& rr);
};

const Shape kShapes[] = {
    {"whole ms drawn independently, as the benchmark's day",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::normal_distribution<double> jitter(0.0, 45.0);
       for (double& v : rr) v = std::max(350.0, std::floor(785.0 + jitter(rng)));
     }},
    {"a wandering rhythm in whole ms with artefacts",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::normal_distribution<double> step(0.0, 1.0);
       double slow = 0.0;
       for (std::size_t i = 0; i < rr.size(); ++i) {
         slow = 0.995 * slow + 4.0 * step(rng);
         rr[i] = std::round(800.0 + slow + 20.0 * std::sin(0.9 * static_cast<double>(i)) +
                            10.0 * step(rng));
       }
       PlantArtefacts(rng, rr, 800.0);
     }},
    {"unrounded seconds with artefacts",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::normal_distribution<double> noise(0.0, 0.02);
       double slow = 0.0;
       for (double& v : rr) {
         slow = 0.97 * slow + 0.3 * noise(rng);
         v = 0.8 + slow + noise(rng);
       }
       PlantArtefacts(rng, rr, 0.8);
     }},
    {"three values only (ties at every quartile)",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       for (double& v : rr) {
         const auto u = rng() % 10;
         v = u < 6 ? 800.0 : u < 8 ? 775.0 : 825.0;
       }
     }},
    {"runs of one value, 1 to 150 beats long",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       for (std::size_t i = 0; i < rr.size();) {
         const double v = 600.0 + static_cast<double>(rng() % 400);
         for (std::size_t run = 1 + rng() % 150; run > 0 && i < rr.size(); --run) rr[i++] = v;
       }
     }},
    {"a steady rhythm with rare changes (thresholds of 0)",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       for (double& v : rr) {
         v = 800.0;
         if (rng() % 60 == 0) v += static_cast<double>(static_cast<int>(rng() % 81) - 40);
       }
     }},
    {"big artefacts: tenfold, a twentieth, a run of doubled intervals",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::normal_distribution<double> jitter(0.0, 20.0);
       for (double& v : rr) v = std::round(800.0 + jitter(rng));
       for (std::size_t i = 10 + rng() % 40; i < rr.size(); i += 40 + rng() % 200) {
         switch (rng() % 4) {
           case 0: rr[i] *= 10.0; break;
           case 1: rr[i] *= 0.05; break;
           case 2: rr[i] += 60000.0; break;
           default:
             for (std::size_t k = i; k < std::min(rr.size(), i + 100); ++k) rr[k] *= 2.0;
             break;
         }
       }
     }},
    {"a variability that changes scale from stretch to stretch",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       const double sigmas[] = {0.2, 5.0, 45.0, 400.0, 2.0};
       for (std::size_t i = 0; i < rr.size();) {
         std::normal_distribution<double> jitter(0.0, sigmas[rng() % 5]);
         for (std::size_t run = 100 + rng() % 900; run > 0 && i < rr.size(); --run) {
           rr[i++] = 1000.0 + jitter(rng);
         }
       }
     }},
    {"alternating intervals with differences a millionth apart",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::uniform_real_distribution<double> tiny(-1e-6, 1e-6);
       for (std::size_t i = 0; i < rr.size(); ++i) {
         rr[i] = 800.0 + (i % 2 ? 10.0 : -10.0) + tiny(rng);
       }
       PlantArtefacts(rng, rr, 800.0);
     }},
    {"signed values around zero",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::normal_distribution<double> unit(0.0, 1.0);
       for (double& v : rr) v = unit(rng);
     }},
    {"whole ms scaled to subnormal magnitudes",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::normal_distribution<double> jitter(0.0, 45.0);
       for (double& v : rr) v = std::round(800.0 + jitter(rng)) * 1e-315;
       PlantArtefacts(rng, rr, 8e-313);
     }},
    {"magnitudes near the largest double",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::normal_distribution<double> jitter(0.0, 0.05);
       for (double& v : rr) v = (0.8 + jitter(rng)) * 1e307;
       PlantArtefacts(rng, rr, 8e306);
     }},
    {"seconds in 1/128 steps",
     [](std::mt19937_64& rng, std::vector<double>& rr) {
       std::normal_distribution<double> jitter(0.0, 0.04);
       for (double& v : rr) v = std::round((0.8 + jitter(rng)) * 128.0) / 128.0;
       PlantArtefacts(rng, rr, 0.8);
     }},
};

// The classes of ClassifyBeats, of ClassifyBeatRange, of a BeatClassifier
// over pieces and of the level counts on every path must be those of the
// exact figures at every beat, for series of every shape above and of lengths around the windows
// (11 and 91 beats; 182, from which the exact figures are no longer
// computed at every beat) and longer.
TEST(BeatClasses, FastAreExactOnSeriesOfEveryShapeAndLength) {
  const std::size_t lengths[] = {1,  2,   5,   10,  11,  12,  21,   22,   90,  91,
                                 92, 181, 182, 183, 273, 600, 1500, 4000, 9000};
  std::mt19937_64 rng(20250601);
  for (const Shape& shape : kShapes) {
    std::size_t classed = 0;  // beats with a class, over the shape's series
    for (const std::size_t length : lengths) {
      for (int round = 0; round < 2; ++round) {
        const std::uint64_t seed = rng();
        std::mt19937_64 series(seed);
        std::vector<double> rr(round == 0 ? length : length + series() % 97);
        shape.make(series, rr);
        const std::size_t n = rr.size();
        SCOPED_TRACE(std::string(shape.what) + ", " + std::to_string(n) + " beats, seed " +
                     std::to_string(seed));
        std::vector<BeatFlag> exact(n), fast(n), pieces(n), shared(n);
        ClassifyBeatsExactly(rr, exact);
        ClassifyBeats(rr, fast);
        ASSERT_EQ(FirstDifference(fast, exact), "");
        const BeatClassifier classifier(rr);
        for (std::size_t first = 0; first < n;) {
          const std::size_t count = std::min<std::size_t>(n - first, 1 + series() % 400);
          ClassifyBeatRange(rr, pieces, first, count);
          classifier.Classify(shared, first, count);
          first += count;
        }
        ASSERT_EQ(FirstDifference(pieces, exact), "");
        ASSERT_EQ(FirstDifference(shared, exact), "");
        // The level counts on each path the processor runs, whole and in
        // two pieces.
        double range = 0.0;
        if (classes::FastClassesTake(n, classes::SurveySeries(rr), {}, &range) && range > 0.0) {
          for (const classes::LevelPath path : classes::LevelPaths()) {
            SCOPED_TRACE("level path " + std::to_string(static_cast<int>(path)));
            std::vector<BeatFlag> onPath(n);
            classes::ClassifyFromLevels(rr, range, {}, onPath, 0, n, path);
            ASSERT_EQ(FirstDifference(onPath, exact), "");
            std::vector<BeatFlag> halves(n);
            classes::ClassifyFromLevels(rr, range, {}, halves, 0, n / 2, path);
            classes::ClassifyFromLevels(rr, range, {}, halves, n / 2, n, path);
            ASSERT_EQ(FirstDifference(halves, exact), "");
          }
        }
        for (const BeatFlag& f : exact) classed += f.AnyClass() ? 1 : 0;
      }
    }
    // A shape whose beats are all normal would check nothing past the
    // first test.
    EXPECT_GT(classed, 0u) << shape.what;
  }
}

}  // namespace
}  // namespace vesk
