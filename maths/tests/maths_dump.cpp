// Reads "NAME X [Y]" lines (the doubles as 16 hexadecimal digits of their
// bits) and writes each result's bits on a line of its own, for
// compare_with_mpmath.py.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "maths/elementary.h"

namespace {

double FromBits(const char* hex) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(std::strtoull(hex, nullptr, 16)));
}

}  // namespace

int main() {
  char name[16], x[32], y[32];
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    const int fields = std::sscanf(line, "%15s %31s %31s", name, x, y);
    if (fields < 2) continue;
    const double a = FromBits(x);
    double r = 0.0;
    using namespace vesk::maths;
    if (std::strcmp(name, "exp") == 0) r = Exp(a);
    else if (std::strcmp(name, "log") == 0) r = Log(a);
    else if (std::strcmp(name, "log2") == 0) r = Log2(a);
    else if (std::strcmp(name, "log10") == 0) r = Log10(a);
    else if (std::strcmp(name, "sin") == 0) r = Sin(a);
    else if (std::strcmp(name, "cos") == 0) r = Cos(a);
    else if (std::strcmp(name, "asin") == 0) r = Asin(a);
    else if (std::strcmp(name, "atan2") == 0 && fields == 3) r = Atan2(a, FromBits(y));
    else {
      std::fprintf(stderr, "maths_dump: unknown line: %s", line);
      return 2;
    }
    std::printf("%016llx\n",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(r)));
  }
  return 0;
}
