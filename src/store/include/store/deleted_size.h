// The header's deleted size: what the deleted records on the chain count.
// A deleted record counts its 20 header bytes and the data length L its
// block proves, the length an undeletion gives its slot; a record whose
// block proves no length counts its whole block. The check holds the field
// to the sum over the chain, the repair sets it to that sum, and every mode
// that marks a record deleted or brings one back adds or takes away what
// that record counts, so that the sum holds after it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "format/format.h"
#include "format/geometry.h"
#include "io/file_api.h"

namespace kalvero {

// The size of the block a deleted record at `position` holds: up to its next
// link when that comes before the next live record, else up to the next live
// record (`next_live`, the first record a slot names past `position`), else
// up to the end of the file. A distance of 32 bits, taken as the file gives
// it: a next link behind the record gives a block no file holds.
std::uint32_t deleted_block_length(std::uint32_t position, std::uint32_t next,
                                   std::optional<std::uint32_t> next_live, std::uint64_t file_size);

// The records the slots of every table `header` names lead to, each slot
// read in full whose offset is not 0: its header and the data its slot
// gives, in table and slot order.
std::vector<Extent> slot_records(File& file, const FileHeader& header);

// A deleted record's block, and the length its data proves there.
struct DeletedBlock {
  std::uint32_t block = 0;  // as deleted_block_length measures it
  // Whether the block holds a whole header and lies inside the file: only
  // then is a length looked for.
  bool inside = false;
  // L: the largest length of at least 1 and at most 65535 over whose first
  // bytes the record's data CRC verifies.
  std::optional<std::uint16_t> length;
  // What the record counts in the deleted size.
  std::uint32_t counted() const {
    return length ? static_cast<std::uint32_t>(RECORD_HEADER_SIZE) + *length : block;
  }
};

// A deleted record on the chain: where, its next link, its data CRC.
struct DeletedRecord {
  std::uint32_t at;
  std::uint32_t next;
  std::uint32_t crc;
};

// Measures deleted records on an open file (of `size` bytes) whose slots
// lead to the records `named` (as the file holds them, or as a plan leaves
// them).
class DeletedSizes {
 public:
  DeletedSizes(File& file, std::uint64_t size, const std::vector<Extent>& named);
  // The slots as the file holds them.
  DeletedSizes(File& file, std::uint64_t size, const FileHeader& header)
      : DeletedSizes(file, size, slot_records(file, header)) {}

  // The deleted record at `position` whose next link is `next` and whose
  // header's data CRC is `crc`. With `whole_crc`, it gets the CRC over all
  // of the block's data (0 when the block is not inside). Nothing when its
  // data cannot be read.
  std::optional<DeletedBlock> measure(std::uint32_t position, std::uint32_t next, std::uint32_t crc,
                                      std::uint32_t* whole_crc = nullptr) const;
  // What it counts; nothing when its data cannot be read.
  std::optional<std::uint32_t> counted(std::uint32_t position, std::uint32_t next, std::uint32_t crc) const;
  // What the records count together, stopping at 0xFFFFFFFF. Nothing when
  // the data of one cannot be read, or when their blocks overlap so far
  // that finding every length would read more than eight times the file's
  // size and 16 MiB (blocks lie side by side in any file the client or
  // KALVERO writes): a sum that keeps what reads it linear in the file's
  // size.
  std::optional<std::uint32_t> total(const std::vector<DeletedRecord>& records) const;

 private:
  // The first record a slot names past `position`.
  std::optional<std::uint32_t> next_live(std::uint32_t position) const;
  // The block of the deleted record at `position` whose next link is `next`,
  // as deleted_block_length measures it, and how many of its data bytes a
  // measure reads to find its length.
  std::uint32_t block(std::uint32_t position, std::uint32_t next) const;
  std::uint64_t bytes_to_read(std::uint32_t position, std::uint32_t next) const;
  // Whether a block of `block` bytes at `position` holds a whole header and
  // lies inside the file.
  bool inside(std::uint32_t position, std::uint32_t block) const;

  File& file_;
  std::uint64_t size_;
  std::vector<std::uint32_t> starts_;  // sorted, compared as signed
};

// The deleted size with a record's count added, stopping at 0xFFFFFFFF; and
// with it taken away, stopping at 0.
std::uint32_t deleted_size_plus(std::uint32_t deleted_size, std::uint32_t counted);
std::uint32_t deleted_size_minus(std::uint32_t deleted_size, std::uint32_t counted);

}  // namespace kalvero
