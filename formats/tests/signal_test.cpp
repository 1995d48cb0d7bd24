// The choice of a channel by name or number, and the default ECG lead.

#include "formats/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

TEST(SignalChannels, ChosenByNumberNameOrNameInAnyCase) {
  const std::vector<std::string> names = {"MLII", "V5", "ii", "II", "Resp. Imp."};
  struct Case {
    const char* choice;
    int index;  // -1: refused
    const char* message;
  };
  const Case cases[] = {
      {"1", 0, ""},
      {"5", 4, ""},
      {"V5", 1, ""},
      {"v5", 1, ""},            // one name in any case
      {"II", 3, ""},            // the exact name before any other
      {"Ii", -1, "names several channels (3 and 4)"},
      {"Resp. Imp.", 4, ""},
      {"0", -1, "no channel 0: the channels are 1 \"MLII\", 2 \"V5\""},
      {"6", -1, "no channel 6"},
      {"V6", -1, "no channel \"V6\""},
      {"", -1, "no channel \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    std::string error;
    const auto chosen = ChooseChannel(names, c.choice, error);
    if (c.index < 0) {
      EXPECT_FALSE(chosen);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    } else {
      ASSERT_TRUE(chosen) << error;
      EXPECT_EQ(*chosen, static_cast<std::size_t>(c.index));
    }
  }
}

TEST(SignalChannels, TheDefaultIsTheFirstNamedLikeAnEcgLead) {
  using Names = std::vector<std::string>;
  struct Case {
    Names names;
    std::size_t index;
  };
  const Case cases[] = {
      {{"MLII", "V5"}, 0},
      {{"ART", "ECG lead II", "PAP"}, 1},                     // a word of the name
      {{"Direct_1", "Abdomen_1"}, 0},                         // none: the first
      {{"Resp. Imp.", "i", "ii"}, 1},                         // in any case
      {{"EEG Fpz-Cz", "EKG"}, 1},
      {{"squarewave", "sine 1 Hz", "V1-V2"}, 2},              // split at "-"
      {{"MLIII", "VI", "aVR"}, 2},                            // not named like a lead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    EXPECT_EQ(DefaultEcgChannel(c.names), c.index);
  }
}

}  // namespace
}  // namespace vesk
