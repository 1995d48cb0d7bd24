// The constants of the elementary functions, written by make_tables.py
// (mpmath) into tables.cpp. Each is the double nearest to the value named;
// a "head, tail" pair is that double and the double nearest to what is left,
// so the pair holds the value to about 2^-106 of it. The heads of the
// argument reductions have trailing zeros where a product by an integer must
// be exact: the comments in exp.cpp, log.cpp and sin_cos.cpp say how many.

#ifndef VESK_MATHS_TABLES_H_
#define VESK_MATHS_TABLES_H_

#include <cstdint>

namespace vesk::maths::tables {

// exp
extern const double kExpInvStep;    // 32 / ln 2
extern const double kExpStepHead;   // ln 2 / 32 to 37 bits
extern const double kExpStepTail;   // ln 2 / 32 - kExpStepHead
extern const double kExp2Fraction[64];  // 2^(j / 32) for j = 0 .. 31: [2j] head, [2j + 1] tail

// log
extern const double kLn2Head;       // ln 2, a multiple of 2^-42
extern const double kLn2Tail;
extern const double kLogTable[258];  // ln(1 + j / 128), j = 0 .. 128: [2j] a multiple of 2^-42, [2j + 1] the rest
extern const double kInvLn10Head, kInvLn10Tail;  // 1 / ln 10
extern const double kInvLn2Head, kInvLn2Tail;    // 1 / ln 2

// sin, cos, atan
extern const double kTwoOverPi;     // 2 / pi
extern const double kHalfPi1, kHalfPi2, kHalfPi3;  // pi / 2 in parts of 33 bits,
extern const double kHalfPi4;                      // and the rest to 53
extern const double kHalfPiShort1, kHalfPiShort2;  // pi / 2 in parts of 43 bits,
extern const double kHalfPiShort3;                 // and the rest to 53
extern const double kHalfPiHead, kHalfPiTail;      // pi / 2
extern const double kPiHead, kPiTail;              // pi
extern const double kSinCosTable[204];  // j = 0 .. 50: [4j] sin(j / 64) head, [4j + 1] tail,
                                        // [4j + 2] cos(j / 64) head, [4j + 3] tail
extern const double kAtanTable[258];    // atan(j / 128), j = 0 .. 128: [2j] head, [2j + 1] tail
extern const std::uint32_t kTwoOverPiBits[40];  // 2 / pi = sum of [c] 2^(-32 (c + 1))

}  // namespace vesk::maths::tables

#endif  // VESK_MATHS_TABLES_H_
