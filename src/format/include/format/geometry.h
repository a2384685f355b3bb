// Where the file's structures lie and what they take: the fields of a record
// header by offset, a piece of the file and whether two pieces overlap, and
// whether a record header may lie at a place (inside the file, clear of the
// file header and of the tables the header names).
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/format.h"

namespace kalvero {

// The fields of a record header, by their offset in its 20 bytes.
inline constexpr std::uint32_t RECORD_ID_AT = 0;
inline constexpr std::uint32_t RECORD_VERSION_AT = 4;
inline constexpr std::uint32_t RECORD_STATUS_AT = 6;
inline constexpr std::uint32_t RECORD_NEXT_AT = 8;
inline constexpr std::uint32_t RECORD_PREV_AT = 12;
inline constexpr std::uint32_t RECORD_CRC_AT = 16;
inline constexpr std::size_t RECORD_STATUS_SIZE = 2;
// The status word and the next and prev links, bytes 6 to 15: what marking a
// record, or linking it, changes.
inline constexpr std::uint32_t RECORD_WORDS_AT = RECORD_STATUS_AT;
inline constexpr std::size_t RECORD_WORDS_SIZE = RECORD_CRC_AT - RECORD_STATUS_AT;

// A piece of the file: `size` bytes from `at`.
struct Extent {
  std::uint64_t at = 0;
  std::uint64_t size = 0;
  std::uint64_t end() const { return at + size; }
  bool overlaps(const Extent& o) const { return at < o.end() && o.at < end(); }
  bool holds(std::uint64_t offset) const { return at <= offset && offset < end(); }
};

inline constexpr Extent kFileHeaderExtent{0, FILE_HEADER_SIZE};

inline Extent table_extent(std::uint32_t at) { return {at, GROUP_TABLE_SIZE}; }
// A record's header and its `length` data bytes.
inline Extent record_extent(std::uint32_t at, std::uint64_t length) { return {at, RECORD_HEADER_SIZE + length}; }

// Whether `e` overlaps the file header or a table the header names.
inline bool meets_header_or_tables(const Extent& e, const FileHeader& header) {
  if (e.overlaps(kFileHeaderExtent)) return true;
  for (const std::uint32_t table : header.group_index) {
    if (as_signed(table) > 0 && e.overlaps(table_extent(table))) return true;
  }
  return false;
}

// Whether a record header can lie at `at` in a file of `size` bytes: at a
// usable position, wholly inside the file, clear of the file header and of
// every table the header names.
inline bool record_header_fits(std::uint32_t at, std::uint64_t size, const FileHeader& header) {
  if (as_signed(at) <= 0 || std::uint64_t{at} + RECORD_HEADER_SIZE > size) return false;
  return !meets_header_or_tables(record_extent(at, 0), header);
}

}  // namespace kalvero
