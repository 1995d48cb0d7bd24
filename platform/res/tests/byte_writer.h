// Builds little-endian byte strings for the parser tests: .res entries and
// dialog templates put together field by field.

#ifndef VESK_PLATFORM_RES_TESTS_BYTE_WRITER_H_
#define VESK_PLATFORM_RES_TESTS_BYTE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vesk::platform::testing {

class ByteWriter {
 public:
  ByteWriter& Byte(std::uint8_t v) {
    bytes_.push_back(std::byte{v});
    return *this;
  }
  ByteWriter& Word(std::uint16_t v) { return Byte(v & 0xFF).Byte(v >> 8); }
  ByteWriter& Dword(std::uint32_t v) { return Word(v & 0xFFFF).Word(v >> 16); }
  // NUL-terminated UTF-16.
  ByteWriter& String(std::u16string_view s) {
    for (char16_t c : s) Word(c);
    return Word(0);
  }
  ByteWriter& Ordinal(std::uint16_t v) { return Word(0xFFFF).Word(v); }
  ByteWriter& Align4() {
    while (bytes_.size() % 4 != 0) Byte(0);
    return *this;
  }
  ByteWriter& Append(const std::vector<std::byte>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::byte>& bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
};

// One .res entry with ordinal type and name, padded to a DWORD boundary.
inline std::vector<std::byte> ResEntry(std::uint16_t type, std::uint16_t name,
                                       const std::vector<std::byte>& data,
                                       std::uint16_t language = 0x0411) {
  ByteWriter w;
  w.Dword(static_cast<std::uint32_t>(data.size())).Dword(32);
  w.Ordinal(type).Ordinal(name);
  w.Dword(0).Word(0x1030).Word(language).Dword(0).Dword(0);
  w.Append(data).Align4();
  return w.bytes();
}

// The empty entry that opens every 32-bit .res file.
inline std::vector<std::byte> EmptyResEntry() {
  ByteWriter w;
  w.Dword(0).Dword(32).Ordinal(0).Ordinal(0).Dword(0).Word(0).Word(0).Dword(0).Dword(0);
  return w.bytes();
}

// A copy of the first `length` bytes, in a buffer of exactly that size, so
// that a read past its end is a heap overflow the asan build reports.
inline std::vector<std::byte> Prefix(std::span<const std::byte> bytes, std::size_t length) {
  return std::vector<std::byte>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace vesk::platform::testing

#endif  // VESK_PLATFORM_RES_TESTS_BYTE_WRITER_H_
