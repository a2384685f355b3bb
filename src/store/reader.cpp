#include "store/reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kalvero {

namespace {

// Whether an offset from the file names a position a structure can be read
// at: 0 names none, and 2^31 or more is no usable position.
bool readable(std::uint32_t offset) { return as_signed(offset) > 0; }

std::size_t read_at(File* file, std::uint64_t offset, void* buffer, std::size_t size) {
  return file == nullptr ? 0 : file->read_at(offset, buffer, size);
}

// Reads the structure's bytes at `at` and holds the CRC of the first `span`
// of them against the one the structure stores.
template <typename Structure>
Structure read_checked(File* file, std::uint64_t at, std::size_t span, CheckedRead<Structure>& read) {
  read.got = read_at(file, at, read.bytes.data(), read.bytes.size());
  const Structure structure = Structure::decode(read.bytes);
  if (read.whole()) {
    read.crc = crc32_update(read.bytes.data(), span, 0);
    read.verdict = read.crc == structure.crc ? CrcVerdict::Matches : CrcVerdict::Differs;
  }
  return structure;
}

}  // namespace

FileHeaderRead read_file_header(File* file) {
  FileHeaderRead r;
  r.header = read_checked(file, 0, HEADER_CRC_SPAN, r);
  return r;
}

TableRead read_table(File* file, std::uint32_t at) {
  TableRead r;
  if (readable(at)) r.table = read_checked(file, at, TABLE_CRC_SPAN, r);
  return r;
}

RecordHeaderRead read_record_header(File* file, std::uint32_t offset) {
  RecordHeaderRead r;
  if (readable(offset)) r.header_got = read_at(file, offset, r.header_bytes.data(), r.header_bytes.size());
  r.header = RecordHeader::decode(r.header_bytes);
  return r;
}

RecordRead read_record(File* file, std::uint32_t offset, std::uint16_t length) {
  RecordRead r;
  static_cast<RecordHeaderRead&>(r) = read_record_header(file, offset);
  // A block of the length asked for; when fewer bytes come, they move to a
  // block of exactly their number, so no byte of it was left unread.
  r.data.reset(new std::uint8_t[length == 0 ? 1 : length]);
  std::size_t got = 0;
  if (readable(offset) && length > 0) {
    got = read_at(file, std::uint64_t{offset} + RECORD_HEADER_SIZE, r.data.get(), length);
  }
  if (got < length) {
    std::unique_ptr<std::uint8_t[]> shorter(new std::uint8_t[got == 0 ? 1 : got]);
    std::memcpy(shorter.get(), r.data.get(), got);
    r.data = std::move(shorter);
  }
  r.data_size = static_cast<std::uint32_t>(got);
  return r;
}

RecordCrcRead read_record_crc(File* file, std::uint32_t offset, std::uint16_t length) {
  RecordCrcRead r;
  static_cast<RecordHeaderRead&>(r) = read_record_header(file, offset);
  if (file == nullptr || !readable(offset)) return r;
  std::uint64_t at = std::uint64_t{offset} + RECORD_HEADER_SIZE;
  std::uint32_t crc = 0;
  std::size_t left = length;
  std::array<std::uint8_t, 4096> piece;  // for a file that keeps no buffer to view
  bool short_read = false;
  while (left > 0 && !short_read) {
    std::span<const std::uint8_t> bytes = file->view_at(at, left);
    if (bytes.empty()) {
      // A read that comes up short ends the data, as in read_record.
      const std::size_t asked = std::min(left, piece.size());
      bytes = std::span<const std::uint8_t>(piece.data(), file->read_at(at, piece.data(), asked));
      short_read = bytes.size() < asked;
    }
    crc = crc32_update(bytes.data(), bytes.size(), crc);
    at += bytes.size();
    left -= bytes.size();
  }
  r.data_size = static_cast<std::uint32_t>(length - left);
  r.data_crc = crc;
  return r;
}

}  // namespace kalvero
