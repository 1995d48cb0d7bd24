// A small writer of FIT files for the tests and benchmarks of the FIT
// reader, written from the protocol's public description as the reader is
// (formats/fit_reader.h): a header of 12 or 14 bytes, definition messages
// with developer fields, data messages behind normal or compressed-timestamp
// record headers, the file's CRC, and the fields of hr messages that chest
// straps store beats in (uint32 times, 12-bit times packed in bytes). The CRC is computed here bit by bit
// from the polynomial, not with the reader's table, so that each checks the
// other.

#ifndef VESK_TESTS_SUPPORT_FIT_WRITER_H_
#define VESK_TESTS_SUPPORT_FIT_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::test_support {

class FitWriter {
 public:
  struct Field {
    std::uint8_t number;
    std::uint8_t size;
    std::uint8_t baseType;  // developer fields: the developer data index
  };

  static constexpr std::uint8_t kUint8 = 0x02, kUint16 = 0x84, kUint32 = 0x86, kByte = 0x0D;

  // A file with a header of `headerSize` bytes (12 or 14); a 14-byte header
  // carries its CRC unless `headerCrc` is false (then 0, "not computed").
  explicit FitWriter(int headerSize = 14, bool headerCrc = true)
      : headerSize_(headerSize), headerCrc_(headerCrc) {}

  // A definition message of local type `local` for global message `global`.
  FitWriter& Define(unsigned local, std::uint16_t global, bool bigEndian,
                    const std::vector<Field>& fields, const std::vector<Field>& developer = {}) {
    records_ += static_cast<char>(0x40 | (developer.empty() ? 0 : 0x20) | (local & 15));
    records_ += '\0';  // reserved
    records_ += static_cast<char>(bigEndian ? 1 : 0);
    records_ += U16(global, bigEndian);
    records_ += static_cast<char>(fields.size());
    for (const Field& f : fields) records_ += {char(f.number), char(f.size), char(f.baseType)};
    if (!developer.empty()) {
      records_ += static_cast<char>(developer.size());
      for (const Field& f : developer) records_ += {char(f.number), char(f.size), char(f.baseType)};
    }
    return *this;
  }

  // A data message of local type `local` behind a normal record header.
  FitWriter& Data(unsigned local, const std::string& bytes) {
    records_ += static_cast<char>(local & 15);
    records_ += bytes;
    return *this;
  }

  // A data message behind a compressed-timestamp header: local type 0-3,
  // time offset 0-31.
  FitWriter& Compressed(unsigned local, unsigned timeOffset, const std::string& bytes) {
    records_ += static_cast<char>(0x80 | (local & 3) << 5 | (timeOffset & 31));
    records_ += bytes;
    return *this;
  }

  // Bytes as they are, for records that break the rules.
  FitWriter& Raw(const std::string& bytes) {
    records_ += bytes;
    return *this;
  }

  // The byte offset in the file of the next record written.
  std::size_t Offset() const { return static_cast<std::size_t>(headerSize_) + records_.size(); }

  // The whole file: header, records, CRC.
  std::string Bytes() const {
    std::string header;
    header += static_cast<char>(headerSize_);
    header += '\x20';            // protocol version 2.0
    header += U16(2132, false);  // profile version 21.32
    header += U32(static_cast<std::uint32_t>(records_.size()));
    header += ".FIT";
    if (headerSize_ == 14) header += U16(headerCrc_ ? Crc(header) : 0, false);
    const std::string file = header + records_;
    return file + U16(Crc(file), false);
  }

  // Values as a field of uint16 in either byte order.
  static std::string U16s(const std::vector<std::uint16_t>& values, bool bigEndian) {
    std::string out;
    for (const std::uint16_t v : values) out += U16(v, bigEndian);
    return out;
  }

  static std::string U16(std::uint16_t v, bool bigEndian) {
    const char lo = static_cast<char>(v & 0xFF), hi = static_cast<char>(v >> 8);
    return bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }

  static std::string U32(std::uint32_t v, bool bigEndian = false) {
    const std::string little{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF),
                             char(v >> 24)};
    return bigEndian ? std::string(little.rbegin(), little.rend()) : little;
  }

  // Times in 1/1024 s as hr's event_timestamp_12 packs them: the low 12
  // bits of each, one after another from the lowest bit of the first byte
  // on (two in three bytes), the last byte's unused bits 0. Written bit by
  // bit, not as the reader unpacks them.
  static std::string Packed12(const std::vector<std::uint32_t>& times) {
    std::string out((times.size() * 12 + 7) / 8, '\0');
    std::size_t bit = 0;
    for (const std::uint32_t t : times) {
      for (int k = 0; k < 12; ++k, ++bit) {
        if ((t >> k & 1) != 0) out[bit / 8] = static_cast<char>(out[bit / 8] | 1 << (bit % 8));
      }
    }
    return out;
  }

  // CRC-16 with the polynomial x^16 + x^15 + x^2 + 1, bits taken lowest
  // first (0x8005 reflected: 0xA001), starting from 0.
  static std::uint16_t Crc(const std::string& bytes) {
    unsigned crc = 0;
    for (const char c : bytes) {
      crc ^= static_cast<unsigned char>(c);
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<std::uint16_t>(crc);
  }

 private:
  int headerSize_;
  bool headerCrc_;
  std::string records_;
};

}  // namespace vesk::test_support

#endif  // VESK_TESTS_SUPPORT_FIT_WRITER_H_
