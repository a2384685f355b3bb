#include "store/delete.h"

#include <vector>

#include "format/geometry.h"
#include "store/deleted_size.h"
#include "store/plan.h"

namespace kalvero {

namespace {

// A deletion's plan, and the header and table as it leaves them, which the
// store holds once they are written.
struct Planned {
  Deletion d;
  FileHeader header_after;
  GroupTable table_after;
};

Planned planned_deletion(Store& store, File* handle, RecordId id) {
  Planned planned;
  Deletion& d = planned.d;
  if (handle == nullptr) return planned;
  const int table = record_id_table(id);
  const int slot = record_id_slot(id);

  // Everything is read and checked before anything is written.
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  if (!store.find_record(handle, id, &offset, &length)) return planned;
  d.slot = TypeSlot{offset, length};
  const std::optional<GroupTable> table_before = store.group_table(handle, table);
  const std::optional<std::uint64_t> size = handle->size();
  if (!table_before || !size) {
    d.failure = TakeFailure::NotUpdated;
    return planned;
  }
  const FileHeader header_before = store.header();
  const std::uint32_t table_at = header_before.group_index[table];

  // The slot's offset holds the record: a whole header where one can lie,
  // with the record's ID (a header of zeros, which any record's data may
  // hold, has the ID of table 0, slot 0), on the chain.
  d.result = DeleteResult::NoSuchRecord;
  if (!record_header_fits(offset, *size, header_before)) return planned;
  const RecordHeaderRead record = read_record_header(handle, offset);
  if (!record.header_whole()) {
    d.failure = TakeFailure::NotUpdated;
    return planned;
  }
  if (record.header.record_id != make_record_id(table, slot)) return planned;
  switch (on_chain(handle, header_before, *size, offset, record)) {
    case OnChain::Yes:
      break;
    case OnChain::No:
      return planned;
    case OnChain::Unreadable:
      d.failure = TakeFailure::NotUpdated;
      return planned;
  }

  // What the record adds to the deleted size, measured as an undeletion
  // measures it: the record's own slot bounds no block of its own, so the
  // slots as they are now give the block it will have.
  const std::optional<DeletedBlock> counted =
      DeletedSizes(*handle, *size, header_before).measure(offset, record.header.next, record.header.crc);
  if (!counted) {
    d.failure = TakeFailure::NotUpdated;
    return planned;
  }

  // The bytes as they are in the file now, and as they will be.
  const std::array<std::uint8_t, 2> status_before = {record.header_bytes[RECORD_STATUS_AT],
                                                     record.header_bytes[RECORD_STATUS_AT + 1]};
  const std::array<std::uint8_t, 2> status_after = {0xFF, 0xFF};

  FileHeader& header_after = planned.header_after;
  header_after = header_before;
  if (header_after.first_deleted == 0) header_after.first_deleted = offset;
  header_after.deleted_size = deleted_size_plus(header_after.deleted_size, counted->counted());
  header_after.crc = header_after.compute_crc();

  GroupTable& table_after = planned.table_after;
  table_after = *table_before;
  table_after.slots[slot] = TypeSlot{};
  table_after.crc = table_after.compute_crc();

  // The record's status word, the table, then the header.
  WritePlan plan;
  plan.size_before = plan.size_after = *size;
  plan.changes = {byte_change(offset + RECORD_STATUS_AT, status_before, status_after, Operation::Delete),
                  byte_change(table_at, table_before->encode(), table_after.encode(), Operation::Delete),
                  byte_change(0, header_before.encode(), header_after.encode(), Operation::Delete)};
  plan.changes[0].record = record.header.record_id;
  d.plan = std::move(plan);
  d.result = DeleteResult::WouldDelete;
  return planned;
}

// The deletion planned on the handle, then carried out as `writing` asks.
Deletion carry_out_deletion(Store& store, File* handle, RecordId id, Writing writing) {
  Planned planned = planned_deletion(store, handle, id);
  Deletion& d = planned.d;
  if (d.failed() || d.result != DeleteResult::WouldDelete) return d;
  const int table = record_id_table(id);
  if (carry_out(store, *handle, *d.plan, writing, d)) {
    if (writing == Writing::DryRun) return d;
    store.written(planned.header_after);
    store.written(table, planned.table_after);
    d.result = DeleteResult::Deleted;
    return d;
  }
  if (writing == Writing::Apply) store.forget(table);
  return d;
}

}  // namespace

Deletion plan_deletion(Store& store, File* handle, RecordId id) { return planned_deletion(store, handle, id).d; }

Deletion delete_record(Store& store, File* handle, RecordId id) {
  if (handle == nullptr) return {};
  return carry_out_deletion(store, handle, id, Writing::Apply);
}

Deletion delete_record_by_id(Store& store, RecordId id, Recovery* recovery, Writing writing) {
  return on_taken_file<Deletion>(store, writing, recovery,
                                 [&](File* handle) { return carry_out_deletion(store, handle, id, writing); });
}

}  // namespace kalvero
