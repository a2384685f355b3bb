#include <map>
#include <optional>

#include "store/chain.h"
#include "store/record_headers.h"
#include "store/undelete.h"
#include "report/view.h"

namespace kalvero {

namespace {

// The header at a chain position, when all 20 bytes can be read there.
std::optional<RecordHeader> header_at(ViewContext& view, std::uint32_t position) {
  const std::optional<RecordHeaderRead> read = whole_record_header(*view.handle, view.file_size, position);
  if (!read) return std::nullopt;
  return read->header;
}

// The next position of the backward walk, or nothing where the walk ends.
std::optional<std::uint32_t> step_back(ViewContext& view, std::uint32_t position) {
  const std::optional<RecordHeader> h = header_at(view, position);
  if (!h) return std::nullopt;
  return h->prev;
}

// How many distinct positions the backward walk from `start` reaches before
// it ends or comes back to one it has seen, counting no further than
// `limit`, in constant memory whatever the chain does.
std::uint64_t distinct_positions(ViewContext& view, std::uint32_t start, std::uint64_t limit) {
  const auto step = [&view](std::uint32_t p) { return step_back(view, p); };
  const std::optional<std::uint64_t> n = positions_before_loop(start, step, limit * 4 + 4);
  return n && *n < limit ? *n : limit;
}

// The size of the block a deleted record at `position` holds, the next live
// record being the first the index holds past it.
std::uint32_t block_length(const ViewContext& view, std::uint32_t position, std::uint32_t next) {
  std::optional<std::uint32_t> live;
  for (const IndexEntry& e : view.index) {
    if (as_signed(e.offset) > as_signed(position)) {
      live = e.offset;
      break;
    }
  }
  return deleted_block_length(position, next, live, view.file_size);
}

}  // namespace

void print_deleted_records(ViewContext& view) {
  Printer& printer = view.printer;
  const FileHeader& h = view.store.header();
  printer.deleted_begin(h.first_deleted != 0);
  if (h.first_deleted == 0) {
    printer.deleted_end();
    return;
  }
  // Walk the chain backwards from its last record: at most record_count
  // links, never past a position already listed, and not past a header that
  // cannot be read in full.
  std::uint64_t steps = h.record_count;
  if (steps != 0 && h.last_record != 0) steps = distinct_positions(view, h.last_record, steps);
  std::uint32_t position = h.last_record;
  // Which deleted record an undeletion of each slot would restore, once
  // asked: a record ID that addresses no slot restores none.
  UndeletionPlanner planner(view.store, view.handle, false);
  std::map<RecordId, std::optional<std::uint32_t>> restored;
  const auto restorable = [&](std::uint32_t at, RecordId id) {
    const int table = record_id_table(id), slot = record_id_slot(id);
    if (slot >= SLOT_COUNT || make_record_id(table, slot) != id) return false;
    const auto [it, first_time] = restored.try_emplace(id);
    if (first_time) {
      const Undeletion u = planner.plan(id);
      if (u.result == UndeleteResult::Restored) it->second = u.offset;
    }
    return it->second == at;
  };
  for (std::uint64_t count = 0; count < steps && position != 0; ++count) {
    const RecordHeaderRead read = read_record_header(view.handle, position);
    if (!read.header_whole()) break;
    const RecordHeader& r = read.header;
    if (r.status != 0) {
      printer.deleted_record(position, read.header_bytes, block_length(view, position, r.next),
                             restorable(position, r.record_id));
    }
    position = r.prev;
  }
  printer.deleted_end();
}

}  // namespace kalvero
