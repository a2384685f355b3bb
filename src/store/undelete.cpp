/*
 * Brings a deleted record back into its empty slot. undelete_record_by_id has the file taken and
 * passes it to undelete_record, which gets a plan from UndeletionPlanner and lets carry_out apply
 * it or try it dry. The planner checks header, table and slot, walks the record chain for deleted
 * copies, then measures the chosen block and refuses it if it meets anything live. The walk is
 * done once and kept for later ids, so the file must not change between plans of one planner.
 */
#include "store/undelete.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "store/chain.h"
#include "store/plan.h"
#include "store/proven.h"
#include "store/reader.h"
#include "store/record_headers.h"

namespace kalvero {

void UndeletionPlanner::walk(std::uint64_t size) {
  walked_ = true;
  const FileHeader& header = store_.header();
  RecordHeaders headers(*handle_, size);
  const auto read_at = [&](std::uint32_t at) -> const std::optional<RecordHeaderRead>& { return headers.read(at); };
  std::size_t deleted_met = 0;
  const auto visit = [&](std::uint32_t position, const RecordHeader& h) {
    if (h.status == 0) return true;
    // Noted before the id check below, because a deleted record with an unusable id still has its
    // place among the deleted ones that first_deleted may have to name.
    if (deleted_met < first_deleted_.size()) first_deleted_[deleted_met++] = position;
    const int slot = record_id_slot(h.record_id);
    if (slot >= SLOT_COUNT || make_record_id(record_id_table(h.record_id), slot) != h.record_id) return true;
    const auto [it, first_time] = copies_.try_emplace(h.record_id, Copy{position, *read_at(position)});
    // With equal versions the later copy on the chain wins: versions 3, 5, 5 leave the third.
    if (!first_time && h.version >= it->second.read.header.version) it->second = Copy{position, *read_at(position)};
    return true;
  };
  walk_chain(header.first_record, size, headers, visit);

  // live_ has to be filled first, since sizes_ is built from it.
  live_ = slot_records(*handle_, header);
  sizes_.emplace(*handle_, size, live_);
}

Undeletion UndeletionPlanner::plan(RecordId id) {
  Undeletion u;
  const int table = record_id_table(id);
  const int slot = record_id_slot(id);
  u.failure = TakeFailure::NotUpdated;
  if (handle_ == nullptr || slot >= SLOT_COUNT) return u;
  const std::optional<std::uint64_t> size = handle_->size();
  if (!size) return u;
  u.failure = TakeFailure::None;

  // The header names the table, and both pass their CRCs; the slot is empty.
  const bool header_valid = store_.load_header(handle_);
  const FileHeader header_before = store_.header();
  const std::uint32_t table_at = header_before.group_index[table];
  // Read as signed, so 0xFFFFFFFF is -1 and names no table, just as 0 does. This is tested before
  // the CRCs, so a missing table is reported as NoTable even under a bad header.
  if (as_signed(table_at) <= 0) {
    u.result = UndeleteResult::NoTable;
    return u;
  }
  // group_table would serve a held table without checking the header, so header_valid is tested
  // here.
  const std::optional<GroupTable> table_before = header_valid ? store_.group_table(handle_, table) : std::nullopt;
  if (!table_before) {
    u.result = UndeleteResult::CrcFails;
    return u;
  }
  // An offset alone makes the slot taken, even with length 0, where find_record would see no
  // record.
  if (table_before->slots[slot].offset != 0) {
    u.result = UndeleteResult::SlotTaken;
    return u;
  }

  // The deleted copy, found on the chain.
  if (!walked_) walk(*size);
  const auto copy = copies_.find(make_record_id(table, slot));
  if (copy == copies_.end()) {
    u.result = UndeleteResult::NoDeletedCopy;
    return u;
  }
  const std::uint32_t position = copy->second.at;
  const RecordHeaderRead& read = copy->second.read;
  const RecordHeader& record = read.header;
  u.offset = position;

  // Its block, measured as the deleted-records report measures it, inside
  // the file; then the length its data proves.
  const std::optional<DeletedBlock> measured =
      sizes_->measure(position, record.next, record.crc, failure_crc_ ? &u.crc_found : nullptr);
  if (!measured) {
    u.failure = TakeFailure::NotUpdated;
    return u;
  }
  // Set ahead, so that each return up to the length test reports Overlaps, a block reaching
  // outside the file included.
  u.result = UndeleteResult::Overlaps;
  if (!measured->inside) return u;
  u.crc_expected = record.crc;
  const std::uint32_t block = measured->block;
  const std::optional<std::uint16_t> length = measured->length;

  // The record, as far as its slot would name it (its whole block when no
  // length proves itself), clear of every other structure.
  const Extent extent{position, length ? RECORD_HEADER_SIZE + std::uint64_t{*length} : std::uint64_t{block}};
  if (meets_header_or_tables(extent, header_before)) return u;
  for (const Extent& e : live_) {
    if (extent.overlaps(e)) return u;
  }
  if (!length) {
    u.result = UndeleteResult::DataCrcFails;
    if (!failure_crc_) u.crc_found = 0;
    return u;
  }
  u.length = length;

  // The status word, the table, then the header.
  const std::array<std::uint8_t, 2> status_before = {read.header_bytes[RECORD_STATUS_AT],
                                                     read.header_bytes[RECORD_STATUS_AT + 1]};
  const std::array<std::uint8_t, 2> status_after = {0, 0};

  // The CRC is computed after the slot is filled; with the old one, group_table would refuse the
  // table on its next read.
  GroupTable table_after = *table_before;
  table_after.slots[slot] = TypeSlot{position, *length};
  table_after.crc = table_after.compute_crc();

  FileHeader header_after = header_before;
  header_after.deleted_size = deleted_size_minus(header_before.deleted_size, measured->counted());
  // If the header names this record as first deleted, the next one takes its place: with deleted
  // records at 500 and 900, restoring 500 leaves 900.
  if (header_after.first_deleted == position) {
    header_after.first_deleted = first_deleted_[0] != position ? first_deleted_[0] : first_deleted_[1];
  }
  header_after.crc = header_after.compute_crc();

  u.plan.size_before = u.plan.size_after = *size;
  // Each change carries the bytes before and after. The status change must stay first, as
  // changes[0] is given the record id below.
  u.plan.changes = {byte_change(position + RECORD_STATUS_AT, status_before, status_after, Operation::Undelete),
                    byte_change(table_at, table_before->encode(), table_after.encode(), Operation::Undelete),
                    byte_change(0, header_before.encode(), header_after.encode(), Operation::Undelete)};
  u.plan.changes[0].record = record.record_id;
  u.result = UndeleteResult::Restored;
  return u;
}

Undeletion plan_undeletion(Store& store, File* handle, RecordId id) { return UndeletionPlanner(store, handle).plan(id); }

Undeletion undelete_record(Store& store, File* handle, RecordId id, Writing writing) {
  Undeletion u = plan_undeletion(store, handle, id);
  if (u.failed() || u.result != UndeleteResult::Restored) return u;
  // Only a dry run that succeeds leaves early, having changed nothing. After a write, even a
  // refused or half-made one, the held copies may no longer match the file. A failure here leaves
  // result at Restored, so callers must look at failure first.
  if (carry_out(store, *handle, u.plan, writing, u) && writing == Writing::DryRun) return u;
  // What the store held of the header and the table is read again.
  store.forget(record_id_table(id));
  return u;
}

Undeletion undelete_record_by_id(Store& store, RecordId id, Recovery* recovery, Writing writing) {
  return on_taken_file<Undeletion>(store, writing, recovery,
                                   [&](File* handle) { return undelete_record(store, handle, id, writing); });
}

}  // namespace kalvero
