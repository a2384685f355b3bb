#include <optional>

#include "store/chain.h"
#include "report/view.h"

namespace kalvero {

namespace {

// The header at a chain position, when all 20 bytes can be read there.
std::optional<RecordHeader> header_at(ViewContext& view, std::uint32_t position) {
  const RecordHeaderRead read = read_record_header(view.handle, position);
  if (!read.header_whole()) return std::nullopt;
  return read.header;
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

// The size of the block a deleted record at `position` holds: up to its next
// link when that comes before the next live record, else up to the next live
// record, else up to the end of the file.
std::uint32_t block_length(const ViewContext& view, std::uint32_t position, std::uint32_t next) {
  std::optional<std::uint32_t> live;
  for (const IndexEntry& e : view.index) {
    if (as_signed(e.offset) > as_signed(position)) {
      live = e.offset;
      break;
    }
  }
  std::uint32_t end;
  if (next != 0 && live && *live > next) {
    end = next;
  } else if (live) {
    end = *live;
  } else {
    end = static_cast<std::uint32_t>(view.file_size);  // block lengths are 32-bit distances
  }
  return end - position;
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
  for (std::uint64_t count = 0; count < steps && position != 0; ++count) {
    const RecordHeaderRead read = read_record_header(view.handle, position);
    if (!read.header_whole()) break;
    const RecordHeader& r = read.header;
    if (r.status != 0) printer.deleted_record(position, read.header_bytes, block_length(view, position, r.next));
    position = r.prev;
  }
  printer.deleted_end();
}

}  // namespace kalvero
