// The parser on every truncation of the resources compiled from ui/vesk.rc,
// a real input next to the hand-made ones of platform/res/tests. Each
// truncated input is copied into a buffer of exactly its length, so that a
// read past the end is a heap overflow the asan build reports.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/res/resources.h"
#include "platform/res/tests/byte_writer.h"

namespace vesk::platform {
namespace {

using testing::Prefix;

TEST(ParseDialogTemplate, EveryTruncationOfTheCompiledDialogsIsRejected) {
  for (std::uint16_t id : {std::uint16_t{101}, std::uint16_t{104}}) {
    const auto data = FindResource(EmbeddedResources(), kResourceTypeDialog, id);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(ParseDialogTemplate(Prefix(*data, data->size())).has_value());
    for (std::size_t length = 0; length < data->size(); ++length) {
      EXPECT_FALSE(ParseDialogTemplate(Prefix(*data, length)).has_value())
          << "dialog " << id << ": " << length << " of " << data->size() << " bytes";
    }
  }
}

// A prefix of the compiled file parses only where an entry ends (with or
// without its padding), and then yields exactly the entries before that
// point; every other length is rejected.
TEST(ParseResourceFile, EveryTruncationOfTheCompiledFileIsRejectedOrAPrefix) {
  const auto file = EmbeddedResources();
  const auto all = ParseResourceFile(file);
  ASSERT_TRUE(all.has_value());
  ASSERT_FALSE(all->empty());

  // Where each entry's data ends, relative to the file.
  std::vector<std::size_t> dataEnds;
  for (const ResourceEntry& entry : *all) {
    dataEnds.push_back(static_cast<std::size_t>(entry.data.data() - file.data()) +
                       entry.data.size());
  }
  constexpr std::size_t kOpening = 32;
  for (std::size_t length = 0; length < file.size(); ++length) {
    std::size_t complete = 0;  // entries wholly inside the prefix
    bool atBoundary = length == kOpening;
    for (std::size_t i = 0; i < dataEnds.size(); ++i) {
      if (dataEnds[i] <= length) complete = i + 1;
      if (length >= dataEnds[i] && length <= (dataEnds[i] + 3) / 4 * 4) atBoundary = true;
    }
    const auto prefix = Prefix(file, length);
    const auto parsed = ParseResourceFile(prefix);
    if (!atBoundary) {
      EXPECT_FALSE(parsed.has_value()) << length << " of " << file.size() << " bytes";
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << length << " of " << file.size() << " bytes";
    ASSERT_EQ(parsed->size(), complete) << length;
    for (std::size_t i = 0; i < complete; ++i) {
      EXPECT_EQ((*parsed)[i].type, (*all)[i].type);
      EXPECT_EQ((*parsed)[i].name, (*all)[i].name);
      EXPECT_EQ((*parsed)[i].data.size(), (*all)[i].data.size());
    }
  }
}

}  // namespace
}  // namespace vesk::platform
