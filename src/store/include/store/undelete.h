// Bringing back a deleted record. A deleted record keeps its place, its data,
// its record ID and its links on the chain; only its status word and its
// slot were changed. It comes back when its data still proves itself: its
// data CRC verifies over some length of the block it holds. The undeletion
// is a plan (store/plan.h): the status word back to 0, the slot naming the
// record again, the header's deleted size and first-deleted offset, and the
// two CRCs; the applier writes it through the journal, all or nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/geometry.h"
#include "store/deleted_size.h"
#include "store/journal.h"
#include "store/plan.h"
#include "store/reader.h"
#include "store/store.h"
#include "store/writing.h"

namespace kalvero {

// What an undeletion came to, once it had the file (WriteOutcome says what
// kept it from the file, or from writing its plan).
enum class UndeleteResult {
  Restored,      // restored; from plan_undeletion: the plan is made, nothing written
  NoTable,       // the header names no table for the slot
  CrcFails,      // the file header or the slot's table fails its CRC (or cannot be read)
  SlotTaken,     // a live record holds the slot
  NoDeletedCopy, // no deleted record of the slot on the chain
  Overlaps,      // the chosen copy does not lie clear inside the file
  DataCrcFails,  // no length of its block gives its data CRC
};

// What an undeletion found, planned and did. A file that could not be read
// is NotUpdated.
struct Undeletion : WriteOutcome {
  UndeleteResult result = UndeleteResult::NoDeletedCopy;
  // The deleted record chosen, once there is one: its header's offset, and
  // (once its data proves itself) the data length its slot gets.
  std::optional<std::uint32_t> offset;
  std::optional<std::uint16_t> length;
  // For DataCrcFails: the CRC over the whole block's data, and the header's.
  std::uint32_t crc_found = 0;
  std::uint32_t crc_expected = 0;
  // Filled when the record can come back.
  WritePlan plan;
};

// Plans undeletions on an open file, reading only: the chain is walked and
// the tables' slots read once, on the first plan that needs them, for any
// number of plans, so that the deleted-records report can ask of each of
// its records. Without `failure_crc` a plan reads no further into a block
// than a slot's length reaches, and a DataCrcFails plan's crc_found is 0.
class UndeletionPlanner {
 public:
  UndeletionPlanner(Store& store, File* handle, bool failure_crc = true)
      : store_(store), handle_(handle), failure_crc_(failure_crc) {}
  // As plan_undeletion below.
  Undeletion plan(RecordId id);

 private:
  void walk(std::uint64_t size);

  Store& store_;
  File* handle_;
  bool failure_crc_;
  bool walked_ = false;
  // For each record ID that addresses a slot, the deleted copy on the chain
  // of the highest version (the last met of that version).
  struct Copy {
    std::uint32_t at;
    RecordHeaderRead read;
  };
  std::unordered_map<RecordId, Copy> copies_;
  // The first two deleted records the walk met, whatever their IDs.
  std::array<std::uint32_t, 2> first_deleted_{};
  // The records the tables' slots name, each with its header and data, and
  // the blocks of deleted records they bound.
  std::vector<Extent> live_;
  std::optional<DeletedSizes> sizes_;
};

// Reads the open file and plans the undeletion of the slot `id` addresses;
// writes nothing. The checks, in this order: the header names the slot's
// table; the header and that table pass their CRCs; the slot is empty; a
// deleted record of the slot's ID lies on the chain (of several, the one of
// the highest version, on a tie the last one met); its header and data lie
// inside the file, clear of the file header, every table and every live
// record; its data CRC verifies over the first L bytes of its block, L the
// largest such length of at least 1.
Undeletion plan_undeletion(Store& store, File* handle, RecordId id);

// The undeletion on an open read-write handle under the exclusive lock: the
// plan, then the applier; a dry run checks the plan as the applier would and
// writes nothing, and ends with Restored where the record would come back.
Undeletion undelete_record(Store& store, File* handle, RecordId id, Writing writing = Writing::Apply);

// Takes the file as `writing` asks (take_file: read-write under the exclusive
// lock, or for a dry run under the shared one), rolls back a change an
// earlier run left unfinished (*recovery says what was found), restores the
// record and closes the file.
Undeletion undelete_record_by_id(Store& store, RecordId id, Recovery* recovery = nullptr,
                                 Writing writing = Writing::Apply);

}  // namespace kalvero
