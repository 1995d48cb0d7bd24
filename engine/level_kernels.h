// The kernels of the level counts (level_counts.h), each way they run: the
// tables they share, the plain versions (level_counts.cpp), and the x86
// ones (level_counts_x86.cpp), which give the same bytes and doubles.
// Internal to the level counts.

#ifndef VESK_ENGINE_LEVEL_KERNELS_H_
#define VESK_ENGINE_LEVEL_KERNELS_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/level_counts.h"

namespace vesk::classes::kernels {

// The row of ones a value at each place adds to the counts: lanes k .. 126
// for a value at level k (k = place & 127), and the between lane where the
// value lies between levels (place & 128, below the top).
struct LevelRows {
  alignas(64) std::uint8_t row[256][kLanes];
};

constexpr LevelRows MakeLevelRows() {
  LevelRows rows{};
  for (std::size_t place = 0; place < 256; ++place) {
    const std::size_t k = place & 127;
    for (std::size_t l = 0; l < kLevels; ++l) rows.row[place][l] = l >= k ? 1 : 0;
    rows.row[place][kBetweenLane] = (place & 128) != 0 && k < kLevels ? 1 : 0;
  }
  return rows;
}
inline constexpr LevelRows kLevelRows = MakeLevelRows();

// For each set of four bits, the positions of the bits set, in order (then
// zeros): a group's candidates appended without a branch.
struct Compaction {
  alignas(16) std::uint32_t at[16][4];
};

constexpr Compaction MakeCompaction() {
  Compaction c{};
  for (unsigned bits = 0; bits < 16; ++bits) {
    unsigned n = 0;
    for (unsigned k = 0; k < 4; ++k) {
      if (bits >> k & 1) c.at[bits][n++] = k;
    }
  }
  return c;
}
inline constexpr Compaction kCompaction = MakeCompaction();

// The quartiles' levels from the bits above each of their ranks' counts
// (bit l set where lane l holds more values than the rank): the first set
// bit of each, or kLevels.
struct AboveBits {
  std::uint64_t low, high;  // levels 0 .. 63, 64 .. 126
};

inline std::uint8_t FirstSet(AboveBits bits) {
  const std::uint64_t high = (bits.high & ~(std::uint64_t{1} << 63)) | std::uint64_t{1} << 63;
  return static_cast<std::uint8_t>(bits.low != 0 ? std::countr_zero(bits.low)
                                                 : 64 + std::countr_zero(high));
}

// The step whose spread, with the coarse slack, bounds those of a group of
// kCoarse steps from g (n of them): the second, or the only one.
constexpr std::size_t SampleOfGroup(std::size_t n) { return n > 1 ? 1 : 0; }

// ---- Plain C++ (level_counts.cpp) -----------------------------------------

void PlaceAllPortable(const LevelScale& scale, const double* x, std::size_t count,
                      std::uint8_t* place);
void AbsDifferencesPortable(const double* x, std::size_t count, double* d);
void AbsDeviationsPortable(const double* x, const double* med, std::size_t count, double* m);
LevelCounts CountPlacesPortable(const std::uint8_t* place, std::size_t count);
std::uint16_t SpreadPortable(const LevelCounts& c, unsigned slack);
std::uint16_t SlidePortable(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps);
std::size_t SlideTestingPortable(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                                 LevelCounts* each, const double* d, const SpreadThresholds& least,
                                 std::uint32_t* maybe);
AboveBits AbovePortable(const LevelCounts& c, unsigned k);
QuartileLevels LocatePortable(const LevelCounts& c);
void QuartileMembersPortable(const std::uint8_t* place, const QuartileLevels& l,
                             std::uint64_t (&in1)[2], std::uint64_t (&in3)[2]);
// The least, greatest and least magnitude but 0 of rr, into those of
// `out`; true where a value is a NaN (which the minima pass over).
bool SurveyInto(std::span<const double> rr, SeriesSurvey& out);
SeriesSurvey Surveyed(SeriesSurvey out, bool nan);
SeriesSurvey SurveyPortable(std::span<const double> rr);

#if defined(__x86_64__)
// ---- x86 (level_counts_x86.cpp) ------------------------------------------

bool HasAvx2();
bool HasAvx512();

void PlaceAllSse2(const LevelScale& scale, const double* x, std::size_t count, std::uint8_t* place);
void AbsDifferencesSse2(const double* x, std::size_t count, double* d);
void AbsDeviationsSse2(const double* x, const double* med, std::size_t count, double* m);
LevelCounts CountPlacesSse2(const std::uint8_t* place, std::size_t count);
std::uint16_t SpreadSse2(const LevelCounts& c, unsigned slack);
std::uint16_t SlideSse2(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps);
std::size_t SlideTestingSse2(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                             LevelCounts* each, const double* d, const SpreadThresholds& least,
                             std::uint32_t* maybe);
AboveBits AboveSse2(const LevelCounts& c, unsigned k);
QuartileLevels LocateSse2(const LevelCounts& c);
void QuartileMembersSse2(const std::uint8_t* place, const QuartileLevels& l,
                         std::uint64_t (&in1)[2], std::uint64_t (&in3)[2]);
SeriesSurvey SurveySse2(std::span<const double> rr);

void PlaceAllAvx2(const LevelScale& scale, const double* x, std::size_t count, std::uint8_t* place);
void AbsDifferencesAvx2(const double* x, std::size_t count, double* d);
void AbsDeviationsAvx2(const double* x, const double* med, std::size_t count, double* m);
LevelCounts CountPlacesAvx2(const std::uint8_t* place, std::size_t count);
std::uint16_t SpreadAvx2(const LevelCounts& c, unsigned slack);
std::uint16_t SlideAvx2(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps);
std::size_t SlideTestingAvx2(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                             LevelCounts* each, const double* d, const SpreadThresholds& least,
                             std::uint32_t* maybe);
AboveBits AboveAvx2(const LevelCounts& c, unsigned k);
QuartileLevels LocateAvx2(const LevelCounts& c);
void QuartileMembersAvx2(const std::uint8_t* place, const QuartileLevels& l,
                         std::uint64_t (&in1)[2], std::uint64_t (&in3)[2]);
SeriesSurvey SurveyAvx2(std::span<const double> rr);

void PlaceAllAvx512(const LevelScale& scale, const double* x, std::size_t count,
                    std::uint8_t* place);
LevelCounts CountPlacesAvx512(const std::uint8_t* place, std::size_t count);
std::uint16_t SpreadAvx512(const LevelCounts& c, unsigned slack);
std::uint16_t SlideAvx512(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps);
std::size_t SlideTestingAvx512(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                               LevelCounts* each, const double* d, const SpreadThresholds& least,
                               std::uint32_t* maybe);
AboveBits AboveAvx512(const LevelCounts& c, unsigned k);
QuartileLevels LocateAvx512(const LevelCounts& c);
#endif

}  // namespace vesk::classes::kernels

#endif  // VESK_ENGINE_LEVEL_KERNELS_H_
