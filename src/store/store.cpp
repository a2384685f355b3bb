#include "store/store.h"

namespace kalvero {

namespace {

// Whether the open file is shorter than `size` bytes; false when that
// cannot be told.
bool shorter_than(File& f, std::uint64_t size) {
  if (!f.seek_end()) return false;
  const std::optional<std::uint64_t> end = f.tell();
  return end && *end < size;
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

std::unique_ptr<File> Store::store_accept(std::unique_ptr<File> f, std::string reason) {
  if (!f) {
    open_failure_ = failure_to_open(files_, config_path_, std::move(reason));
    return nullptr;
  }
  open_failure_ = {};
  std::uint8_t head[4] = {};
  const bool read_all = f->read(head, 2) == 2 && f->read(head + 2, 2) == 2;
  if (read_all && get_u16(head) == FILE_SIGNATURE && get_u16(head + 2) == FILE_VERSION) return f;
  if (read_all || shorter_than(*f, sizeof head)) {
    open_failure_.kind = OpenFailure::Kind::NotConfiguration;
    open_failure_.signature = get_u16(head);
    open_failure_.version = get_u16(head + 2);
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

bool Store::read_file_header(File* handle) {
  if (handle == nullptr) return false;
  if (header_valid) return true;
  if (!handle->seek(0)) return false;
  // The cache holds what this read delivered and zeros after it, never
  // bytes left from an earlier read.
  FileHeader::Bytes bytes{};
  const std::size_t n = handle->read(bytes.data(), bytes.size());
  header_read = bytes;
  header_cache = FileHeader::decode(bytes);
  if (n < FILE_HEADER_SIZE) return false;
  if (header_cache.signature != FILE_SIGNATURE || header_cache.version < FILE_VERSION) return false;
  if (header_cache.compute_crc() != header_cache.crc) return false;
  header_valid = true;
  return true;
}

bool Store::write_file_header(File* handle, FileHeader* header) {
  if (handle == nullptr || header == nullptr) return false;
  if (header->signature != FILE_SIGNATURE || header->version < FILE_VERSION) return false;
  if (!handle->seek(0)) return false;
  header->crc = header->compute_crc();
  const FileHeader::Bytes bytes = header->encode();
  if (handle->write(bytes.data(), bytes.size()) != bytes.size()) return false;
  if (header != &header_cache) header_cache = *header;
  header_valid = true;
  return true;
}

std::optional<GroupTable> Store::read_group_table(File* handle, int table) {
  if (handle == nullptr || table < 0 || table >= TABLE_COUNT) return std::nullopt;
  if (table_filled[table]) return *table_cache[table];
  if (!read_file_header(handle)) return std::nullopt;
  const std::int32_t at = as_signed(header_cache.group_index[table]);
  if (at <= 0) {
    // The table does not exist yet: create it empty. It holds no record, so
    // the lookup fails either way.
    GroupTable empty;
    write_group_table(handle, table, &empty);
    return std::nullopt;
  }
  if (!handle->seek(at)) return std::nullopt;
  GroupTable::Bytes bytes{};
  if (handle->read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  GroupTable t = GroupTable::decode(bytes);
  if (t.compute_crc() != t.crc) return std::nullopt;
  if (!table_cache[table]) table_cache[table] = std::make_unique<GroupTable>();
  *table_cache[table] = t;
  table_filled[table] = true;
  return t;
}

bool Store::write_group_table(File* handle, int table, GroupTable* group_table) {
  if (handle == nullptr || table < 0 || table >= TABLE_COUNT || group_table == nullptr) return false;
  if (!read_file_header(handle)) return false;
  const std::uint32_t entry = header_cache.group_index[table];
  std::uint32_t at = entry;
  if (entry == 0) {
    if (!handle->seek_end()) return false;
    const std::optional<std::uint64_t> end = handle->tell();
    if (!end) return false;
    at = static_cast<std::uint32_t>(*end);
  } else if (!handle->seek(as_signed(entry))) {
    return false;
  }
  if (!table_cache[table]) table_cache[table] = std::make_unique<GroupTable>();
  group_table->crc = group_table->compute_crc();
  const GroupTable::Bytes bytes = group_table->encode();
  if (handle->write(bytes.data(), bytes.size()) != bytes.size()) return false;
  if (group_table != table_cache[table].get()) *table_cache[table] = *group_table;
  table_filled[table] = true;
  header_cache.group_index[table] = at;
  return write_file_header(handle, &header_cache);
}

bool Store::find_record(File* handle, RecordId id, std::uint32_t* offset, std::uint16_t* length) {
  const std::optional<GroupTable> t = read_group_table(handle, record_id_table(id));
  if (!t) return false;
  const int slot = record_id_slot(id);
  if (slot >= SLOT_COUNT) return false;
  const TypeSlot& s = t->slots[slot];
  if (s.offset == 0 || s.length == 0) return false;
  if (offset != nullptr) *offset = s.offset;
  if (length != nullptr) *length = s.length;
  return true;
}

std::optional<RecordHeader> Store::read_record_header(File* handle, RecordId id) {
  const std::optional<GroupTable> t = read_group_table(handle, record_id_table(id));
  if (!t) return std::nullopt;
  const int slot = record_id_slot(id);
  if (slot >= SLOT_COUNT) return std::nullopt;
  const TypeSlot& s = t->slots[slot];
  if (s.offset == 0) return std::nullopt;
  return read_record_header_at(handle, s.offset);
}

std::optional<RecordHeader> read_record_header_at(File* handle, std::uint32_t offset, RecordHeader* partial,
                                                  RecordHeader::Bytes* bytes_read) {
  RecordHeader::Bytes bytes{};
  std::size_t got = 0;
  if (handle != nullptr && as_signed(offset) >= 0 && handle->seek(as_signed(offset))) {
    got = handle->read(bytes.data(), bytes.size());
  }
  const RecordHeader header = RecordHeader::decode(bytes);
  if (partial != nullptr) *partial = header;
  if (bytes_read != nullptr) *bytes_read = bytes;
  if (got != bytes.size()) return std::nullopt;
  return header;
}

}  // namespace kalvero
