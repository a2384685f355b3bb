// The one reader of the configuration file's structures: the store's
// lookups, the record index, the dumps, the check, the deleted records and
// the comparison all read the file through it. It is tolerant: it reads what
// is there and says how much that was, and what a short read or a wrong CRC
// means is for the caller to judge.
//
// Every offset comes from the file and is hostile. A table or a record at 0
// (which names none) or at 2^31 or more (no usable position) is not read at
// all; nothing is ever put outside the buffers here, and nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "format/format.h"
#include "io/file_api.h"

namespace kalvero {

// What a structure's CRC says; only a structure read in full has a verdict.
enum class CrcVerdict : std::uint8_t { Unread, Matches, Differs };

// What a structure that carries a CRC of its own gives when read: its bytes
// as far as they came, and the CRC's verdict once all of them came.
template <typename Structure>
struct CheckedRead {
  typename Structure::Bytes bytes{};  // the bytes read, zeros after them
  std::size_t got = 0;                // how many were read
  std::uint32_t crc = 0;              // what the bytes the CRC covers give; 0 when not read in full
  CrcVerdict verdict = CrcVerdict::Unread;
  bool whole() const { return got == bytes.size(); }
};

// The file header at offset 0.
struct FileHeaderRead : CheckedRead<FileHeader> {
  FileHeader header;  // decoded from `bytes`
};
FileHeaderRead read_file_header(File* file);

// A group table at the offset a header entry names.
struct TableRead : CheckedRead<GroupTable> {
  GroupTable table;  // decoded from `bytes`
  // Whether all six bytes of the slot were read: only those are trusted.
  bool slot_read(int slot) const { return slot_read_in_full(slot, got); }
};
// Nothing is read for an entry that names no table.
TableRead read_table(File* file, std::uint32_t at);

// The 20-byte header in front of a record's data.
struct RecordHeaderRead {
  RecordHeader::Bytes header_bytes{};  // the bytes read, zeros after them
  std::size_t header_got = 0;          // how many of the 20 were read
  RecordHeader header;                 // decoded from `header_bytes`
  bool header_whole() const { return header_got == RECORD_HEADER_SIZE; }
};
RecordHeaderRead read_record_header(File* file, std::uint32_t offset);

// A record: its header and the `length` data bytes after it, as far as they
// could be read. The data lie in a block of exactly the bytes read, so a
// decoder that reads past them reads past the block, which the sanitizers
// catch; a read that comes up short costs one copy into a smaller block.
struct RecordRead : RecordHeaderRead {
  std::unique_ptr<std::uint8_t[]> data;  // never null: a block of 1 byte holds none
  std::uint32_t data_size = 0;           // how many of `length` were read
  std::span<const std::uint8_t> data_bytes() const { return {data.get(), data_size}; }
};
RecordRead read_record(File* file, std::uint32_t offset, std::uint16_t length);

// A record's header and the CRC of its `length` data bytes as far as they
// could be read, the bytes taken through the file a piece at a time and
// never held: what the check reads of every record.
struct RecordCrcRead : RecordHeaderRead {
  std::uint32_t data_size = 0;  // how many of `length` were read
  std::uint32_t data_crc = 0;   // the CRC of those bytes
};
RecordCrcRead read_record_crc(File* file, std::uint32_t offset, std::uint16_t length);

}  // namespace kalvero
