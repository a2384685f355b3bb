// Deleting one record in place: its header is marked deleted, the file
// header counts it, its slot is cleared, and both CRCs are rewritten. Either
// all of that reaches the file or none of it does, even when the run is cut
// off or the machine stops midway: the writes go through a rollback journal
// (store/journal.h), under the file's exclusive lock.
#pragma once

#include <optional>
#include <string>

#include "store/journal.h"
#include "store/plan.h"
#include "store/store.h"
#include "store/writing.h"

namespace kalvero {

// What a deletion came to, once it had the file (WriteOutcome says what
// kept it from the file, or from writing its plan).
enum class DeleteResult {
  Deleted,
  WouldDelete,   // the plan is made (for a dry run: and keeps the rules); nothing written
  NotFound,      // the header or the table unreadable, or the slot empty
  NoSuchRecord,  // the slot names an offset that holds no such record
};

// What a deletion did, and what it found on the way.
struct Deletion : WriteOutcome {
  DeleteResult result = DeleteResult::NotFound;
  // The slot the record ID addresses, as its table holds it, when the slot
  // names a record; nothing when the file, its header or the table could
  // not be read, or the slot is empty.
  std::optional<TypeSlot> slot;
  // The changes that delete the record, once everything they need is read
  // and checked: the record's status word, its table, the file header.
  std::optional<WritePlan> plan;
};

// Opens the file read-write under its exclusive lock, rolls back a change
// an earlier run left unfinished (*recovery says what was found), deletes
// the record and closes the file. A deletion that finds no record writes
// nothing. A dry run takes the shared lock (take_file), makes the same plan
// and ends with WouldDelete where the deletion would be made.
Deletion delete_record_by_id(Store& store, RecordId id, Recovery* recovery = nullptr,
                             Writing writing = Writing::Apply);

// The plan alone, on an open handle; nothing is written. Its result is
// WouldDelete when the plan is made.
Deletion plan_deletion(Store& store, File* handle, RecordId id);

// The deletion on an open read-write handle. Everything it needs is read and
// checked before the first write: the slot's offset must hold the record,
// a whole header inside the file, clear of the file header and of every
// table, that carries the record's ID and lies on the chain. The writes go
// through the journal.
Deletion delete_record(Store& store, File* handle, RecordId id);

}  // namespace kalvero
