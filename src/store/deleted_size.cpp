/*
 * Works out how many bytes deleted records contribute to the header's deleted size. Live record
 * offsets, taken from the table slots or handed in by a caller, are sorted once at construction,
 * and every later query searches that list for where a deleted record's block must end. A block
 * that fits the file then has its data tested for a provable length, and the resulting counts are
 * summed. Failed reads come back as an empty optional, distinct from a record that merely proves
 * no length.
 */
#include "store/deleted_size.h"

#include <algorithm>
#include <limits>

#include "store/proven.h"
#include "store/reader.h"

namespace kalvero {

namespace {

bool before_as_signed(std::uint32_t a, std::uint32_t b) { return as_signed(a) < as_signed(b); }

}  // namespace

std::uint32_t deleted_block_length(std::uint32_t position, std::uint32_t next, std::optional<std::uint32_t> next_live,
                                   std::uint64_t file_size) {
  std::uint32_t end;
  // With position 100, next 160 and a live record at 200, the block is 60 bytes; with next 240 it
  // is 100. Without a later live record the link is ignored and the block runs to the end of the
  // file.
  if (next != 0 && next_live && *next_live > next) {
    end = next;
  } else if (next_live) {
    end = *next_live;
  } else {
    end = static_cast<std::uint32_t>(file_size);  // block lengths are 32-bit distances
  }
  // Unsigned wrap is relied on: position 100 with a link back to 40 gives 4294967236, which
  // inside() then rejects.
  return end - position;
}

std::vector<Extent> slot_records(File& file, const FileHeader& header) {
  std::vector<Extent> records;
  for (const std::uint32_t at : header.group_index) {
    const TableRead read = read_table(&file, at);
    // Slots are read in order, so the first unread one ends this table only; later tables are
    // still visited.
    for (int s = 0; s < SLOT_COUNT && read.slot_read(s); ++s) {
      const TypeSlot& slot = read.table.slots[s];
      if (slot.offset != 0) records.push_back(record_extent(slot.offset, slot.length));
    }
  }
  return records;
}

DeletedSizes::DeletedSizes(File& file, std::uint64_t size, const std::vector<Extent>& named)
    : file_(file), size_(size) {
  starts_.reserve(named.size());
  for (const Extent& e : named) starts_.push_back(static_cast<std::uint32_t>(e.at));
  std::sort(starts_.begin(), starts_.end(), before_as_signed);
}

std::optional<std::uint32_t> DeletedSizes::next_live(std::uint32_t position) const {
  // The search must use the ordering the list was sorted by: offsets from 0x80000000 up compare as
  // negative. An entry equal to the position is skipped.
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), position, before_as_signed);
  if (it == starts_.end()) return std::nullopt;
  return *it;
}

std::uint32_t DeletedSizes::block(std::uint32_t position, std::uint32_t next) const {
  return deleted_block_length(position, next, next_live(position), size_);
}

bool DeletedSizes::inside(std::uint32_t position, std::uint32_t block) const {
  // The sum is 64-bit so that a wrapped block length cannot wrap back into range.
  return block >= RECORD_HEADER_SIZE && std::uint64_t{position} + block <= size_;
}

std::uint64_t DeletedSizes::bytes_to_read(std::uint32_t position, std::uint32_t next) const {
  const std::uint32_t b = block(position, next);
  if (!inside(position, b)) return 0;
  // Capped because a proven length never exceeds 65535.
  return std::min<std::uint64_t>(b - RECORD_HEADER_SIZE, 0xFFFF);
}

std::optional<DeletedBlock> DeletedSizes::measure(std::uint32_t position, std::uint32_t next, std::uint32_t crc,
                                                  std::uint32_t* whole_crc) const {
  DeletedBlock b;
  b.block = block(position, next);
  b.inside = inside(position, b.block);
  if (whole_crc != nullptr) *whole_crc = 0;
  // Not a failure: with no length set, counted() falls back to the whole block.
  if (!b.inside) return b;
  const auto data_at = position + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  const std::uint32_t data_size = b.block - static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  if (!proving_length(file_, data_at, data_size, crc, &b.length, whole_crc)) return std::nullopt;
  return b;
}

std::optional<std::uint32_t> DeletedSizes::counted(std::uint32_t position, std::uint32_t next,
                                                  std::uint32_t crc) const {
  const std::optional<DeletedBlock> b = measure(position, next, crc);
  if (!b) return std::nullopt;
  return b->counted();
}

std::optional<std::uint32_t> DeletedSizes::total(const std::vector<DeletedRecord>& records) const {
  constexpr std::uint64_t kReadBeyondEightTimesTheFile = std::uint64_t{16} << 20;
  std::uint64_t to_read = 0;
  for (const DeletedRecord& r : records) to_read += bytes_to_read(r.at, r.next);
  // Checked before any record data is read; a 1 MiB file allows 24 MiB.
  if (to_read > kReadBeyondEightTimesTheFile + 8 * size_) return std::nullopt;
  std::uint32_t sum = 0;
  for (const DeletedRecord& r : records) {
    const std::optional<std::uint32_t> c = counted(r.at, r.next, r.crc);
    if (!c) return std::nullopt;
    sum = deleted_size_plus(sum, *c);
  }
  return sum;
}

std::uint32_t deleted_size_plus(std::uint32_t deleted_size, std::uint32_t counted) {
  // Comparing with the remaining room avoids overflow: 0xFFFFFFF0 leaves 15, so adding 32 yields
  // 0xFFFFFFFF.
  const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - deleted_size;
  return counted > room ? std::numeric_limits<std::uint32_t>::max() : deleted_size + counted;
}

std::uint32_t deleted_size_minus(std::uint32_t deleted_size, std::uint32_t counted) {
  return deleted_size >= counted ? deleted_size - counted : 0;
}

}  // namespace kalvero
