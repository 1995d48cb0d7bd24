// The elementary functions of maths/ beside the C library's, each over 4096
// arguments of the domain its callers use: exp of the Lomb-Scargle
// Gaussian's (negative, to -250), log of band powers and fluctuations, sin
// and cos of windows, phases and twiddles (within two turns), atan2 of
// Lomb-Scargle's sums, asin of the smoothness priors' cut-off. Time per call.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "maths/elementary.h"

namespace {

constexpr std::size_t kCount = 4096;

std::vector<double> Uniform(double lo, double hi, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> v(kCount);
  for (double& x : v) x = u(rng);
  return v;
}

// Each call through a pointer, the C library's too.
void Unary(benchmark::State& state, double (*f)(double), double lo, double hi) {
  const std::vector<double> x = Uniform(lo, hi, 7);
  for (auto _ : state) {
    double sum = 0.0;
    for (const double v : x) sum += f(v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

void Binary(benchmark::State& state, double (*f)(double, double)) {
  const std::vector<double> y = Uniform(-100.0, 100.0, 7), x = Uniform(-100.0, 100.0, 8);
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t i = 0; i < kCount; ++i) sum += f(y[i], x[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

double StdExp(double x) { return std::exp(x); }
double StdLog(double x) { return std::log(x); }
double StdSin(double x) { return std::sin(x); }
double StdCos(double x) { return std::cos(x); }
double StdAsin(double x) { return std::asin(x); }
double StdAtan2(double y, double x) { return std::atan2(y, x); }

constexpr double kTwoTurns = 4 * 3.141592653589793;

BENCHMARK_CAPTURE(Unary, maths_exp, vesk::maths::Exp, -250.0, 0.0);
BENCHMARK_CAPTURE(Unary, std_exp, StdExp, -250.0, 0.0);
BENCHMARK_CAPTURE(Unary, maths_log, vesk::maths::Log, 1e-3, 1e6);
BENCHMARK_CAPTURE(Unary, std_log, StdLog, 1e-3, 1e6);
BENCHMARK_CAPTURE(Unary, maths_sin, vesk::maths::Sin, -kTwoTurns, kTwoTurns);
BENCHMARK_CAPTURE(Unary, std_sin, StdSin, -kTwoTurns, kTwoTurns);
BENCHMARK_CAPTURE(Unary, maths_cos, vesk::maths::Cos, -kTwoTurns, kTwoTurns);
BENCHMARK_CAPTURE(Unary, std_cos, StdCos, -kTwoTurns, kTwoTurns);
BENCHMARK_CAPTURE(Unary, maths_asin, vesk::maths::Asin, 0.0, 1.0);
BENCHMARK_CAPTURE(Unary, std_asin, StdAsin, 0.0, 1.0);
BENCHMARK_CAPTURE(Binary, maths_atan2, vesk::maths::Atan2);
BENCHMARK_CAPTURE(Binary, std_atan2, StdAtan2);

}  // namespace

BENCHMARK_MAIN();
