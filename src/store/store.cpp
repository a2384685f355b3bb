/*
 * Opens a configuration file, checks its first four bytes, and keeps the header and group tables
 * it reads for later lookups. A refused open leaves its cause in open_failure_. find_record and
 * record_header ask group_table, which asks load_header, and what is read counts as good only when
 * its CRC matches. Held data is served without another look at the file, so code that changes the
 * file has to call written or forget afterwards.
 */
#include "store/store.h"

namespace kalvero {

namespace {

// The open file's size when it is shorter than `size` bytes; nothing when
// it is not, or when that cannot be told.
std::optional<std::uint64_t> size_below(File& f, std::uint64_t size) {
  const std::optional<std::uint64_t> end = f.size();
  if (!end || *end >= size) return std::nullopt;
  return end;
}

}  // namespace

std::unique_ptr<File> Store::store_open(OpenMode mode) {
  open_failure_ = {};
  OpenResult opened = files_.open_file(config_path_, mode);
  if (!opened.file) {
    open_failure_ = failure_to_open(files_, config_path_, std::move(opened.reason));
    return nullptr;
  }
  return store_accept(std::move(opened.file));
}

// Takes over f and hands it back, four bytes already read, only when signature and version both
// fit; otherwise f is closed. reason is used only when f is null.
std::unique_ptr<File> Store::store_accept(std::unique_ptr<File> f, std::string reason) {
  if (!f) {
    open_failure_ = failure_to_open(files_, config_path_, std::move(reason));
    return nullptr;
  }
  open_failure_ = {};
  std::uint8_t head[4] = {};
  const bool read_all = f->read(head, 2) == 2 && f->read(head + 2, 2) == 2;
  if (read_all && get_u16(head) == FILE_SIGNATURE && get_u16(head + 2) == FILE_VERSION) return f;
  // The size matters only after a short read: a 3-byte file gives short_size 3 and
  // NotConfiguration, while a failed read of a longer file, or of one whose size is unknown,
  // becomes System.
  const std::optional<std::uint64_t> short_size = read_all ? std::nullopt : size_below(*f, sizeof head);
  if (read_all || short_size) {
    open_failure_.kind = OpenFailure::Kind::NotConfiguration;
    open_failure_.signature = get_u16(head);
    open_failure_.version = get_u16(head + 2);
    open_failure_.short_size = short_size;
  } else {
    // Four bytes are there, but the read did not deliver them.
    open_failure_.kind = OpenFailure::Kind::System;
    open_failure_.reason = "cannot be read";
  }
  f->close();
  return nullptr;
}

bool Store::store_probe() {
  std::unique_ptr<File> f = store_open(OpenMode::ReadOnly);
  if (!f) return false;
  f->close();
  return true;
}

// exists can also answer nothing, and an empty optional does not equal false, so a name that
// cannot be looked up becomes System, not Missing.
OpenFailure failure_to_open(FileSystem& files, const std::string& path, std::string reason) {
  OpenFailure why;
  // Only a name that names nothing is a missing file.
  why.kind = files.exists(path) == false ? OpenFailure::Kind::Missing : OpenFailure::Kind::System;
  why.reason = std::move(reason);
  return why;
}

bool has_configuration_signature(FileSystem& files, const std::string& path) {
  if (!files.is_regular_file(path)) return false;
  std::unique_ptr<File> f = files.open(path, OpenMode::ReadOnly);
  if (!f) return false;
  std::uint8_t head[2] = {};
  const bool signed_fc = f->read(head, sizeof head) == sizeof head && get_u16(head) == FILE_SIGNATURE;
  f->close();
  return signed_fc;
}

bool Store::load_header(File* handle) {
  if (handle == nullptr) return false;
  // A valid header is served whatever handle is passed; one that failed is read again on the next
  // call.
  if (header_valid_) return true;
  // The store holds what this read delivered and zeros after it, never
  // bytes left from an earlier read.
  const FileHeaderRead read = read_file_header(handle);
  header_ = read.header;
  header_bytes_ = read.bytes;
  header_valid_ = read.whole() && header_.signature == FILE_SIGNATURE && header_.version >= FILE_VERSION &&
                  read.verdict == CrcVerdict::Matches;
  return header_valid_;
}

std::optional<GroupTable> Store::group_table(File* handle, int table) {
  if (handle == nullptr || table < 0 || table >= TABLE_COUNT) return std::nullopt;
  // This comes before the header check, so a held table is still served while header_valid_ is
  // false, as after forget on another table.
  if (held(table)) return held(table);
  if (!load_header(handle)) return std::nullopt;
  // An entry that names no table reads nothing, and a table the header
  // lacks holds no record.
  const TableRead read = read_table(handle, header_.group_index[table]);
  if (read.verdict != CrcVerdict::Matches) return std::nullopt;
  held(table) = read.table;
  return read.table;
}

bool Store::find_record(File* handle, RecordId id, std::uint32_t* offset, std::uint16_t* length) {
  const std::optional<GroupTable> t = group_table(handle, record_id_table(id));
  if (!t) return false;
  const int slot = record_id_slot(id);
  if (slot >= SLOT_COUNT) return false;
  const TypeSlot& s = t->slots[slot];
  // A slot names a record only when both values are nonzero; on false the outputs stay untouched.
  if (s.offset == 0 || s.length == 0) return false;
  if (offset != nullptr) *offset = s.offset;
  if (length != nullptr) *length = s.length;
  return true;
}

std::optional<RecordHeader> Store::record_header(File* handle, RecordId id) {
  const std::optional<GroupTable> t = group_table(handle, record_id_table(id));
  if (!t) return std::nullopt;
  const int slot = record_id_slot(id);
  if (slot >= SLOT_COUNT) return std::nullopt;
  const RecordHeaderRead read = read_record_header(handle, t->slots[slot].offset);
  if (!read.header_whole()) return std::nullopt;
  return read.header;
}

// The header is marked valid without a CRC check, so it must be the one the file now holds.
void Store::written(const FileHeader& header) {
  header_ = header;
  header_bytes_ = header.encode();
  header_valid_ = true;
}

void Store::written(int table, const GroupTable& group_table) {
  if (table >= 0 && table < TABLE_COUNT) held(table) = group_table;
}

// The header is dropped whatever the number, so one out of range forgets the header alone; other
// tables stay held.
void Store::forget(int table) {
  header_valid_ = false;
  if (table >= 0 && table < TABLE_COUNT) held(table).reset();
}

}  // namespace kalvero
