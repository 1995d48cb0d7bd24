// Decoding of 32-bit .res files and of the dialog templates in them.
//
// Every read goes through Cursor, which checks it against the end of the
// bytes first; a read that would pass the end fails, and the failure travels
// up as std::nullopt. Nothing here trusts a count or a size from the bytes.

#include "platform/res/resources.h"

#include <utility>

namespace vesk::platform {
namespace {

constexpr std::uint32_t kDsSetFont = 0x0040;  // DS_SETFONT; DS_SHELLFONT includes it
constexpr std::uint16_t kOrdinalMark = 0xFFFF;
constexpr std::uint16_t kExtendedVersion = 1;  // DLGTEMPLATEEX dlgVer
constexpr std::size_t kEmptyEntrySize = 32;    // the entry that opens a .res file

// A read position in little-endian bytes. Alignment is counted from the
// first byte of `bytes`, which is where the format counts it from: the start
// of the file for .res entries, the start of the resource for a template.
class Cursor {
 public:
  Cursor(std::span<const std::byte> bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

  std::size_t pos() const { return pos_; }

  bool Byte(std::uint8_t& out) {
    if (bytes_.size() - pos_ < 1) return false;
    out = std::to_integer<std::uint8_t>(bytes_[pos_]);
    pos_ += 1;
    return true;
  }

  bool Word(std::uint16_t& out) {
    if (bytes_.size() - pos_ < 2) return false;
    out = static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes_[pos_]) |
                                     std::to_integer<unsigned>(bytes_[pos_ + 1]) << 8);
    pos_ += 2;
    return true;
  }

  bool Short(std::int16_t& out) {
    std::uint16_t word = 0;
    if (!Word(word)) return false;
    out = static_cast<std::int16_t>(word);
    return true;
  }

  bool Dword(std::uint32_t& out) {
    std::uint16_t low = 0, high = 0;
    if (bytes_.size() - pos_ < 4) return false;
    Word(low);
    Word(high);
    out = static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 16;
    return true;
  }

  bool Bytes(std::size_t count, std::span<const std::byte>& out) {
    if (bytes_.size() - pos_ < count) return false;
    out = bytes_.subspan(pos_, count);
    pos_ += count;
    return true;
  }

  // Skips to the next multiple of `alignment`; fails when that lies past the
  // end.
  bool Align(std::size_t alignment) {
    const std::size_t padding = (alignment - pos_ % alignment) % alignment;
    if (bytes_.size() - pos_ < padding) return false;
    pos_ += padding;
    return true;
  }

  // A NUL-terminated UTF-16 string, the terminator consumed.
  bool String(std::u16string& out) {
    out.clear();
    for (;;) {
      std::uint16_t unit = 0;
      if (!Word(unit)) return false;
      if (unit == 0) return true;
      out.push_back(static_cast<char16_t>(unit));
    }
  }

  // A name-or-ordinal field: 0xFFFF and an ordinal, or else a string. With
  // `zeroIsNone`, a lone 0x0000 is the ordinal 0 (a template's "no menu",
  // "default class"); without it, it is the empty string.
  bool NameOrOrdinal(ResourceId& out, bool zeroIsNone) {
    Cursor peek = *this;
    std::uint16_t first = 0;
    if (!peek.Word(first)) return false;
    if (first == kOrdinalMark || (zeroIsNone && first == 0)) {
      std::uint16_t ordinal = 0;
      if (first == kOrdinalMark && !peek.Word(ordinal)) return false;
      *this = peek;
      out = ordinal;
      return true;
    }
    std::u16string name;
    if (!String(name)) return false;
    out = std::move(name);
    return true;
  }

