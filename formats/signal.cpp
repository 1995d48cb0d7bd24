// The choice of a channel. See signal.h.

#include "formats/signal.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "formats/text_lines.h"

namespace vesk {
namespace {

// Finds one channel in a list of names, either the one a user's text asks for or, without a wish,
// the first that is named like an ECG lead. Both ways compare letters without regard to ASCII case
// through the same helper. Results are indices from 0, while the user's numbers and the messages
// count from 1.
bool SameInAnyCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string ChannelList(std::span<const std::string> names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(i + 1) + " " + formats::Quoted(names[i]);
  }
  return names.empty() ? "none" : list;
}

bool IsEcgLead(std::string_view word) {
  constexpr std::array<std::string_view, 15> kLeads = {"MLII", "II", "ECG", "EKG", "V1",
                                                       "V2",   "V3", "V4",  "V5",  "V6",
                                                       "I",    "III", "aVR", "aVL", "aVF"};
  return std::any_of(kLeads.begin(), kLeads.end(),
                     [&](std::string_view lead) { return SameInAnyCase(word, lead); });
}

}  // namespace

std::optional<std::size_t> ChooseChannel(std::span<const std::string> names,
                                         std::string_view choice, std::string& error) {
  std::size_t number = 0;
  const auto [end, ec] = std::from_chars(choice.data(), choice.data() + choice.size(), number);
  // The whole text must be a number: "2x" goes on to the names, as does a number too large for
  // size_t. A number that parses is settled here, in range or not, so a channel named "2" is
  // reached by its position.
  if (ec == std::errc() && end == choice.data() + choice.size() && !choice.empty()) {
    if (number >= 1 && number <= names.size()) return number - 1;
    error = "no channel " + std::string(choice) + ": the channels are " + ChannelList(names);
    return std::nullopt;
  }
  // An exact match is tried first, so "ecg" finds its own channel even when an "ECG" stands before
  // it.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == choice) return i;
  }
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!SameInAnyCase(names[i], choice)) continue;
    if (found) {
      error = "channel " + formats::Quoted(choice) + " names several channels (" +
              std::to_string(*found + 1) + " and " + std::to_string(i + 1) +
              "): choose one by its number";
      return std::nullopt;
    }
    found = i;
  }
  if (!found) {
    error = "no channel " + formats::Quoted(choice) + ": the channels are " + ChannelList(names);
  }
  return found;
}

std::size_t DefaultEcgChannel(std::span<const std::string> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    if (IsEcgLead(formats::Trim(name))) return i;
    std::size_t start = 0;
    // In "Lead II" the word "Lead" fails and "II" matches. Adjacent separators give an empty word,
    // which is skipped, and the last word sets start to size + 1, which ends the loop.
    while (start <= name.size()) {
      std::size_t stop = name.find_first_of(" _-.\t", start);
      if (stop == std::string_view::npos) stop = name.size();
      if (stop > start && IsEcgLead(name.substr(start, stop - start))) return i;
      start = stop + 1;
    }
  }
  return 0;
}

}  // namespace vesk
