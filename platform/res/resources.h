// The executable's resources, as the stand-in for the Windows API sees them.
//
// On Windows the resource compiler's output is linked into the executable and
// the loader finds dialog templates in it. Here the same compiled resource
// file (the 32-bit .res format that windres writes from ui/vesk.rc) is
// embedded as bytes, and these functions find and decode entries in it.
// Nothing here knows of windows, dialogs at run time, or Qt.

#ifndef VESK_PLATFORM_RES_RESOURCES_H_
#define VESK_PLATFORM_RES_RESOURCES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk::platform {

// A resource type or name: an ordinal (MAKEINTRESOURCE) or a string.
using ResourceId = std::variant<std::uint16_t, std::u16string>;

inline constexpr std::uint16_t kResourceTypeIcon = 3;        // RT_ICON
inline constexpr std::uint16_t kResourceTypeDialog = 5;      // RT_DIALOG
inline constexpr std::uint16_t kResourceTypeGroupIcon = 14;  // RT_GROUP_ICON
inline constexpr std::uint16_t kResourceTypeManifest = 24;   // RT_MANIFEST

struct ResourceEntry {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  std::span<const std::byte> data;
};

// The bytes of the .res file compiled from ui/vesk.rc and embedded in this
// executable. Valid for the life of the process.
std::span<const std::byte> EmbeddedResources();

// Every entry of a .res file, in file order. Returns std::nullopt when the
// bytes are not a well-formed .res file (truncated headers, sizes that run
// past the end). The spans point into `resFile`. The empty entry that opens
// every 32-bit .res file is required and not listed.
std::optional<std::vector<ResourceEntry>> ParseResourceFile(std::span<const std::byte> resFile);

// The data of the first entry of `type` and `name` (any language), or
// std::nullopt (also when `resFile` is malformed). String ids match without
// regard to ASCII case, as the loader's do (the resource compiler stores
// them in upper case).
std::optional<std::span<const std::byte>> FindResource(std::span<const std::byte> resFile,
                                                       const ResourceId& type,
                                                       const ResourceId& name);

// The same for an ordinal type and name, e.g. FindResource(res,
// kResourceTypeDialog, 101) (a plain int does not convert to ResourceId).
std::optional<std::span<const std::byte>> FindResource(std::span<const std::byte> resFile,
                                                       std::uint16_t type, std::uint16_t name);

// One control of a dialog template. Strings are UTF-8 (the stand-in's ANSI
// code page); the template itself stores UTF-16.
struct DialogItemTemplate {
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::int32_t id = 0;                        // -1 for IDC_STATIC
  std::uint16_t classAtom = 0;                // 0x0080 button, 0x0081 edit, 0x0082 static,
                                              // 0x0083 list box, 0x0084 scroll bar, 0x0085
                                              // combo box; 0 when className names the class
  std::string className;
  std::string text;
  // Set when the title is an ordinal (0xFFFF + id, e.g. the icon of a static
  // control) instead of a string; text is then empty.
  std::optional<std::uint16_t> textOrdinal;
  std::vector<std::byte> creationData;
};

// A dialog template, DLGTEMPLATEEX or the older DLGTEMPLATE.
struct DialogTemplate {
  bool extended = false;
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  ResourceId menu = std::uint16_t{0};         // 0: no menu
  ResourceId windowClass = std::uint16_t{0};  // 0: the predefined dialog class
  std::string title;
  // Present when style has DS_SETFONT (or DS_SHELLFONT). The older template
  // stores only pointSize and typeface; weight, italic and charset stay 0.
  std::uint16_t pointSize = 0;
  std::uint16_t weight = 0;
  bool italic = false;
  std::uint8_t charset = 0;
  std::string typeface;
  std::vector<DialogItemTemplate> items;
};

// Decodes a dialog template as stored in an RT_DIALOG resource. Returns
// std::nullopt when the bytes are truncated or malformed.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::byte> bytes);

// UTF-16 (as resources store text) to UTF-8. Surrogate pairs become one
// four-byte sequence; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace vesk::platform

#endif  // VESK_PLATFORM_RES_RESOURCES_H_
