/*
 * Builds a write plan of a chosen kind on a small file and applies it. apply_plan_of_kind opens
 * and recovers the file, hands it to a Store, has build_plan pick the builder and passes the plan
 * to apply_plan. The builders here change copies of the header and tables, recompute each crc and
 * record old and new bytes, so building leaves the file as it was. They work from store.header(),
 * which build_plan therefore loads first.
 */
#include "support/plans.h"

#include "store/delete.h"
#include "store/journal.h"

namespace kalvero::test {

namespace {

// The values wrap modulo 256, and as 7 is odd none repeats within 256 bytes: from 0x01 come 0x08,
// 0x0F and so on, and index 37 gives 260, kept as 0x04.
std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + 7 * i);
  return v;
}

template <typename Bytes>
PlanChange change(std::uint32_t offset, const Bytes& before, const Bytes& after, Operation operation) {
  return {.offset = offset,
          .old_bytes = std::vector<std::uint8_t>(before.begin(), before.end()),
          .new_bytes = std::vector<std::uint8_t>(after.begin(), after.end()),
          .operation = operation,
          .code = {},
          .record = {}};
}

// Leaves the file position at the end.
std::optional<std::uint64_t> size_of(File* handle) {
  if (!handle->seek_end()) return std::nullopt;
  return handle->tell();
}

// Both records marked deleted in one plan, each slot cleared, the header
// counting both.
std::optional<WritePlan> two_deletions(Store& store, File* handle) {
  const std::optional<std::uint64_t> size = size_of(handle);
  if (!size) return std::nullopt;
  WritePlan plan;
  plan.size_before = plan.size_after = *size;
  FileHeader header = store.header();
  std::vector<PlanChange> tables;
  // The two ids must lie in different tables: each pass starts from the table as the store gives
  // it, so a second id in the same table would put back the slot the first had cleared.
  for (const RecordId id : {make_record_id(0, 0), make_record_id(3, 8)}) {
    const int t = record_id_table(id), s = record_id_slot(id);
    const std::optional<GroupTable> before = store.group_table(handle, t);
    // An offset of 0 marks an empty slot, with no record to delete.
    if (!before || before->slots[s].offset == 0) return std::nullopt;
    const TypeSlot slot = before->slots[s];
    const RecordHeaderRead record = read_record_header(handle, slot.offset);
    if (!record.header_whole()) return std::nullopt;
    const std::array<std::uint8_t, 2> status_before = {record.header_bytes[6], record.header_bytes[7]};
    // The status word is bytes 6 and 7 of the record's header, hence the offset plus 6.
    plan.changes.push_back(change(slot.offset + 6, status_before, std::array<std::uint8_t, 2>{0xFF, 0xFF}, Operation::Delete));
    plan.changes.back().record = id;
    GroupTable after = *before;
    after.slots[s] = TypeSlot{};
    after.crc = after.compute_crc();
    // Kept apart until the loop ends, so that the plan runs status words, then tables, then the
    // header.
    tables.push_back(change(header.group_index[t], before->encode(), after.encode(), Operation::Delete));
    // Only an empty first_deleted is filled: with no earlier deletion it takes the offset of the
    // record in table 0, and the second pass leaves it alone.
    if (header.first_deleted == 0) header.first_deleted = slot.offset;
    header.deleted_size += slot.length + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  }
  // Computed once both passes have changed the header, or it would not match the bytes encoded
  // below.
  header.crc = header.compute_crc();
  plan.changes.insert(plan.changes.end(), tables.begin(), tables.end());
  plan.changes.push_back(change(0, store.header().encode(), header.encode(), Operation::Delete));
  return plan;
}

std::optional<WritePlan> one_table(Store& store, File* handle) {
  const std::optional<std::uint64_t> size = size_of(handle);
  const std::optional<GroupTable> before = store.group_table(handle, 1);
  if (!size || !before) return std::nullopt;
  GroupTable after = *before;
  after.slots[1] = TypeSlot{};
  after.crc = after.compute_crc();
  WritePlan plan;
  plan.size_before = plan.size_after = *size;
  // The header and the record itself are not in this plan, so the record keeps its status word and
  // deleted_size stays as it is.
  plan.changes = {change(store.header().group_index[1], before->encode(), after.encode(), Operation::Other)};
  return plan;
}

