// Access to the configuration file: the signature check on opening, the
// header and group tables it holds once read, with their CRC checks, and
// lookups by record identifier. It reads through the one reader
// (store/reader.h) and never writes; a writing mode (deletion, undeletion,
// repair) writes its plan through the journal (store/plan.h) and tells the
// store what it wrote.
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
#include "store/operation.h"
#include "store/reader.h"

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
  // The operation of the change an earlier run left unfinished that taking
  // the file rolled back (take_file); empty when none was.
  Operation rolled_back() const { return rolled_back_; }
  void set_rolled_back(Operation operation) { rolled_back_ = operation; }

  // Reads the file header unless the store holds one that passed its checks
  // already, and says whether it passes them: read in full, the signature
  // "FC", a version of 2002 or more and its CRC. The store holds the bytes
  // read either way, zeros after them, for the reports (header()).
  bool load_header(File* handle);
  const FileHeader& header() const { return header_; }
  // The bytes header() was decoded from: the header as the file holds it.
  const FileHeader::Bytes& header_bytes() const { return header_bytes_; }
  bool header_valid() const { return header_valid_; }
  // The table, read on first use and held after; nothing when the header
  // does not pass its checks, names no such table, or the table cannot be
  // read in full or fails its CRC (it is read again on the next call then).
  // Nothing is ever written.
  std::optional<GroupTable> group_table(File* handle, int table);
  // The record's header offset and data length; false when the table is
  // unreadable, the slot number is 128 or more, or the slot is empty.
  bool find_record(File* handle, RecordId id, std::uint32_t* offset, std::uint16_t* length);
  // The 20 bytes at the slot's offset (the slot's length is not tested).
  std::optional<RecordHeader> record_header(File* handle, RecordId id);

  // What a write through the journal put in the file: the store holds it
  // from now on as if read.
  void written(const FileHeader& header);
  void written(int table, const GroupTable& group_table);
  // After a write that may not have reached the file: the header and the
  // table are read again when next asked for.
  void forget(int table);

  const std::string& config_path() const { return config_path_; }
  FileSystem& files() { return files_; }

 private:
  FileSystem& files_;
  const std::string config_path_;
  OpenFailure open_failure_;
  Operation rolled_back_ = Operation::None;
  FileHeader header_;
  FileHeader::Bytes header_bytes_{};
  bool header_valid_ = false;
  // The tables held, made with the first: a store that only probes its
  // file keeps its 16 KiB off the stack.
  using Tables = std::array<std::optional<GroupTable>, TABLE_COUNT>;
  std::unique_ptr<Tables> tables_;
  std::optional<GroupTable>& held(int table) {
    if (!tables_) tables_.reset(new Tables);
    return (*tables_)[static_cast<std::size_t>(table)];
  }
};

// Why `path` did not open, given the system's reason: a missing file when
// the name names nothing, else the system's refusal.
OpenFailure failure_to_open(FileSystem& files, const std::string& path, std::string reason);

// True when `path` is an existing regular file that begins with the signature
// "FC": a configuration file, damaged or not. Nothing else is opened, so a
// device or a FIFO is never waited on.
bool has_configuration_signature(FileSystem& files, const std::string& path);

}  // namespace kalvero
