// The one JSON writer: members one a line, two spaces a level, numbers in
// their shortest text, null for what does not exist or is not finite, text
// escaped.

#include "writers/json.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace vesk {
namespace {

TEST(JsonWriter, NestedObjectsOneMemberALine) {
  std::string out;
  JsonWriter json(out);
  json.Open("settings");
  json.Text("window", "hann");
  json.Number("segment_seconds", 256.0);
  json.Bool("whole_series", false);
  json.Close();
  json.Open("bands");
  json.Number("lf_hf", std::optional<double>());
  json.Number("lf_nu", std::optional<double>(48.84836862400936));
  json.Count("nn50", std::optional<std::size_t>(321));
  json.Count("nn20", std::optional<std::size_t>());
  json.Counts("dfa_alpha1_n", std::array<std::size_t, 2>{4, 16});
  json.Close();
  json.Open("psd");
  json.Numbers("frequency", std::vector<double>{0, 0.0009765625, 1e-7});
  json.Numbers("power", std::vector<double>{});
  json.Close();
  json.End();
  EXPECT_EQ(out,
            "{\n"
            "  \"settings\": {\n"
            "    \"window\": \"hann\",\n"
            "    \"segment_seconds\": 256,\n"
            "    \"whole_series\": false\n"
            "  },\n"
            "  \"bands\": {\n"
            "    \"lf_hf\": null,\n"
            "    \"lf_nu\": 48.84836862400936,\n"
            "    \"nn50\": 321,\n"
            "    \"nn20\": null,\n"
            "    \"dfa_alpha1_n\": [4, 16]\n"
            "  },\n"
            "  \"psd\": {\n"
            "    \"frequency\": [0, 0.0009765625, 1e-07],\n"
            "    \"power\": []\n"
            "  }\n"
            "}\n");
}

// JSON has no text for nan or inf (and a reader that takes "-nan" would
// take it as a figure): a number that is not finite is null, alone and in
// an array.
TEST(JsonWriter, ANumberThatIsNotFiniteIsNull) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::string out;
  JsonWriter json(out);
  json.Number("vlf", -kNaN);
  json.Number("lf", std::optional<double>(kInf));
  json.Numbers("power", std::vector<double>{1.5, -kInf, kNaN});
  json.End();
  EXPECT_EQ(out, "{\n  \"vlf\": null,\n  \"lf\": null,\n  \"power\": [1.5, null, null]\n}\n");
}

TEST(JsonWriter, TextIsEscaped) {
  std::string out;
  JsonWriter json(out);
  json.Text("name", "a\"b\\c\nd\x01\x7F");
  json.End();
  EXPECT_EQ(out, "{\n  \"name\": \"a\\\"b\\\\c\\u000Ad\\u0001\x7F\"\n}\n");
}

}  // namespace
}  // namespace vesk
