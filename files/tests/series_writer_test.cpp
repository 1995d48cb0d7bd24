// The series writer: the lines of the run writer, in blocks, on threads.

#include "files/series_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/number_format.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(WriteSeries, WritesTheSameLinesAsTheRunWriterAcrossBlocks) {
  std::vector<double> values;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {  // more than one block of text
    values.push_back(800.0 + i / 7.0);
    expected += FormatNumber(values.back(), 6) + "\r\n";
  }
  std::ostringstream out(std::ios::binary);
  ASSERT_TRUE(WriteSeries(out, values, 6));
  EXPECT_EQ(out.str(), expected);

  std::ostringstream seventeen(std::ios::binary);
  ASSERT_TRUE(WriteSeries(seventeen, std::vector<double>{0.1, 1e17}, 17));
  EXPECT_EQ(seventeen.str(), "0.10000000000000001\r\n1e+017\r\n");
}

// The text is cut into blocks by count (their size by the number of
// threads) and shared among the threads; wherever the cuts fall, it must be
// the lines in order. Values of many magnitudes, so
// the lines differ in length.
TEST(WriteSeries, TextDoesNotDependOnTheThreads) {
  std::vector<std::size_t> counts = {
      0, 1, 2, 3, 2 * kMinValuesPerThread - 1, 2 * kMinValuesPerThread};
  for (const unsigned threads : {1u, 3u, 7u}) {  // each size of block
    const std::size_t block = ValuesPerBlock(threads);
    for (const std::size_t k :
         {block - 1, block, block + 1, 2 * block - 1, 2 * block, 2 * block + 1, 3 * block + 1}) {
      counts.push_back(k);
    }
  }
  counts.push_back(7 * ValuesPerBlock(7) + 5);
  const std::size_t most = *std::max_element(counts.begin(), counts.end());
  std::mt19937_64 rng(20240229);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-7, 8);
  std::vector<double> values(most);
  std::string expected;
  std::vector<std::size_t> ends = {0};  // ends[k]: length of the first k lines
  for (double& v : values) {
    v = mantissa(rng) * std::pow(10.0, exponent(rng)) * (rng() % 5 == 0 ? -1.0 : 1.0);
    expected += FormatNumber(v, 6) + "\r\n";
    ends.push_back(expected.size());
  }
  for (const unsigned threads : {0u, 1u, 2u, 3u, 7u}) {
    for (const std::size_t count : counts) {
      std::ostringstream out(std::ios::binary);
      ASSERT_TRUE(WriteSeries(out, std::span(values).first(count), 6, threads));
      EXPECT_TRUE(out.str() == std::string_view(expected).substr(0, ends[count]))
          << count << " values, " << threads << " threads";
    }
  }
}

// A block whose values cannot be had still goes through the queue: the
// blocks after it are passed over, no thread is left waiting for a buffer,
// and the exception comes back to the caller.
TEST(WriteSeries, AnExceptionFromTheSourceComesBackOnce) {
  struct Refused {};
  const SeriesSource source = [](std::size_t first, std::span<double> out) {
    if (first >= 2 * ValuesPerBlock(7)) throw Refused{};
    std::fill(out.begin(), out.end(), 1.0);
  };
  for (const unsigned threads : {1u, 2u, 3u, 7u}) {
    std::ostringstream out(std::ios::binary);
    EXPECT_THROW(WriteSeries(out, 9 * ValuesPerBlock(1), source, 6, threads), Refused) << threads;
  }
}

TEST(WriteSeries, FailureIsReported) {
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_FALSE(WriteSeries(failed, std::vector<double>{1.0}, 6));
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  std::ofstream full("/dev/full", std::ios::binary);
  EXPECT_FALSE(WriteSeries(full, std::vector<double>(10, 1.0), 6));
  std::ofstream fullToo("/dev/full", std::ios::binary);
  EXPECT_FALSE(WriteSeries(fullToo, std::vector<double>(3 * ValuesPerBlock(2), 1.0), 6, 2));
}

}  // namespace
}  // namespace vesk