 private:
  std::span<const std::byte> bytes_;
  std::size_t pos_;  // never beyond bytes_.size()
};

std::uint16_t AsciiUpper(char16_t c) {
  return static_cast<std::uint16_t>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
}

bool SameId(const ResourceId& a, const ResourceId& b) {
  if (a.index() != b.index()) return false;
  if (const auto* ordinal = std::get_if<std::uint16_t>(&a)) {
    return *ordinal == std::get<std::uint16_t>(b);
  }
  const auto& x = std::get<std::u16string>(a);
  const auto& y = std::get<std::u16string>(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (AsciiUpper(x[i]) != AsciiUpper(y[i])) return false;
  }
  return true;
}

// An item's class: 0xFFFF and a predefined atom, or a class name.
bool ReadItemClass(Cursor& in, DialogItemTemplate& item) {
  ResourceId windowClass;
  if (!in.NameOrOrdinal(windowClass, /*zeroIsNone=*/false)) return false;
  if (const auto* atom = std::get_if<std::uint16_t>(&windowClass)) {
    item.classAtom = *atom;
  } else {
    item.className = Utf16ToUtf8(std::get<std::u16string>(windowClass));
  }
  return true;
}

// An item's title: 0xFFFF and a resource ordinal, or the text.
bool ReadItemTitle(Cursor& in, DialogItemTemplate& item) {
  ResourceId title;
  if (!in.NameOrOrdinal(title, /*zeroIsNone=*/false)) return false;
  if (const auto* ordinal = std::get_if<std::uint16_t>(&title)) {
    item.textOrdinal = *ordinal;
  } else {
    item.text = Utf16ToUtf8(std::get<std::u16string>(title));
  }
  return true;
}

bool ReadCreationData(Cursor& in, std::size_t count, DialogItemTemplate& item) {
  std::span<const std::byte> data;
  if (!in.Bytes(count, data)) return false;
  item.creationData.assign(data.begin(), data.end());
  return true;
}

// DLGITEMTEMPLATEEX and what follows it.
bool ReadExtendedItem(Cursor& in, DialogItemTemplate& item) {
  std::uint32_t id = 0;
  std::uint16_t extraCount = 0;
  if (!in.Align(4) || !in.Dword(item.helpId) || !in.Dword(item.exStyle) || !in.Dword(item.style) ||
      !in.Short(item.x) || !in.Short(item.y) || !in.Short(item.cx) || !in.Short(item.cy) ||
      !in.Dword(id)) {
    return false;
  }
  item.id = static_cast<std::int32_t>(id);
  return ReadItemClass(in, item) && ReadItemTitle(in, item) && in.Word(extraCount) &&
         ReadCreationData(in, extraCount, item);
}

// DLGITEMTEMPLATE and what follows it. The creation-data size word counts
// itself when it is not zero.
bool ReadClassicItem(Cursor& in, DialogItemTemplate& item) {
  std::uint16_t id = 0;
  std::uint16_t dataSize = 0;
  if (!in.Align(4) || !in.Dword(item.style) || !in.Dword(item.exStyle) || !in.Short(item.x) ||
      !in.Short(item.y) || !in.Short(item.cx) || !in.Short(item.cy) || !in.Word(id)) {
    return false;
  }
  item.id = static_cast<std::int16_t>(id);
  if (!ReadItemClass(in, item) || !ReadItemTitle(in, item) || !in.Word(dataSize)) return false;
  if (dataSize == 0) return true;
  if (dataSize < 2) return false;
  return ReadCreationData(in, dataSize - 2u, item);
}

// The menu, class and title arrays that follow either dialog header.
bool ReadMenuClassTitle(Cursor& in, DialogTemplate& dialog) {
  std::u16string title;
  if (!in.NameOrOrdinal(dialog.menu, /*zeroIsNone=*/true) ||
      !in.NameOrOrdinal(dialog.windowClass, /*zeroIsNone=*/true) || !in.String(title)) {
    return false;
  }
  dialog.title = Utf16ToUtf8(title);
  return true;
}

std::optional<DialogTemplate> ParseExtended(std::span<const std::byte> bytes) {
  Cursor in(bytes, 4);  // past dlgVer and signature
  DialogTemplate dialog;
  dialog.extended = true;
  std::uint16_t itemCount = 0;
  if (!in.Dword(dialog.helpId) || !in.Dword(dialog.exStyle) || !in.Dword(dialog.style) ||
      !in.Word(itemCount) || !in.Short(dialog.x) || !in.Short(dialog.y) || !in.Short(dialog.cx) ||
      !in.Short(dialog.cy) || !ReadMenuClassTitle(in, dialog)) {
    return std::nullopt;
  }
  if (dialog.style & kDsSetFont) {
    std::uint8_t italic = 0;
    std::u16string typeface;
    if (!in.Word(dialog.pointSize) || !in.Word(dialog.weight) || !in.Byte(italic) ||
        !in.Byte(dialog.charset) || !in.String(typeface)) {
      return std::nullopt;
    }
    dialog.italic = italic != 0;
    dialog.typeface = Utf16ToUtf8(typeface);
  }
  for (std::uint16_t i = 0; i < itemCount; ++i) {
    DialogItemTemplate item;
    if (!ReadExtendedItem(in, item)) return std::nullopt;
    dialog.items.push_back(std::move(item));
  }
  return dialog;
}

std::optional<DialogTemplate> ParseClassic(std::span<const std::byte> bytes) {
  Cursor in(bytes, 0);
  DialogTemplate dialog;
  std::uint16_t itemCount = 0;
  if (!in.Dword(dialog.style) || !in.Dword(dialog.exStyle) || !in.Word(itemCount) ||
      !in.Short(dialog.x) || !in.Short(dialog.y) || !in.Short(dialog.cx) || !in.Short(dialog.cy) ||
      !ReadMenuClassTitle(in, dialog)) {
    return std::nullopt;
  }
  if (dialog.style & kDsSetFont) {
    std::u16string typeface;
    if (!in.Word(dialog.pointSize) || !in.String(typeface)) return std::nullopt;
    dialog.typeface = Utf16ToUtf8(typeface);
  }
  for (std::uint16_t i = 0; i < itemCount; ++i) {
    DialogItemTemplate item;
    if (!ReadClassicItem(in, item)) return std::nullopt;
    dialog.items.push_back(std::move(item));
  }
  return dialog;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::optional<std::vector<ResourceEntry>> ParseResourceFile(std::span<const std::byte> resFile) {
  std::vector<ResourceEntry> entries;
  bool sawEmptyEntry = false;
  std::size_t pos = 0;
  while (pos < resFile.size()) {
    // DataSize and HeaderSize, then the rest of the header, which must lie
    // within HeaderSize bytes.
    Cursor in(resFile, pos);
    std::uint32_t dataSize = 0, headerSize = 0;
    if (!in.Dword(dataSize) || !in.Dword(headerSize)) return std::nullopt;
    if (headerSize < in.pos() - pos || headerSize > resFile.size() - pos) return std::nullopt;
    const std::size_t dataStart = pos + headerSize;
    Cursor header(resFile.first(dataStart), in.pos());
    ResourceEntry entry;
    std::uint32_t dataVersion = 0, version = 0, characteristics = 0;
    std::uint16_t memoryFlags = 0;
    if (!header.NameOrOrdinal(entry.type, /*zeroIsNone=*/false) ||
        !header.NameOrOrdinal(entry.name, /*zeroIsNone=*/false) || !header.Align(4) ||
        !header.Dword(dataVersion) || !header.Word(memoryFlags) || !header.Word(entry.language) ||
        !header.Dword(version) || !header.Dword(characteristics)) {
      return std::nullopt;
    }
    if (dataSize > resFile.size() - dataStart) return std::nullopt;
    entry.data = resFile.subspan(dataStart, dataSize);

    if (!sawEmptyEntry) {
      // The opening entry marks the 32-bit format: no data, a 32-byte
      // header, type and name the ordinal 0.
      if (dataSize != 0 || headerSize != kEmptyEntrySize ||
          !SameId(entry.type, ResourceId{std::uint16_t{0}}) ||
          !SameId(entry.name, ResourceId{std::uint16_t{0}})) {
        return std::nullopt;
      }
      sawEmptyEntry = true;
    } else {
      entries.push_back(std::move(entry));
    }

    // The next entry starts on a DWORD boundary; the padding after the last
    // one may be missing.
    const std::size_t dataEnd = dataStart + dataSize;
    pos = dataEnd + (4 - dataEnd % 4) % 4;
    if (pos > resFile.size()) pos = resFile.size();
  }
  if (!sawEmptyEntry) return std::nullopt;
  return entries;
}

std::optional<std::span<const std::byte>> FindResource(std::span<const std::byte> resFile,
                                                       const ResourceId& type,
                                                       const ResourceId& name) {
  const auto entries = ParseResourceFile(resFile);
  if (!entries) return std::nullopt;
  for (const ResourceEntry& entry : *entries) {
    if (SameId(entry.type, type) && SameId(entry.name, name)) return entry.data;
  }
  return std::nullopt;
}

std::optional<std::span<const std::byte>> FindResource(std::span<const std::byte> resFile,
                                                       std::uint16_t type, std::uint16_t name) {
  return FindResource(resFile, ResourceId{type}, ResourceId{name});
}

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::byte> bytes) {
  Cursor in(bytes, 0);
  std::uint16_t version = 0, signature = 0;
  if (!in.Word(version) || !in.Word(signature)) return std::nullopt;
  if (version == kExtendedVersion && signature == kOrdinalMark) return ParseExtended(bytes);
  return ParseClassic(bytes);
}

}  // namespace vesk::platform
