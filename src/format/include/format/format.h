// The on-disk structures of the configuration file, with explicit
// little-endian decoding and encoding at fixed byte offsets.
//
//   FileHeader   116 bytes at offset 0
//   GroupTable   776 bytes, one per table, wherever group_index points
//   RecordHeader  20 bytes in front of every record's data
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kalvero {

inline constexpr std::uint16_t FILE_SIGNATURE = 0x4346;  // the bytes "FC"
inline constexpr std::uint16_t FILE_VERSION = 2002;
inline constexpr std::size_t FILE_HEADER_SIZE = 116;
inline constexpr std::size_t GROUP_TABLE_SIZE = 776;
inline constexpr std::size_t RECORD_HEADER_SIZE = 20;
inline constexpr int TABLE_COUNT = 16;
inline constexpr int SLOT_COUNT = 128;
inline constexpr std::size_t HEADER_CRC_SPAN = 112;  // bytes 0..111
inline constexpr std::size_t TABLE_CRC_SPAN = 772;   // bytes 0..771

// Little-endian field access on a byte buffer; the caller keeps pos + width
// inside the buffer.
inline std::uint16_t get_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_u32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Reflected CRC-32, polynomial 0xEDB88320, start value from the caller and no
// final inversion. Every CRC of the file starts from 0.
// It takes the fastest method the processor has; all give the same value.
std::uint32_t crc32_update(const std::uint8_t* data, std::size_t size, std::uint32_t crc);

// The methods one by one, so tests can hold them against one another.
namespace crc32_method {
std::uint32_t bytewise(const std::uint8_t* data, std::size_t size, std::uint32_t crc);
// Eight bytes a step through eight tables.
std::uint32_t sliced(const std::uint8_t* data, std::size_t size, std::uint32_t crc);
// Sixty-four bytes a step by carry-less multiplication; false where the
// processor or the build has no such instruction.
bool folded_available();
// Expects folded_available().
std::uint32_t folded(const std::uint8_t* data, std::size_t size, std::uint32_t crc);
// Two hundred and fifty-six bytes a step, the same on 512-bit registers;
// false where the processor or the build has none.
bool wide_available();
// Expects wide_available().
std::uint32_t wide(const std::uint8_t* data, std::size_t size, std::uint32_t crc);
}  // namespace crc32_method

struct FileHeader {
  std::uint16_t signature = 0;      // 0
  std::uint16_t version = 0;        // 2
  std::uint32_t record_count = 0;   // 4
  std::uint32_t deleted_size = 0;   // 8
  std::uint32_t first_record = 0;   // 12
  std::uint32_t last_record = 0;    // 16
  std::uint32_t first_deleted = 0;  // 20
  std::array<std::uint32_t, TABLE_COUNT> group_index{};  // 24 + 4t
  std::uint32_t next_table_offset = 0;                   // 88
  std::array<std::uint8_t, 20> unused{};                 // 92
  std::uint32_t crc = 0;                                 // 112

  using Bytes = std::array<std::uint8_t, FILE_HEADER_SIZE>;
  static FileHeader decode(const Bytes& b);
  Bytes encode() const;
  // The CRC the header's bytes 0..111 should carry.
  std::uint32_t compute_crc() const;
};

struct TypeSlot {
  std::uint32_t offset = 0;  // the record's RecordHeader; 0 = empty
  std::uint16_t length = 0;  // data bytes after the RecordHeader
};

inline constexpr std::size_t SLOT_SIZE = 6;  // the offset's 4 bytes and the length's 2

// Whether a table's slot lies wholly inside its first `bytes_read` bytes:
// only a slot read in full is trusted, or shown.
constexpr bool slot_read_in_full(int slot, std::size_t bytes_read) {
  return slot >= 0 && slot < SLOT_COUNT && SLOT_SIZE * static_cast<std::size_t>(slot) + SLOT_SIZE <= bytes_read;
}

struct GroupTable {
  std::array<TypeSlot, SLOT_COUNT> slots{};  // slot n at 6n
  std::uint32_t reserved = 0;                // 768
  std::uint32_t crc = 0;                     // 772

  using Bytes = std::array<std::uint8_t, GROUP_TABLE_SIZE>;
  static GroupTable decode(const Bytes& b);
  Bytes encode() const;
  std::uint32_t compute_crc() const;
};

struct RecordHeader {
  std::uint32_t record_id = 0;  // 0
  std::uint16_t version = 0;    // 4
  std::uint16_t status = 0;     // 6: 0 = in use, anything else = deleted
  std::uint32_t next = 0;       // 8
  std::uint32_t prev = 0;       // 12
  std::uint32_t crc = 0;        // 16: CRC of the record's data

  using Bytes = std::array<std::uint8_t, RECORD_HEADER_SIZE>;
  static RecordHeader decode(const Bytes& b);
  Bytes encode() const;
};

// A record identifier: table in bits 12..15, slot in bits 0..7; bits 8..11
// and 16..31 carry nothing.
using RecordId = std::uint32_t;
inline constexpr int record_id_table(RecordId id) { return static_cast<int>((id >> 12) & 0xF); }
inline constexpr int record_id_slot(RecordId id) { return static_cast<int>(id & 0xFF); }
inline constexpr RecordId make_record_id(int table, int slot) {
  return static_cast<RecordId>(table) * 4096u + static_cast<RecordId>(slot);
}

// Offsets are compared as signed 32-bit numbers: 0 means none, and a value of
// 2^31 or more is no usable position.
inline constexpr std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

}  // namespace kalvero
