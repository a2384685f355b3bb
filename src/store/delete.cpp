#include "store/delete.h"

#include <vector>

#include "store/plan.h"

namespace kalvero {

namespace {

template <typename Bytes>
PlanChange change(std::uint32_t offset, const Bytes& before, const Bytes& after) {
  return {.offset = offset,
          .old_bytes = std::vector<std::uint8_t>(before.begin(), before.end()),
          .new_bytes = std::vector<std::uint8_t>(after.begin(), after.end()),
          .operation = "delete",
          .code = {},
          .record = {}};
}

std::optional<std::uint64_t> file_size(File* handle) {
  if (!handle->seek_end()) return std::nullopt;
  return handle->tell();
}

bool overlap(std::uint64_t a, std::uint64_t a_size, std::uint64_t b, std::uint64_t b_size) {
  return a < b + b_size && b < a + a_size;
}

// Whether a record header at `offset` can be one: wholly inside the file,
// clear of the file header and of every table the header names.
bool record_header_fits(std::uint32_t offset, std::uint64_t size, const FileHeader& header) {
  if (as_signed(offset) <= 0 || std::uint64_t{offset} + RECORD_HEADER_SIZE > size) return false;
  if (overlap(offset, RECORD_HEADER_SIZE, 0, FILE_HEADER_SIZE)) return false;
  for (const std::uint32_t at : header.group_index) {
    if (as_signed(at) > 0 && overlap(offset, RECORD_HEADER_SIZE, at, GROUP_TABLE_SIZE)) return false;
  }
  return true;
}

}  // namespace

DeletionPlan plan_deletion(Store& store, File* handle, RecordId id) {
  DeletionPlan d;
  if (handle == nullptr) return d;
  const int table = record_id_table(id);
  const int slot = record_id_slot(id);

  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  if (!store.find_record(handle, id, &offset, &length)) return d;
  d.slot = TypeSlot{offset, length};
  d.result = DeleteResult::NotUpdated;
  const std::optional<GroupTable> table_before = store.group_table(handle, table);
  const std::optional<std::uint64_t> size = file_size(handle);
  if (!table_before || !size) return d;
  const FileHeader header_before = store.header();
  const std::uint32_t table_at = header_before.group_index[table];

  // The slot's offset holds the record: a whole header where one can lie,
  // with the record's ID (a header of zeros, which any record's data may
  // hold, has the ID of table 0, slot 0), on the chain.
  d.result = DeleteResult::NoSuchRecord;
  if (!record_header_fits(offset, *size, header_before)) return d;
  const RecordHeaderRead record = read_record_header(handle, offset);
  if (!record.header_whole()) {
    d.result = DeleteResult::NotUpdated;
    return d;
  }
  if (record.header.record_id != make_record_id(table, slot)) return d;
  switch (on_chain(handle, header_before, *size, offset, record.header)) {
    case OnChain::Yes:
      break;
    case OnChain::No:
      return d;
    case OnChain::Unreadable:
      d.result = DeleteResult::NotUpdated;
      return d;
  }

  // The bytes as they are in the file now, and as they will be.
  const std::array<std::uint8_t, 2> status_before = {record.header_bytes[6], record.header_bytes[7]};
  const std::array<std::uint8_t, 2> status_after = {0xFF, 0xFF};

  d.header_after = header_before;
  if (d.header_after.first_deleted == 0) d.header_after.first_deleted = offset;
  d.header_after.deleted_size = d.header_after.deleted_size + length + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  d.header_after.crc = d.header_after.compute_crc();

  d.table_after = *table_before;
  d.table_after.slots[slot] = TypeSlot{};
  d.table_after.crc = d.table_after.compute_crc();

  // The record's status word, the table, then the header.
  d.plan.size_before = d.plan.size_after = *size;
  d.plan.changes = {change(offset + 6, status_before, status_after),
                    change(table_at, table_before->encode(), d.table_after.encode()),
                    change(0, header_before.encode(), d.header_after.encode())};
  d.plan.changes[0].record = record.header.record_id;
  d.result = DeleteResult::Deleted;
  return d;
}

Deletion delete_record(Store& store, File* handle, RecordId id) {
  // Everything is read and checked before anything is written.
  const DeletionPlan planned = plan_deletion(store, handle, id);
  Deletion d;
  d.result = planned.result;
  d.slot = planned.slot;
  if (planned.result != DeleteResult::Deleted) return d;
  const int table = record_id_table(id);
  switch (apply_plan(store, *handle, planned.plan, &d.journal_not_created)) {
    case Applied::Written:
      store.written(planned.header_after);
      store.written(table, planned.table_after);
      d.result = DeleteResult::Deleted;
      return d;
    case Applied::Refused:
    case Applied::NotWritten:
      d.result = DeleteResult::NotUpdated;
      break;
    case Applied::HalfChanged:
      d.result = DeleteResult::HalfChanged;
      break;
  }
  store.forget(table);
  return d;
}

Deletion delete_record_by_id(Store& store, RecordId id, Recovery* recovery) {
  Guarded guarded = open_guarded(store.files(), store.config_path(), OpenMode::ReadWrite);
  if (recovery != nullptr) *recovery = guarded.recovery;
  Deletion d;
  switch (guarded.recovery) {
    case Recovery::Busy: d.result = DeleteResult::Busy; return d;
    case Recovery::InTheWay: d.result = DeleteResult::InTheWay; return d;
    case Recovery::Mismatch: d.result = DeleteResult::Mismatch; return d;
    case Recovery::ReadOnly: d.result = DeleteResult::ReadOnly; return d;
    default: break;
  }
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (!handle) {
    d.result = DeleteResult::OpenFailed;
    return d;
  }
  d = delete_record(store, handle.get(), id);
  handle->close();
  return d;
}

}  // namespace kalvero
