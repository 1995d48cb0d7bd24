// Recordings made up for tests that need many inputs or a long one.

#ifndef VESK_TESTS_SUPPORT_GENERATED_RECORDINGS_H_
#define VESK_TESTS_SUPPORT_GENERATED_RECORDINGS_H_

#include <cstdint>
#include <string>

namespace vesk::test_support {

// A plain text of `beats` intervals in whole ms, one a line, drawn evenly
// from 650 to 949 by a xorshift generator seeded with `seed`: the same text
// on every platform, and irregular enough that some intervals are flagged.
inline std::string IrregularRecording(int beats, unsigned seed) {
  std::string text;
  std::uint64_t state = 88172645463325252u ^ seed;
  for (int i = 0; i < beats; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    text += std::to_string(650 + state % 300) + "\n";
  }
  return text;
}

}  // namespace vesk::test_support

#endif  // VESK_TESTS_SUPPORT_GENERATED_RECORDINGS_H_
