// The resources compiled from ui/vesk.rc, as embedded in the executable,
// against the dialogs' layout: every field of both templates, the icon
// group's images, the manifest, and that nothing else is in the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/res/resources.h"
#include "ui/resource.h"

namespace vesk::platform {
namespace {

// Documented values of the styles the templates use.
constexpr std::uint32_t kWsPopup = 0x80000000;
constexpr std::uint32_t kWsChild = 0x40000000;
constexpr std::uint32_t kWsVisible = 0x10000000;
constexpr std::uint32_t kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsBorder = 0x00800000;
constexpr std::uint32_t kWsVscroll = 0x00200000;
constexpr std::uint32_t kWsSysmenu = 0x00080000;
constexpr std::uint32_t kWsGroup = 0x00020000;
constexpr std::uint32_t kWsTabstop = 0x00010000;
constexpr std::uint32_t kWsExClientEdge = 0x00000200;
constexpr std::uint32_t kWsExControlParent = 0x00010000;
constexpr std::uint32_t kDsSetFont = 0x0040;
constexpr std::uint32_t kDsModalFrame = 0x0080;
constexpr std::uint32_t kDsCenter = 0x0800;
constexpr std::uint32_t kBsPushButton = 0x0000;
constexpr std::uint32_t kBsDefPushButton = 0x0001;
constexpr std::uint32_t kBsGroupBox = 0x0007;
constexpr std::uint32_t kBsAutoRadioButton = 0x0009;
constexpr std::uint32_t kBsPushLike = 0x1000;
constexpr std::uint32_t kEsMultiline = 0x0004;
constexpr std::uint32_t kEsAutoHscroll = 0x0080;
constexpr std::uint32_t kEsReadOnly = 0x0800;
constexpr std::uint32_t kEsWantReturn = 0x1000;

constexpr std::uint16_t kButton = 0x0080;
constexpr std::uint16_t kEdit = 0x0081;
constexpr std::uint16_t kJapanese = 0x0411;  // LANG_JAPANESE, SUBLANG_DEFAULT
constexpr std::uint16_t kResourceTypeVersion = 16;
constexpr std::uint16_t kManifestId = 1;  // CREATEPROCESS_MANIFEST_RESOURCE_ID

constexpr std::uint32_t kVisibleChild = kWsChild | kWsVisible;
constexpr std::uint32_t kRadio = kVisibleChild | kBsAutoRadioButton | kBsPushLike;

struct ExpectedControl {
  std::int32_t id;
  std::uint16_t classAtom;
  std::string_view text;
  std::int16_t x, y, cx, cy;
  std::uint32_t style;
  std::uint32_t exStyle;
};

struct ExpectedDialog {
  std::uint16_t id;
  std::uint32_t style;
  std::uint32_t exStyle;
  std::int16_t x, y, cx, cy;
  std::string_view caption;
  std::uint16_t pointSize;
  std::vector<ExpectedControl> controls;
};

constexpr std::string_view kTypeface = "HG丸ｺﾞｼｯｸM-PRO";

const ExpectedDialog kMainDialog{
    IDD_MAIN,
    kWsPopup | kWsCaption | kDsModalFrame | kDsCenter | kDsSetFont,
    0,
    0,
    0,
    187,
    216,
    "Vesk -心拍R-R間隔データ補間プログラム- Ver1.4",
    9,
    {
        {IDC_LOAD, kButton, "データ読込", 8, 8, 64, 28,
         kVisibleChild | kBsDefPushButton | kWsTabstop, kWsExClientEdge},
        {-1, kButton, "読込データの単位を選択してください", 8, 45, 167, 50,
         kVisibleChild | kBsGroupBox | kWsGroup, 0},
        {-1, kButton, "サンプリング周波数を選択してください", 8, 102, 167, 50,
         kVisibleChild | kBsGroupBox | kWsGroup, 0},
        {IDC_UNIT_SECONDS, kButton, "秒", 36, 59, 35, 25, kRadio | kWsGroup, kWsExClientEdge},
        {IDC_UNIT_CENTISECONDS, kButton, "1/100秒", 74, 59, 35, 25, kRadio, kWsExClientEdge},
        {IDC_UNIT_MILLISECONDS, kButton, "ミリ秒", 112, 59, 35, 25, kRadio, kWsExClientEdge},
        {IDC_RATE_1HZ, kButton, "1Hz", 36, 116, 35, 25, kRadio | kWsGroup, kWsExClientEdge},
        {IDC_RATE_2HZ, kButton, "2Hz", 74, 116, 35, 25, kRadio, kWsExClientEdge},
        {IDC_RATE_4HZ, kButton, "4Hz", 112, 116, 35, 25, kRadio, kWsExClientEdge},
        {IDC_RUN, kButton, "実行", 8, 161, 167, 37, kVisibleChild | kBsDefPushButton | kWsTabstop,
         kWsExClientEdge},
        {IDC_EXIT, kButton, "終了", 153, 8, 25, 21, kVisibleChild | kBsPushButton | kWsTabstop,
         kWsExClientEdge},
        {IDC_HELP_BUTTON, kButton, "ヘルプ", 116, 8, 33, 21,
         kVisibleChild | kBsDefPushButton | kWsTabstop, kWsExClientEdge},
    },
};

const ExpectedDialog kHelpDialog{
    IDD_HELP,
    kWsPopup | kWsCaption | kWsSysmenu | kDsModalFrame | kDsCenter | kDsSetFont,
    kWsExControlParent,
    0,
    0,
    285,
    306,
    "Vesk -心拍R-R間隔データ補間プログラム- ヘルプ",
    10,
    {
        {IDC_HELP_SPARE, kEdit, "", 7, 7, 17, 12,
         kWsChild | kWsBorder | kWsTabstop | kEsAutoHscroll, 0},
        {IDC_HELP_TEXT, kEdit, "", 14, 22, 255, 259,
         kVisibleChild | kWsVscroll | kEsMultiline | kEsReadOnly | kEsWantReturn, 0},
    },
};

std::vector<ResourceEntry> Entries() {
  auto entries = ParseResourceFile(EmbeddedResources());
  EXPECT_TRUE(entries.has_value()) << "the embedded .res does not parse";
  return entries.value_or(std::vector<ResourceEntry>{});
}

std::span<const std::byte> Data(std::uint16_t type, std::uint16_t name) {
  auto data = FindResource(EmbeddedResources(), type, name);
  EXPECT_TRUE(data.has_value()) << "no resource of type " << type << " named " << name;
  return data.value_or(std::span<const std::byte>{});
}

std::uint32_t ReadLe(std::span<const std::byte> bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= std::to_integer<std::uint32_t>(bytes[offset + i]) << (8 * i);
  }
  return value;
}

class CompiledDialogTest : public ::testing::TestWithParam<const ExpectedDialog*> {};

TEST_P(CompiledDialogTest, MatchesTheLayoutTable) {
  const ExpectedDialog& want = *GetParam();
  const auto dialog = ParseDialogTemplate(Data(kResourceTypeDialog, want.id));
  ASSERT_TRUE(dialog.has_value());

  EXPECT_TRUE(dialog->extended);
  EXPECT_EQ(dialog->helpId, 0u);
  EXPECT_EQ(dialog->style, want.style) << std::hex << "style 0x" << dialog->style;
  EXPECT_EQ(dialog->exStyle, want.exStyle) << std::hex << "exStyle 0x" << dialog->exStyle;
  EXPECT_EQ(dialog->x, want.x);
  EXPECT_EQ(dialog->y, want.y);
  EXPECT_EQ(dialog->cx, want.cx);
  EXPECT_EQ(dialog->cy, want.cy);
  EXPECT_EQ(dialog->menu, ResourceId{std::uint16_t{0}});
  EXPECT_EQ(dialog->windowClass, ResourceId{std::uint16_t{0}});
  EXPECT_EQ(dialog->title, want.caption);
  EXPECT_EQ(dialog->pointSize, want.pointSize);
  EXPECT_EQ(dialog->weight, 400);
  EXPECT_FALSE(dialog->italic);
  EXPECT_EQ(dialog->charset, 128);  // SHIFTJIS_CHARSET
  EXPECT_EQ(dialog->typeface, kTypeface);

  ASSERT_EQ(dialog->items.size(), want.controls.size());
  for (std::size_t i = 0; i < want.controls.size(); ++i) {
    const ExpectedControl& c = want.controls[i];
    const DialogItemTemplate& item = dialog->items[i];
    SCOPED_TRACE(::testing::Message() << "control " << i << " (id " << c.id << ")");
    EXPECT_EQ(item.id, c.id);
    EXPECT_EQ(item.classAtom, c.classAtom);
    EXPECT_EQ(item.className, "");
    EXPECT_EQ(item.text, c.text);
    EXPECT_FALSE(item.textOrdinal.has_value());
    EXPECT_EQ(item.x, c.x);
    EXPECT_EQ(item.y, c.y);
    EXPECT_EQ(item.cx, c.cx);
    EXPECT_EQ(item.cy, c.cy);
    EXPECT_EQ(item.style, c.style)
        << std::hex << "style 0x" << item.style << ", want 0x" << c.style;
    EXPECT_EQ(item.exStyle, c.exStyle) << std::hex << "exStyle 0x" << item.exStyle;
    EXPECT_EQ(item.helpId, 0u);
    EXPECT_TRUE(item.creationData.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CompiledDialogTest, ::testing::Values(&kMainDialog, &kHelpDialog),
                         [](const auto& info) { return info.index == 0 ? "Main" : "Help"; });

// The UTF-8 script comes out as UTF-16 in the templates, checked on the raw
// bytes against the compiler's own UTF-16 literals (not through the
// parser's conversion): the captions, the typeface with its halfwidth kana,
// and a control text.
TEST(CompiledDialogs, StoreTheJapaneseTextsAsUtf16) {
  auto contains = [](std::span<const std::byte> haystack, std::u16string_view text) {
    std::vector<std::byte> needle;
    for (char16_t unit : text) {
      needle.push_back(std::byte(unit & 0xFF));
      needle.push_back(std::byte(unit >> 8));
    }
    needle.insert(needle.end(), 2, std::byte{0});  // the terminator
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
  };
  const auto main = Data(kResourceTypeDialog, IDD_MAIN);
  const auto help = Data(kResourceTypeDialog, IDD_HELP);
  EXPECT_TRUE(contains(main, u"Vesk -心拍R-R間隔データ補間プログラム- Ver1.4"));
  EXPECT_TRUE(contains(main, u"HG丸ｺﾞｼｯｸM-PRO"));
  EXPECT_TRUE(contains(main, u"サンプリング周波数を選択してください"));
  EXPECT_TRUE(contains(help, u"Vesk -心拍R-R間隔データ補間プログラム- ヘルプ"));
  EXPECT_TRUE(contains(help, u"HG丸ｺﾞｼｯｸM-PRO"));
}

// The keyboard behaviour that follows from the styles: Tab stops on the four
// push buttons only; each radio group starts with WS_GROUP and runs to the
// next WS_GROUP.
TEST(CompiledMainDialog, TabStopsAndRadioGroups) {
  const auto dialog = ParseDialogTemplate(Data(kResourceTypeDialog, IDD_MAIN));
  ASSERT_TRUE(dialog.has_value());
  std::vector<std::int32_t> tabStops;
  std::vector<std::vector<std::int32_t>> groups;
  for (const DialogItemTemplate& item : dialog->items) {
    if (item.style & kWsTabstop) tabStops.push_back(item.id);
    if (item.style & kWsGroup) groups.emplace_back();
    if (!groups.empty() && (item.style & 0x0F) == kBsAutoRadioButton) {
      groups.back().push_back(item.id);
    }
  }
  EXPECT_EQ(tabStops, (std::vector<std::int32_t>{IDC_LOAD, IDC_RUN, IDC_EXIT, IDC_HELP_BUTTON}));
  std::erase_if(groups, [](const auto& g) { return g.empty(); });
  EXPECT_EQ(groups, (std::vector<std::vector<std::int32_t>>{
                        {IDC_UNIT_SECONDS, IDC_UNIT_CENTISECONDS, IDC_UNIT_MILLISECONDS},
                        {IDC_RATE_1HZ, IDC_RATE_2HZ, IDC_RATE_4HZ}}));
}

// Exactly the two dialogs, icon group 107 with its eight images and the
// manifest, all Japanese: no version block, string table or menu.
TEST(CompiledResources, HoldExactlyTheExpectedEntriesInJapanese) {
  std::set<std::pair<std::uint16_t, std::uint16_t>> found;
  for (const ResourceEntry& entry : Entries()) {
    ASSERT_TRUE(std::holds_alternative<std::uint16_t>(entry.type));
    ASSERT_TRUE(std::holds_alternative<std::uint16_t>(entry.name));
    EXPECT_EQ(entry.language, kJapanese);
    found.emplace(std::get<std::uint16_t>(entry.type), std::get<std::uint16_t>(entry.name));
  }
  std::set<std::pair<std::uint16_t, std::uint16_t>> want = {
      {kResourceTypeDialog, IDD_MAIN},
      {kResourceTypeDialog, IDD_HELP},
      {kResourceTypeGroupIcon, IDI_VESK},
      {kResourceTypeManifest, kManifestId},
  };
  for (std::uint16_t icon = 1; icon <= 8; ++icon) want.emplace(kResourceTypeIcon, icon);
  EXPECT_EQ(found, want);
  EXPECT_FALSE(FindResource(EmbeddedResources(), kResourceTypeVersion, 1).has_value());
}

// GRPICONDIR: 16, 32, 64 and 128 px at 8 and 24 bits per pixel; each entry's
// RT_ICON holds a DIB of that size and depth whose length is exactly header,
// palette, colour bits and mask.
TEST(CompiledIconGroup, HoldsEightImagesOfTheRightSizesAndDepths) {
  const auto group = Data(kResourceTypeGroupIcon, IDI_VESK);
  ASSERT_GE(group.size(), 6u);
  EXPECT_EQ(ReadLe(group, 0, 2), 0u);  // reserved
  EXPECT_EQ(ReadLe(group, 2, 2), 1u);  // 1: icon
  const std::uint32_t count = ReadLe(group, 4, 2);
  ASSERT_EQ(count, 8u);
  ASSERT_EQ(group.size(), 6u + 14u * count);

  std::set<std::pair<std::uint32_t, std::uint32_t>> sizesAndDepths;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + 14 * i;
    const std::uint32_t width = ReadLe(group, e, 1);
    const std::uint32_t height = ReadLe(group, e + 1, 1);
    const std::uint32_t colours = ReadLe(group, e + 2, 1);
    const std::uint32_t planes = ReadLe(group, e + 4, 2);
    const std::uint32_t bits = ReadLe(group, e + 6, 2);
    const std::uint32_t bytesInRes = ReadLe(group, e + 8, 4);
    const auto id = static_cast<std::uint16_t>(ReadLe(group, e + 12, 2));
    SCOPED_TRACE(::testing::Message()
                 << "image " << i << ": " << width << " px, " << bits << " bpp");
    sizesAndDepths.emplace(width, bits);
    EXPECT_EQ(height, width);
    EXPECT_EQ(colours, 0u);  // 0 for 8 bpp and above
    EXPECT_EQ(planes, 1u);

    const auto dib = Data(kResourceTypeIcon, id);
    ASSERT_EQ(dib.size(), bytesInRes);
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(ReadLe(dib, 0, 4), 40u);              // BITMAPINFOHEADER
    EXPECT_EQ(ReadLe(dib, 4, 4), width);            // biWidth
    EXPECT_EQ(ReadLe(dib, 8, 4), 2 * height);       // biHeight: colour bits and mask
    EXPECT_EQ(ReadLe(dib, 12, 2), 1u);              // biPlanes
    EXPECT_EQ(ReadLe(dib, 14, 2), bits);            // biBitCount
    EXPECT_EQ(ReadLe(dib, 16, 4), 0u);              // BI_RGB
    const std::uint32_t used = ReadLe(dib, 32, 4);  // biClrUsed
    const std::uint32_t palette = bits == 8 ? (used == 0 ? 256 : used) : 0;
    const std::uint32_t colourRow = (width * bits + 31) / 32 * 4;
    const std::uint32_t maskRow = (width + 31) / 32 * 4;
    EXPECT_EQ(dib.size(), 40 + 4 * palette + (colourRow + maskRow) * height);
  }
  EXPECT_EQ(sizesAndDepths,
            (std::set<std::pair<std::uint32_t, std::uint32_t>>{
                {16, 8}, {16, 24}, {32, 8}, {32, 24}, {64, 8}, {64, 24}, {128, 8}, {128, 24}}));
}

// The drawing is a rounded tile: the corners are masked out, the middle is
// drawn, in every image.
TEST(CompiledIconGroup, MaskLeavesCornersTransparentAndTheTileOpaque) {
  for (std::uint16_t id = 1; id <= 8; ++id) {
    const auto dib = Data(kResourceTypeIcon, id);
    ASSERT_GE(dib.size(), 40u);
    const std::uint32_t size = ReadLe(dib, 4, 4);
    const std::uint32_t bits = ReadLe(dib, 14, 2);
    const std::uint32_t used = ReadLe(dib, 32, 4);
    const std::uint32_t palette = bits == 8 ? (used == 0 ? 256 : used) : 0;
    const std::size_t mask = 40 + 4 * palette + (size * bits + 31) / 32 * 4 * size;
    const std::size_t maskRow = (size + 31) / 32 * 4;
    ASSERT_GE(dib.size(), mask + maskRow * size);
    // Rows are stored bottom-up; bit 7 of a byte is the leftmost pixel; 1 is
    // transparent.
    auto transparent = [&](std::uint32_t x, std::uint32_t y) {
      const std::size_t row = mask + maskRow * (size - 1 - y);
      return (std::to_integer<unsigned>(dib[row + x / 8]) >> (7 - x % 8) & 1) != 0;
    };
    SCOPED_TRACE(::testing::Message()
                 << "icon " << id << ": " << size << " px, " << bits << " bpp");
    EXPECT_TRUE(transparent(0, 0));
    EXPECT_TRUE(transparent(size - 1, size - 1));
    EXPECT_FALSE(transparent(size / 2, size / 2));
    EXPECT_FALSE(transparent(size / 4, size * 3 / 4));
  }
}

// asInvoker, and the UTF-8 active code page in its own namespace (Windows
// ignores the element elsewhere), so that the *A calls take the UTF-8 texts.
TEST(CompiledManifest, RequestsAsInvokerAndTheUtf8CodePageOnly) {
  const auto data = Data(kResourceTypeManifest, kManifestId);
  const std::string manifest(reinterpret_cast<const char*>(data.data()), data.size());
  for (std::string_view present :
       {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
        "UTF-8</activeCodePage>"}) {
    EXPECT_NE(manifest.find(present), std::string::npos) << present << "\n" << manifest;
  }
  EXPECT_LT(manifest.find("<windowsSettings>"), manifest.find("<activeCodePage"));
  for (std::string_view absent : {"dependency", "Common-Controls", "dpiAware", "dpiAwareness",
                                  "compatibility", "supportedOS", "requireAdministrator"}) {
    EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
  }
}

}  // namespace
}  // namespace vesk::platform
