// The records a file proves: the places the mends, the edits and the copies
// may trust, and that no write plan may harm. A proven record is a place R
//   - whose 20 header bytes lie inside the file, clear of the file header and
//     of every table block that overlaps nothing else;
//   - that a slot names, or that the bounded walk of the chain meets
//     (forwards from the first record, or backwards from the last);
//   - whose record ID names a slot (bits 8-11 and 16-31 zero, a slot number
//     below 128) and, when a slot names R, is that slot's ID;
//   - whose data, of a length L of at least 1, passes its CRC: L is the
//     slot's length when a slot names R and the CRC passes there, otherwise
//     the largest length of its block the CRC passes at (as an undeletion
//     finds it);
//   - whose header bytes are not all zero, nor, when no slot names it with
//     length L, its L data bytes (zero data under a CRC of 0 pass at any
//     length and prove nothing by themselves);
//   - that does not lie inside the header or data of a proven record found
//     earlier, in this order: the slots in table and slot order, then the
//     chain forwards, then the chain backwards.
// A proven record may be live or deleted.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "format/format.h"
#include "io/file_api.h"

namespace kalvero {

struct ProvenRecord {
  std::uint32_t offset = 0;  // its header
  std::uint16_t length = 0;  // L, its data's length
  RecordHeader header;
  // The slot that names it, when one does, and whether L is that slot's
  // length (the data pass their CRC there).
  int table = -1;
  int slot = -1;
  bool at_slot_length = false;
  bool named() const { return table >= 0; }
  bool live() const { return header.status == 0; }
  // Its header and data.
  std::uint64_t end() const { return std::uint64_t{offset} + RECORD_HEADER_SIZE + length; }
};

// The largest length of at least 1 and at most 65535 over whose first bytes
// the CRC of the `data_size` data bytes at `data_at` comes to `expected`;
// *whole, when given, gets the CRC over all of them (over no more than
// 65535 when `whole` is nullptr). Nothing when no length does; false when the
// data cannot be read.
bool proving_length(File& file, std::uint32_t data_at, std::uint32_t data_size, std::uint32_t expected,
                    std::optional<std::uint16_t>* length, std::uint32_t* whole = nullptr);

// Every proven record of the open file (of `size` bytes), in the order they
// were found (see above). A file whose header cannot be read whole proves none.
std::vector<ProvenRecord> find_proven_records(File& file, std::uint64_t size);

}  // namespace kalvero
