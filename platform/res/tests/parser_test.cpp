// The .res and dialog template parser on hand-made bytes: both template
// formats with every kind of field, string ids, malformed headers, and every
// truncation of hand-made inputs (the compiled vesk.rc's truncations are
// tested in ui/tests). Each truncated input is copied into a buffer of
// exactly its length, so that a read past the end is a heap overflow the
// asan build reports.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/res/resources.h"
#include "platform/res/tests/byte_writer.h"

namespace vesk::platform {
namespace {

using testing::ByteWriter;
using testing::EmptyResEntry;
using testing::Prefix;
using testing::ResEntry;

// Joins the parts end to end and adds no padding. ParseResourceFile counts alignment from the
// start of the file, so a part followed by another entry must itself end on a DWORD boundary, as
// the entries built here do.
std::vector<std::byte> Concat(std::initializer_list<std::vector<std::byte>> parts) {
  std::vector<std::byte> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(Utf16ToUtf8, EncodesEachRangeAndReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string_view in;
    std::string_view out;
  };
  // The surrogate pair case, worked through: U+1F493 is stored as the units D83D DC93, and 0x10000
  // + (0x3D << 10) + 0x93 gives 0x1F493. Its six-bit groups then become F0 9F 92 93.
  const Case cases[] = {
      {u"", ""},
      {u"Vesk 1/100", "Vesk 1/100"},
      {u"\u00e9", "\xC3\xA9"},                        // two bytes
      {u"\u5fc3\u62cd", "\xE5\xBF\x83\xE6\x8B\x8D"},  // 心拍, three bytes each
      {u"\uff7a\u3000", "\xEF\xBD\xBA\xE3\x80\x80"},  // halfwidth ｺ, ideographic space
      {u"\U0001F493", "\xF0\x9F\x92\x93"},            // a surrogate pair, four bytes
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},            // the last code point
      {u"a\xD800", "a\xEF\xBF\xBD"},                  // high surrogate at the end
      {u"\xD800"
       u"b",
       "\xEF\xBF\xBD"
       "b"},                                          // high surrogate, no low after it
      {u"\xDC00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // low before high: two strays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.in), c.out) << "case with " << c.in.size() << " units";
  }
}

// An extended template with every optional part: help ids, a menu by name,
// a class by ordinal, the font block, items whose class is an atom or a
// name, whose title is text or an ordinal, with and without creation data.
std::vector<std::byte> ExtendedTemplate() {
  ByteWriter w;
  // Version 1 with signature 0xFFFF is what sends ParseDialogTemplate to the extended layout. The
  // style has bit 0x40 set; with that bit clear, the font block below would be read as the start
  // of the first item.
  w.Word(1).Word(0xFFFF).Dword(7).Dword(0x10000).Dword(0x80C800C0);  // DS_SETFONT set
  // The item count comes before the position and must match the items appended below. The x of -2
  // is stored as 0xFFFE and checks that coordinates are read as signed.
  w.Word(3).Word(static_cast<std::uint16_t>(-2)).Word(3).Word(100).Word(50);
  w.String(u"MENU1").Ordinal(0x20).String(u"T\u00eftle");
  w.Word(11).Word(700).Byte(1).Byte(128).String(u"Face");
  // The font block ends at byte 70, so two padding bytes put the first item at 72. The extended
  // layout stores help id, extended style, then style; the older one has no help id and puts style
  // first.
  w.Align4().Dword(9).Dword(0x200).Dword(0x50010001).Word(1).Word(2).Word(30).Word(14);
  w.Dword(1000).Ordinal(0x80).String(u"OK").Word(0);
  w.Align4().Dword(0).Dword(0).Dword(0x50000000).Word(5).Word(6).Word(7).Word(8);
  // The id 0xFFFFFFFF must come back as -1. The creation-data size here counts only the data, so 3
  // means three bytes, which end at byte 157 and leave the next item to start at 160.
  w.Dword(0xFFFFFFFF).String(u"MyClass").Ordinal(107).Word(3).Byte(0xAA).Byte(0xBB).Byte(0xCC);
  w.Align4().Dword(0).Dword(0).Dword(0x50000000).Word(0).Word(0).Word(1).Word(1);
  // An empty title is a single zero word. Items are read without the zero-means-none rule, so it
  // decodes as empty text and not as ordinal 0.
  w.Dword(2000).Ordinal(0x82).String(u"").Word(0);
  return w.bytes();
}

TEST(ParseDialogTemplate, ReadsEveryFieldOfAnExtendedTemplate) {
  const auto dialog = ParseDialogTemplate(ExtendedTemplate());
  // The checks below dereference the optional, so the test has to stop here if parsing failed.
  ASSERT_TRUE(dialog.has_value());
  EXPECT_TRUE(dialog->extended);
  EXPECT_EQ(dialog->helpId, 7u);
  EXPECT_EQ(dialog->exStyle, 0x10000u);
  EXPECT_EQ(dialog->style, 0x80C800C0u);
  EXPECT_EQ(dialog->x, -2);
  EXPECT_EQ(dialog->y, 3);
  EXPECT_EQ(dialog->cx, 100);
  EXPECT_EQ(dialog->cy, 50);
  // ResourceId equality compares the kind of id as well as its value, and it is case-sensitive,
  // unlike the matching in FindResource.
  EXPECT_EQ(dialog->menu, ResourceId{std::u16string(u"MENU1")});
  EXPECT_EQ(dialog->windowClass, ResourceId{std::uint16_t{0x20}});
  EXPECT_EQ(dialog->title, "T\xC3\xAFtle");
  EXPECT_EQ(dialog->pointSize, 11);
  EXPECT_EQ(dialog->weight, 700);
  EXPECT_TRUE(dialog->italic);
  EXPECT_EQ(dialog->charset, 128);
  EXPECT_EQ(dialog->typeface, "Face");
  ASSERT_EQ(dialog->items.size(), 3u);

  const DialogItemTemplate& ok = dialog->items[0];
  EXPECT_EQ(ok.helpId, 9u);
  EXPECT_EQ(ok.exStyle, 0x200u);
  EXPECT_EQ(ok.style, 0x50010001u);
  EXPECT_EQ(ok.x, 1);
  EXPECT_EQ(ok.y, 2);
  EXPECT_EQ(ok.cx, 30);
  EXPECT_EQ(ok.cy, 14);
  EXPECT_EQ(ok.id, 1000);
  EXPECT_EQ(ok.classAtom, 0x80);
  EXPECT_EQ(ok.className, "");
  EXPECT_EQ(ok.text, "OK");
  EXPECT_FALSE(ok.textOrdinal.has_value());
  EXPECT_TRUE(ok.creationData.empty());

  const DialogItemTemplate& custom = dialog->items[1];
  EXPECT_EQ(custom.id, -1);
  EXPECT_EQ(custom.classAtom, 0);
  EXPECT_EQ(custom.className, "MyClass");
  EXPECT_EQ(custom.text, "");
  EXPECT_EQ(custom.textOrdinal, std::optional<std::uint16_t>(107));
  EXPECT_EQ(custom.creationData,
            (std::vector<std::byte>{std::byte{0xAA}, std::byte{0xBB}, std::byte{0xCC}}));

  // The third item starts on the DWORD boundary after three bytes of data.
  EXPECT_EQ(dialog->items[2].id, 2000);
  EXPECT_EQ(dialog->items[2].classAtom, 0x82);
}

// The older DLGTEMPLATE: no help ids, a WORD id, font with size and name
// only, and a creation-data size that counts its own WORD.
std::vector<std::byte> ClassicTemplate() {
  ByteWriter w;
  // The first two words here are 0x0040 and 0x80C8. They are not the pair 1 and 0xFFFF, so the
  // parser takes the older layout and reads them as the style.
  w.Dword(0x80C80040).Dword(0x100).Word(2).Word(10).Word(20).Word(200).Word(100);
  // The menu and the class are one zero word each. Both fields are read with zero meaning none, so
  // each yields ordinal 0 and takes up no second word.
  w.Word(0).Word(0).String(u"Classic");
  w.Word(8).String(u"MS Shell Dlg");
  // The id is a WORD in this layout, and 0xFFFF has to be sign-extended to give -1 in the 32-bit
  // field.
  w.Align4().Dword(0x50010000).Dword(0).Word(4).Word(4).Word(40).Word(12).Word(0xFFFF);
  // The size 4 covers its own two bytes and the two data bytes, so the parser takes 4 - 2 = 2
  // bytes.
  w.Ordinal(0x81).String(u"text").Word(4).Byte(1).Byte(2);
  w.Align4().Dword(0x50000000).Dword(0).Word(4).Word(20).Word(40).Word(12).Word(3);
  // A size of 0 means no creation data and is the one value that does not count its own WORD.
  w.String(u"Custom").Ordinal(5).Word(0);
  return w.bytes();
}

TEST(ParseDialogTemplate, ReadsTheOlderTemplate) {
  const auto dialog = ParseDialogTemplate(ClassicTemplate());
  ASSERT_TRUE(dialog.has_value());
  EXPECT_FALSE(dialog->extended);
  EXPECT_EQ(dialog->style, 0x80C80040u);
  EXPECT_EQ(dialog->exStyle, 0x100u);
  EXPECT_EQ(dialog->x, 10);
  EXPECT_EQ(dialog->cy, 100);
  EXPECT_EQ(dialog->menu, ResourceId{std::uint16_t{0}});
  EXPECT_EQ(dialog->windowClass, ResourceId{std::uint16_t{0}});
  EXPECT_EQ(dialog->title, "Classic");
  EXPECT_EQ(dialog->pointSize, 8);
  EXPECT_EQ(dialog->weight, 0);
  EXPECT_EQ(dialog->typeface, "MS Shell Dlg");
  ASSERT_EQ(dialog->items.size(), 2u);
  EXPECT_EQ(dialog->items[0].id, -1);
  EXPECT_EQ(dialog->items[0].classAtom, 0x81);
  EXPECT_EQ(dialog->items[0].text, "text");
  EXPECT_EQ(dialog->items[0].creationData, (std::vector<std::byte>{std::byte{1}, std::byte{2}}));
  EXPECT_EQ(dialog->items[1].id, 3);
  EXPECT_EQ(dialog->items[1].className, "Custom");
  EXPECT_EQ(dialog->items[1].textOrdinal, std::optional<std::uint16_t>(5));
}

TEST(ParseDialogTemplate, WithoutSetFontThereIsNoFontBlock) {
  ByteWriter w;
  // Bit 0x40 is clear in this style and the item count is 0. The bytes end right after the title,
  // so an attempt to read a font block would fail the parse.
  w.Word(1).Word(0xFFFF).Dword(0).Dword(0).Dword(0x80C00000).Word(0);
  w.Word(0).Word(0).Word(10).Word(10).Word(0).Word(0).String(u"x");
  const auto dialog = ParseDialogTemplate(w.bytes());
  ASSERT_TRUE(dialog.has_value());
  EXPECT_EQ(dialog->title, "x");
  EXPECT_EQ(dialog->pointSize, 0);
  EXPECT_EQ(dialog->typeface, "");
  EXPECT_TRUE(dialog->items.empty());
}

TEST(ParseDialogTemplate, RejectsMalformedTemplates) {
  ByteWriter unterminatedTitle;
  unterminatedTitle.Word(1).Word(0xFFFF).Dword(0).Dword(0).Dword(0).Word(0);
  // The title has two letters and no NUL, so the string reader runs out of bytes.
  unterminatedTitle.Word(0).Word(0).Word(1).Word(1).Word(0).Word(0).Word('a').Word('b');

  ByteWriter moreItemsThanBytes;
  // The count claims 65535 items but the bytes end after the empty title. Items are read one at a
  // time, so the parse fails on the first one.
  moreItemsThanBytes.Word(1).Word(0xFFFF).Dword(0).Dword(0).Dword(0).Word(0xFFFF);
  moreItemsThanBytes.Word(0).Word(0).Word(1).Word(1).Word(0).Word(0).Word(0);

  ByteWriter creationDataPastTheEnd;
  creationDataPastTheEnd.Append(Prefix(ExtendedTemplate(), ExtendedTemplate().size()));
  creationDataPastTheEnd.Align4().Dword(0).Dword(0).Dword(0).Word(0).Word(0).Word(0).Word(0);
  // The size asks for 500 bytes and one follows. This item is reached only once the header's count
  // includes it, since the parser stops after the counted items and ignores what comes after them.
  creationDataPastTheEnd.Dword(1).Ordinal(0x80).Word(0).Word(500).Byte(1);
  // Patch the item count of the copy from 3 to 4.
  std::vector<std::byte> fourItems = creationDataPastTheEnd.bytes();
  // The count follows the version and signature words and three DWORDs, at 4 + 12 = 16. Its high
  // byte, at 17, is already 0.
  fourItems[16] = std::byte{4};

  ByteWriter classicOddDataSize;
  classicOddDataSize.Dword(0).Dword(0).Word(1).Word(0).Word(0).Word(1).Word(1);
  classicOddDataSize.Word(0).Word(0).Word(0);
  classicOddDataSize.Align4().Dword(0).Dword(0).Word(0).Word(0).Word(1).Word(1).Word(1);
  classicOddDataSize.Ordinal(0x80).Word(0).Word(1);  // a size of 1 cannot count its own WORD

  const std::vector<std::byte> cases[] = {
      {},
      {std::byte{1}},
      {std::byte{1}, std::byte{0}, std::byte{0xFF}, std::byte{0xFF}},
      unterminatedTitle.bytes(),
      moreItemsThanBytes.bytes(),
      fourItems,
      classicOddDataSize.bytes(),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(ParseDialogTemplate(cases[i]).has_value()) << "case " << i;
  }
}

TEST(ParseDialogTemplate, EveryTruncationIsRejected) {
  const std::vector<std::byte> inputs[] = {ExtendedTemplate(), ClassicTemplate()};
  for (const auto& input : inputs) {
    // The whole input must parse first; otherwise the rejections below could have a cause other
    // than the truncation.
    ASSERT_TRUE(ParseDialogTemplate(input).has_value());
    // Both inputs end with the last item's size word and no padding, so losing even one byte cuts
    // a required field. Trailing padding in a builder would break this test, because a template
    // without it still parses.
    for (std::size_t length = 0; length < input.size(); ++length) {
      EXPECT_FALSE(ParseDialogTemplate(Prefix(input, length)).has_value())
          << length << " of " << input.size() << " bytes";
    }
  }
}

TEST(ParseResourceFile, ReadsOrdinalAndStringIdsAndFindsThem) {
  ByteWriter named;
  const std::vector<std::byte> payload{std::byte{'h'}, std::byte{'i'}, std::byte{'!'}};
  // HeaderSize: 8 + "MYTYPE" (14) + "HELLO" (12) = 34, padded to 36, + 16.
  named.Dword(3).Dword(52).String(u"MYTYPE").String(u"HELLO").Align4();
  // The fixed fields take 16 bytes, so the payload starts at 52 and ends at 55. One pad byte makes
  // the entry 56 long, and the next one starts at 32 + 56 = 88 in the file.
  named.Dword(0).Word(0x30).Word(0x0409).Dword(0).Dword(0).Append(payload).Align4();
  const std::vector<std::byte> dialogBytes = ExtendedTemplate();
  const auto file = Concat({EmptyResEntry(), named.bytes(), ResEntry(5, 101, dialogBytes)});

  const auto entries = ParseResourceFile(file);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].type, ResourceId{std::u16string(u"MYTYPE")});
  EXPECT_EQ((*entries)[0].name, ResourceId{std::u16string(u"HELLO")});
  EXPECT_EQ((*entries)[0].language, 0x0409);
  EXPECT_EQ((*entries)[0].data.size(), 3u);
  EXPECT_EQ((*entries)[1].type, ResourceId{std::uint16_t{5}});
  EXPECT_EQ((*entries)[1].name, ResourceId{std::uint16_t{101}});
  EXPECT_EQ((*entries)[1].language, 0x0411);
  ASSERT_EQ((*entries)[1].data.size(), dialogBytes.size());
  EXPECT_TRUE(std::equal(dialogBytes.begin(), dialogBytes.end(), (*entries)[1].data.begin()));

