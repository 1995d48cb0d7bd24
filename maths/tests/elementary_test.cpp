// The elementary functions give the same bits on every build: each one's
// results over a fixed sweep of its domain, hashed, against the hash the
// Linux build gave. The Windows build runs this under Wine, the sanitizer
// builds with Clang; a change of a function's bits (a new table, another
// order of operations, a contraction into a fused multiply-add) fails here
// on every build until the hashes are written anew, and then
// compare_with_mpmath.py says whether the new bits are still faithful.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>

#include "maths/elementary.h"

namespace vesk::maths {
namespace {

// splitmix64: the same sequence everywhere.
struct Sequence {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi): 53 random bits scaled (exact steps only).
  double Uniform(double lo, double hi) {
    const double unit = static_cast<double>(Next() >> 11) * 0x1p-53;
    return lo + (hi - lo) * unit;
  }
  // Any double of the binades [2^lo, 2^hi), with a random sign if asked.
  double Binades(int lo, int hi, bool sign) {
    const std::uint64_t r = Next();
    const auto e = static_cast<std::uint64_t>(lo + 1023 + static_cast<int>(r % (hi - lo)));
    const std::uint64_t s = sign && (r & (1u << 20)) ? std::uint64_t{1} << 63 : 0;
    return std::bit_cast<double>(s | e << 52 | (Next() & 0x000fffffffffffffu));
  }
};

struct Sweep {
  const char* name;
  std::function<double(Sequence&)> value;  // the function at arguments drawn from the sequence
  std::uint64_t hash;                      // of the Linux build
};

// FNV-1a over the results' bits.
std::uint64_t HashOf(const Sweep& sweep) {
  Sequence sequence{0x5eed};
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t b = std::bit_cast<std::uint64_t>(sweep.value(sequence));
    for (int k = 0; k < 8; ++k, b >>= 8) hash = (hash ^ (b & 0xff)) * 0x100000001b3u;
  }
  return hash;
}

TEST(ElementaryFunctions, GiveTheSameBitsOnEveryBuild) {
  constexpr double kTwoPi = 2 * 3.141592653589793;
  const Sweep sweeps[] = {
      {"Exp near 0", [](Sequence& s) { return Exp(s.Uniform(-40.0, 5.0)); }, 0xec31091295933679u},
      {"Exp", [](Sequence& s) { return Exp(s.Uniform(-745.2, 709.78)); }, 0x433c3df77266edd0u},
      {"Log", [](Sequence& s) { return Log(s.Binades(-1022, 1024, false)); }, 0x945ca9f21be0f44au},
      {"Log near 1", [](Sequence& s) { return Log(s.Uniform(0.9, 1.1)); }, 0x662afe7235fe00ffu},
      {"Log2", [](Sequence& s) { return Log2(s.Binades(-1022, 1024, false)); }, 0xacca758b513cb9c4u},
      {"Log10", [](Sequence& s) { return Log10(s.Binades(-1022, 1024, false)); }, 0x26f1683fb2af5ccu},
      {"Sin", [](Sequence& s) { return Sin(s.Uniform(-kTwoPi, kTwoPi)); }, 0xeb0cd7db236f4667u},
      {"Sin, any", [](Sequence& s) { return Sin(s.Binades(-30, 1024, true)); }, 0x9f464177d41bae63u},
      {"Cos", [](Sequence& s) { return Cos(s.Uniform(-kTwoPi, kTwoPi)); }, 0xb6a8560439bf42e2u},
      {"Cos, any", [](Sequence& s) { return Cos(s.Binades(-30, 1024, true)); }, 0xee227b70c185ac0au},
      {"Asin", [](Sequence& s) { return Asin(s.Uniform(-1.0, 1.0)); }, 0x772b2ca880f0c460u},
      {"Atan2",
       [](Sequence& s) {
         const double y = s.Uniform(-10.0, 10.0);
         return Atan2(y, s.Uniform(-10.0, 10.0));
       },
       0x85a99bd8e1149158u},
      {"Atan2, any",
       [](Sequence& s) {
         const double y = s.Binades(-1022, 1024, true);
         return Atan2(y, s.Binades(-1022, 1024, true));
       },
       0x48145f20971f52a0u},
  };
  for (const Sweep& sweep : sweeps) {
    const std::uint64_t hash = HashOf(sweep);
    EXPECT_EQ(hash, sweep.hash) << sweep.name << ": 0x" << std::hex << hash;
  }
}

}  // namespace
}  // namespace vesk::maths
