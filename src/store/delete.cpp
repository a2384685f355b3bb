#include "store/delete.h"

#include <vector>

namespace kalvero {

namespace {

// The regions written so far, with the bytes they held before.
class UndoLog {
 public:
  explicit UndoLog(File* handle) : handle_(handle) {}

  // Records what `position` holds now, then writes `bytes` there.
  bool write(std::uint32_t position, const std::uint8_t* original, const std::uint8_t* bytes, std::size_t size) {
    regions_.push_back({position, std::vector<std::uint8_t>(original, original + size)});
    return handle_->seek(as_signed(position)) && handle_->write(bytes, size) == size;
  }

  // Puts every written region back, newest first, and pushes that to disk.
  void roll_back() {
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it) {
      if (handle_->seek(as_signed(it->position))) handle_->write(it->bytes.data(), it->bytes.size());
    }
    handle_->flush();
  }

 private:
  struct Region {
    std::uint32_t position;
    std::vector<std::uint8_t> bytes;
  };
  File* handle_;
  std::vector<Region> regions_;
};

}  // namespace

bool delete_record(Store& store, File* handle, RecordId id) {
  if (handle == nullptr) return false;
  const int table = record_id_table(id);
  const int slot = record_id_slot(id);

  // Everything is read and checked before anything is written.
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  if (!store.find_record(handle, id, &offset, &length)) return false;
  RecordHeader record;
  if (!store.read_record_header(handle, id, &record)) return false;
  if (!store.read_file_header(handle)) return false;
  GroupTable* cached_table = nullptr;
  if (!store.read_group_table(handle, table, &cached_table)) return false;
  const std::uint32_t table_at = store.header_cache.group_index[table];
  if (as_signed(offset) < 0 || as_signed(table_at) <= 0) return false;

  // The bytes as they are in the file now, and as they will be.
  const RecordHeader::Bytes record_before = record.encode();
  RecordHeader deleted = record;
  deleted.status = 0xFFFF;
  const RecordHeader::Bytes record_after = deleted.encode();

  const FileHeader header_before = store.header_cache;
  FileHeader header_after = header_before;
  if (header_after.first_deleted == 0) header_after.first_deleted = offset;
  header_after.deleted_size = header_after.deleted_size + length + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  header_after.crc = header_after.compute_crc();

  const GroupTable table_before = *cached_table;
  GroupTable table_after = table_before;
  table_after.slots[slot] = TypeSlot{};
  table_after.crc = table_after.compute_crc();

  const FileHeader::Bytes header_old = header_before.encode(), header_new = header_after.encode();
  const GroupTable::Bytes table_old = table_before.encode(), table_new = table_after.encode();

  // The record's status, the header, the table, and the header once more
  // (as a table write always rewrites it), then all of it to the device.
  UndoLog undo(handle);
  const bool written =
      undo.write(offset, record_before.data(), record_after.data(), record_after.size()) &&
      undo.write(0, header_old.data(), header_new.data(), header_new.size()) &&
      undo.write(table_at, table_old.data(), table_new.data(), table_new.size()) &&
      undo.write(0, header_new.data(), header_new.data(), header_new.size()) && handle->flush();
  if (!written) {
    undo.roll_back();
    return false;
  }
  store.header_cache = header_after;
  store.header_valid = true;
  *cached_table = table_after;
  return true;
}

int delete_record_by_id(Store& store, RecordId id) {
  std::unique_ptr<File> handle = store.store_open(OpenMode::ReadWrite);
  if (!handle) return DELETE_OPEN_FAILED;
  int result;
  if (!store.find_record(handle.get(), id, nullptr, nullptr)) {
    result = DELETE_NOT_FOUND;
  } else {
    result = delete_record(store, handle.get(), id) ? DELETE_OK : DELETE_NOT_UPDATED;
  }
  handle->close();
  return result;
}

}  // namespace kalvero