  // String ids match without regard to ASCII case, ordinals exactly.
  const auto found = FindResource(file, std::u16string(u"mytype"), std::u16string(u"Hello"));
  ASSERT_TRUE(found.has_value());
  // Compares addresses, not contents: FindResource parses the file again, yet both spans point
  // into the same buffer, so `file` must outlive them.
  EXPECT_EQ(found->data(), (*entries)[0].data.data());
  EXPECT_TRUE(FindResource(file, std::uint16_t{5}, std::uint16_t{101}).has_value());
  EXPECT_FALSE(FindResource(file, std::uint16_t{5}, std::uint16_t{102}).has_value());
  EXPECT_FALSE(FindResource(file, std::uint16_t{6}, std::uint16_t{101}).has_value());
  EXPECT_FALSE(FindResource(file, std::u16string(u"MYTYP"), std::u16string(u"HELLO")).has_value());
  // An ordinal never matches a string, even one that spells the same number.
  EXPECT_FALSE(FindResource(file, std::uint16_t{5}, std::u16string(u"101")).has_value());
}

TEST(ParseResourceFile, AcceptsAMissingPadAfterTheLastEntry) {
  auto file = Concat({EmptyResEntry(), ResEntry(24, 1, {std::byte{'x'}})});
  // The file shrinks from 68 bytes to 65. The data ends at 65, and the parser's rounded-up
  // position of 68 is clamped to the file size, which ends its loop.
  file.resize(file.size() - 3);  // the data byte stays, its padding goes
  const auto entries = ParseResourceFile(file);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].data.size(), 1u);
}

