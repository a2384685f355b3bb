#include "store/delete.h"

#include <vector>

namespace kalvero {

namespace {

template <typename Bytes>
JournalRegion region(std::uint32_t offset, const Bytes& before, const Bytes& after) {
  return {offset, std::vector<std::uint8_t>(before.begin(), before.end()),
          std::vector<std::uint8_t>(after.begin(), after.end())};
}

std::optional<std::uint64_t> file_size(File* handle) {
  if (!handle->seek_end()) return std::nullopt;
  return handle->tell();
}

// A table the header does not have is appended empty at the end of the file
// and the header names it.
JournaledWrite append_empty_table(Store& store, File* handle, int table) {
  const std::optional<std::uint64_t> size = file_size(handle);
  if (!size || as_signed(static_cast<std::uint32_t>(*size)) <= 0 || *size > 0x7FFFFFFFu) {
    return JournaledWrite::NotWritten;
  }
  const std::uint32_t at = static_cast<std::uint32_t>(*size);
  const FileHeader header_before = store.header();
  FileHeader header_after = header_before;
  header_after.group_index[table] = at;
  header_after.crc = header_after.compute_crc();
  GroupTable empty;
  empty.crc = empty.compute_crc();
  const GroupTable::Bytes nothing{};

  Journal journal;
  journal.size_before = *size;
  journal.size_after = *size + GROUP_TABLE_SIZE;
  journal.regions = {region(at, nothing, empty.encode()), region(0, header_before.encode(), header_after.encode())};
  const JournaledWrite result = write_journaled(store.files(), store.config_path(), *handle, journal);
  if (result == JournaledWrite::Written) {
    store.written(header_after);
    store.written(table, empty);
  }
  return result;
}

}  // namespace

JournaledWrite delete_record(Store& store, File* handle, RecordId id) {
  if (handle == nullptr) return JournaledWrite::NotWritten;
  const int table = record_id_table(id);
  const int slot = record_id_slot(id);

  // Everything is read and checked before anything is written.
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  if (!store.find_record(handle, id, &offset, &length)) return JournaledWrite::NotWritten;
  const std::optional<RecordHeader> record = store.record_header(handle, id);
  if (!record) return JournaledWrite::NotWritten;
  if (!store.load_header(handle)) return JournaledWrite::NotWritten;
  const std::optional<GroupTable> table_before = store.group_table(handle, table);
  if (!table_before) return JournaledWrite::NotWritten;
  const std::uint32_t table_at = store.header().group_index[table];
  if (as_signed(offset) < 0 || as_signed(table_at) <= 0) return JournaledWrite::NotWritten;
  const std::optional<std::uint64_t> size = file_size(handle);
  if (!size) return JournaledWrite::NotWritten;

  // The bytes as they are in the file now, and as they will be.
  const RecordHeader::Bytes record_before = record->encode();
  const std::array<std::uint8_t, 2> status_before = {record_before[6], record_before[7]};
  const std::array<std::uint8_t, 2> status_after = {0xFF, 0xFF};

  const FileHeader header_before = store.header();
  FileHeader header_after = header_before;
  if (header_after.first_deleted == 0) header_after.first_deleted = offset;
  header_after.deleted_size = header_after.deleted_size + length + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  header_after.crc = header_after.compute_crc();

  GroupTable table_after = *table_before;
  table_after.slots[slot] = TypeSlot{};
  table_after.crc = table_after.compute_crc();

  // The record's status word, the table, then the header.
  Journal journal;
  journal.size_before = journal.size_after = *size;
  journal.regions = {region(offset + 6, status_before, status_after),
                     region(table_at, table_before->encode(), table_after.encode()),
                     region(0, header_before.encode(), header_after.encode())};
  // A record that lies in the header or its own table is no record a
  // deletion may write: its journal could not be rolled back, and
  // write_journaled refuses it.
  const JournaledWrite result = write_journaled(store.files(), store.config_path(), *handle, journal);
  if (result == JournaledWrite::Written) {
    store.written(header_after);
    store.written(table, table_after);
  } else {
    store.forget(table);
  }
  return result;
}

DeleteResult delete_record_by_id(Store& store, RecordId id, Recovery* recovery) {
  Guarded guarded = open_guarded(store.files(), store.config_path(), OpenMode::ReadWrite);
  if (recovery != nullptr) *recovery = guarded.recovery;
  switch (guarded.recovery) {
    case Recovery::Busy: return DeleteResult::Busy;
    case Recovery::InTheWay: return DeleteResult::InTheWay;
    case Recovery::Mismatch: return DeleteResult::Mismatch;
    case Recovery::ReadOnly: return DeleteResult::ReadOnly;
    default: break;
  }
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (!handle) return DeleteResult::OpenFailed;
  DeleteResult result;
  const int table = record_id_table(id);
  if (!store.load_header(handle.get())) {
    result = DeleteResult::NotFound;
  } else if (store.header().group_index[table] == 0) {
    // The table is appended empty: the record is not found either way.
    result = append_empty_table(store, handle.get(), table) == JournaledWrite::HalfChanged ? DeleteResult::HalfChanged
                                                                                           : DeleteResult::NotFound;
  } else if (!store.find_record(handle.get(), id, nullptr, nullptr)) {
    result = DeleteResult::NotFound;
  } else {
    switch (delete_record(store, handle.get(), id)) {
      case JournaledWrite::Written: result = DeleteResult::Deleted; break;
      case JournaledWrite::NotWritten: result = DeleteResult::NotUpdated; break;
      default: result = DeleteResult::HalfChanged; break;
    }
  }
  handle->close();
  return result;
}

}  // namespace kalvero