std::optional<WritePlan> table_appended(Store& store, File* handle) {
  const std::optional<std::uint64_t> size = size_of(handle);
  // A nonzero index means table 5 is already there. The size limit keeps the end of the grown file
  // within 0x7FFFFFFF, so the cast below loses nothing.
  if (!size || store.header().group_index[5] != 0 || *size > 0x7FFFFFFF - GROUP_TABLE_SIZE) return std::nullopt;
  const auto at = static_cast<std::uint32_t>(*size);
  FileHeader header = store.header();
  header.group_index[5] = at;
  header.crc = header.compute_crc();
  GroupTable empty;
  empty.crc = empty.compute_crc();
  WritePlan plan;
  plan.size_before = *size;
  plan.size_after = *size + GROUP_TABLE_SIZE;
  // This region starts at the old end of the file, so its old bytes are a default Bytes and not
  // something read.
  plan.changes = {change(at, GroupTable::Bytes{}, empty.encode(), Operation::Other),
                  change(0, store.header().encode(), header.encode(), Operation::Other)};
  return plan;
}

}  // namespace

const char* plan_kind_name(PlanKind kind) {
  switch (kind) {
    case PlanKind::Deletion: return "Deletion";
    case PlanKind::TwoDeletions: return "TwoDeletions";
    case PlanKind::OneTable: return "OneTable";
    case PlanKind::TableAppended: return "TableAppended";
  }
  return "?";
}

std::optional<PlanKind> plan_kind_named(std::string_view name) {
  // Goes through plan_kind_name, so the two cannot disagree, but a kind left out of kPlanKinds is
  // never found.
  for (const PlanKind kind : kPlanKinds) {
    if (name == plan_kind_name(kind)) return kind;
  }
  return std::nullopt;
}

Fixture plan_fixture(bool deleted_before) {
  Fixture f;
  // These slots are the ones the builders address; without the records in table 0 or table 3,
  // two_deletions gives nothing.
  f.record({.table = 0, .slot = 0, .data = bytes_of(60, 0x01)});
  f.record({.table = 1, .slot = 1, .data = bytes_of(30, 0x41)});
  f.record({.table = 3, .slot = 8, .data = bytes_of(12, 0x81)});
  if (deleted_before) f.record({.table = 0, .slot = 7, .data = bytes_of(40, 0xA1), .status = 0xFFFF, .in_slot = false});
  return f;
}

std::optional<WritePlan> build_plan(PlanKind kind, Store& store, File* handle) {
  if (handle == nullptr || !store.load_header(handle)) return std::nullopt;
  switch (kind) {
    case PlanKind::Deletion: {
      const Deletion d = plan_deletion(store, handle, make_record_id(1, 1));
      // Any other result means there is no deletion to plan.
      if (d.result != DeleteResult::WouldDelete) return std::nullopt;
      return d.plan;
    }
    case PlanKind::TwoDeletions: return two_deletions(store, handle);
    case PlanKind::OneTable: return one_table(store, handle);
    case PlanKind::TableAppended: return table_appended(store, handle);
  }
  return std::nullopt;
}

std::optional<Applied> apply_plan_of_kind(FileSystem& files, const std::string& path, PlanKind kind) {
  Store store(files, path);
  Guarded guarded = open_guarded(files, path, OpenMode::ReadWrite);
  // As a deletion does: a journal left that stays is in the way.
  const Recovery r = guarded.recovery;
  if (!guarded.file || r == Recovery::InTheWay || r == Recovery::Mismatch || r == Recovery::RollBackUnwritten) {
    return std::nullopt;
  }
  // Ownership of the open file moves to the store here, after recovery, so the header is loaded
  // from the file as recovery left it.
  const std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file));
  if (!handle) return std::nullopt;
  std::optional<Applied> applied;
  // Without a plan nothing is applied, but the handle is still closed below and the empty result
  // returned.
  if (const std::optional<WritePlan> plan = build_plan(kind, store, handle.get())) {
    applied = apply_plan(store, *handle, *plan);
  }
  handle->close();
  return applied;
}

}  // namespace kalvero::test