TEST(ParseResourceFile, RejectsMalformedFiles) {
  const auto good = Concat({EmptyResEntry(), ResEntry(24, 1, {std::byte{'x'}})});
  // Overwrites one little-endian DWORD in a copy of `good`. The opening entry has DataSize at 0
  // and HeaderSize at 4; the second entry has them at 32 and 36, and its data starts at 64.
  auto patched = [&](std::size_t offset, std::uint32_t value) {
    auto bytes = good;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = std::byte(value >> (8 * i) & 0xFF);
    return bytes;
  };
  ByteWriter unterminatedName;
  // HeaderSize 24 leaves 16 bytes after the two sizes, which the eight letters fill exactly. The
  // first id therefore reaches the end of the header without a NUL.
  unterminatedName.Append(EmptyResEntry()).Dword(0).Dword(24).Word('A').Word('B').Word('C');
  unterminatedName.Word('D').Word('E').Word('F').Word('G').Word('H');
  ByteWriter shortHeader;  // HeaderSize smaller than its own two DWORDs
  shortHeader.Append(EmptyResEntry()).Dword(0).Dword(4).Dword(0).Dword(0);

  struct Case {
    const char* what;
    std::vector<std::byte> bytes;
  };
  // The limits are close in places. Four bytes remain from offset 64, padding included, so a
  // DataSize of 5 is the smallest that fails. A HeaderSize of 28 cuts off just the last DWORD of
  // the header.
  const Case cases[] = {
      {"empty", {}},
      {"no opening empty entry", ResEntry(24, 1, {std::byte{'x'}})},
      {"opening entry with data", patched(0, 1)},
      {"opening entry with a longer header", patched(4, 36)},
      {"DataSize past the end", patched(32, 5)},
      {"HeaderSize past the end", patched(36, 64)},
      {"HeaderSize shorter than the fields", patched(36, 28)},
      {"HeaderSize smaller than its own fields", shortHeader.bytes()},
      {"name not terminated within the header", unterminatedName.bytes()},
      {"trailing garbage", Concat({good, {std::byte{1}, std::byte{2}}})},
  };
  // Shows that the patched cases fail because of their one changed field.
  ASSERT_TRUE(ParseResourceFile(good).has_value());
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseResourceFile(c.bytes).has_value()) << c.what;
    // A lookup parses the whole file first, so it fails even in the trailing garbage case, where
    // the requested entry itself is intact.
    EXPECT_FALSE(FindResource(c.bytes, std::uint16_t{24}, std::uint16_t{1}).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace vesk::platform
