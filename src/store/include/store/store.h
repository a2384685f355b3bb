// Access to the configuration file: the signature check on opening, the
// cached header and group tables with their CRC checks, lookups by record
// identifier, and the writes of headers and tables with fresh CRCs.
//
// The store prints nothing; every operation answers true or false and the
// callers choose the messages. A handle is a File*; nullptr means no file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "io/file_api.h"
#include "format/format.h"
#include "format/open_failure.h"

namespace kalvero {

class Store {
 public:
  Store(FileSystem& files, std::string config_path) : files_(files), config_path_(std::move(config_path)) {}

  // Opens config_path in binary mode, never creating it, and accepts it only
  // when it starts with the signature "FC" and version 2002 exactly. When it
  // gives nullptr, open_failure() says why.
  std::unique_ptr<File> store_open(OpenMode mode);
  // The same check on a file opened already; nullptr passes through, with
  // `reason` the system's reason it did not open.
  std::unique_ptr<File> store_accept(std::unique_ptr<File> f, std::string reason = "");
  // True when the file can be opened read-only and passes the check above.
  bool store_probe();
  // Why the last store_open or store_probe failed; Kind::None after one that
  // did not.
  const OpenFailure& open_failure() const { return open_failure_; }

  // Fills header_cache from offset 0 unless it is already valid. Fails on a
  // short read, a wrong signature, a version below 2002 or a CRC mismatch;
  // the bytes read stay in header_cache all the same.
  bool read_file_header(File* handle);
  // Writes `header` (the caller's, or header_cache itself) at offset 0 with a
  // fresh CRC, and makes it the valid header_cache.
  bool write_file_header(File* handle, FileHeader* header);
  // Gives the cached table, reading and CRC-checking it on first use; nothing
  // when it cannot be read or fails its check. A table the header does not
  // have is created empty through write_group_table (on a read-write handle
  // the file grows by it) and the call still gives nothing.
  std::optional<GroupTable> read_group_table(File* handle, int table);
  // Rewrites the table in place, or appends it when the header has none, then
  // rewrites the header with the table's offset.
  bool write_group_table(File* handle, int table, GroupTable* group_table);
  // The record's header offset and data length; false when the table is
  // unreadable, the slot number is 128 or more, or the slot is empty.
  bool find_record(File* handle, RecordId id, std::uint32_t* offset, std::uint16_t* length);
  // The 20 bytes at the slot's offset (the slot's length is not tested).
  std::optional<RecordHeader> read_record_header(File* handle, RecordId id);

  FileHeader header_cache;
  bool header_valid = false;
  // The bytes read_file_header decoded header_cache from, zeros past a short
  // read: the header as the file holds it, for the reports. A write leaves
  // them as they were read.
  FileHeader::Bytes header_read{};
  // The cached tables; an entry counts only while table_filled says so.
  std::array<std::unique_ptr<GroupTable>, TABLE_COUNT> table_cache;
  std::array<bool, TABLE_COUNT> table_filled{};

  const std::string& config_path() const { return config_path_; }
  FileSystem& files() { return files_; }

 private:
  FileSystem& files_;
  const std::string config_path_;
  OpenFailure open_failure_;
};

// The record header at `offset` when all 20 of its bytes can be read there;
// an offset of 2^31 or more is no position and is not read. `partial`, when
// given, gets the header as far as it could be read, zeros after that, and
// `bytes` its bytes the same way.
std::optional<RecordHeader> read_record_header_at(File* handle, std::uint32_t offset,
                                                  RecordHeader* partial = nullptr,
                                                  RecordHeader::Bytes* bytes = nullptr);

// Why `path` did not open, given the system's reason: a missing file when
// the name names nothing, else the system's refusal.
OpenFailure failure_to_open(FileSystem& files, const std::string& path, std::string reason);

// True when `path` is an existing regular file that begins with the signature
// "FC": a configuration file, damaged or not. Nothing else is opened, so a
// device or a FIFO is never waited on.
bool has_configuration_signature(FileSystem& files, const std::string& path);

}  // namespace kalvero
