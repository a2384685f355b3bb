#include "store/delete.h"

#include <algorithm>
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

template <typename Bytes>
Bytes as_bytes(const std::vector<std::uint8_t>& v) {
  Bytes b{};
  std::copy(v.begin(), v.end(), b.begin());
  return b;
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

Deletion plan_deletion(Store& store, File* handle, RecordId id) {
  Deletion d;
  if (handle == nullptr) return d;
  const int table = record_id_table(id);
  const int slot = record_id_slot(id);

  // Everything is read and checked before anything is written.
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

  FileHeader header_after = header_before;
  if (header_after.first_deleted == 0) header_after.first_deleted = offset;
  header_after.deleted_size = header_after.deleted_size + length + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  header_after.crc = header_after.compute_crc();

  GroupTable table_after = *table_before;
  table_after.slots[slot] = TypeSlot{};
  table_after.crc = table_after.compute_crc();

  // The record's status word, the table, then the header.
  WritePlan plan;
  plan.size_before = plan.size_after = *size;
  plan.changes = {change(offset + 6, status_before, status_after),
                  change(table_at, table_before->encode(), table_after.encode()),
                  change(0, header_before.encode(), header_after.encode())};
  plan.changes[0].record = record.header.record_id;
  d.plan = std::move(plan);
  d.result = DeleteResult::WouldDelete;
  return d;
}

namespace {

// The deletion planned on the handle, then carried out as `writing` asks.
Deletion carry_out_deletion(Store& store, File* handle, RecordId id, Writing writing) {
  Deletion d = plan_deletion(store, handle, id);
  if (d.result != DeleteResult::WouldDelete) return d;
  const int table = record_id_table(id);
  switch (carry_out(store, *handle, *d.plan, writing, &d.journal_not_created)) {
    case Applied::Written:
      if (writing == Writing::DryRun) return d;
      store.written(FileHeader::decode(as_bytes<FileHeader::Bytes>(d.plan->changes[2].new_bytes)));
      store.written(table, GroupTable::decode(as_bytes<GroupTable::Bytes>(d.plan->changes[1].new_bytes)));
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
  if (writing == Writing::Apply) store.forget(table);
  return d;
}

}  // namespace

Deletion delete_record(Store& store, File* handle, RecordId id) {
  if (handle == nullptr) return {};
  return carry_out_deletion(store, handle, id, Writing::Apply);
}

Deletion delete_record_by_id(Store& store, RecordId id, Recovery* recovery, Writing writing) {
  TakenFile taken = take_file(store, writing, recovery);
  Deletion d;
  switch (taken.taken) {
    case Taken::Open: break;
    case Taken::Rejected: d.result = DeleteResult::OpenFailed; return d;
    case Taken::Busy: d.result = DeleteResult::Busy; return d;
    case Taken::InTheWay: d.result = DeleteResult::InTheWay; return d;
    case Taken::Mismatch: d.result = DeleteResult::Mismatch; return d;
    case Taken::ReadOnly: d.result = DeleteResult::ReadOnly; return d;
  }
  d = carry_out_deletion(store, taken.handle.get(), id, writing);
  taken.handle->close();
  return d;
}

}  // namespace kalvero
