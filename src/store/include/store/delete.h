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

namespace kalvero {

enum class DeleteResult {
  Deleted,
  OpenFailed,    // cannot open read-write, or rejected
  NotFound,      // the header or the table unreadable, or the slot empty
  NoSuchRecord,  // the slot names an offset that holds no such record
  NotUpdated,    // found, but the file was left as it was
  HalfChanged,   // a write and putting it back failed; the journal stays
  Busy,          // another run held the lock too long
  InTheWay,      // a file of the journal's name that is no journal
  Mismatch,      // a journal left that does not fit the file
  ReadOnly,      // a journal left whose roll-back could not be written
};

// What a deletion did, and what it found on the way.
struct Deletion {
  DeleteResult result = DeleteResult::NotFound;
  // The slot the record ID addresses, as its table holds it, when the slot
  // names a record; nothing when the file, its header or the table could
  // not be read, or the slot is empty.
  std::optional<TypeSlot> slot;
  // When the journal could not be created: the system's reason.
  std::string journal_not_created;
};

// Opens the file read-write under its exclusive lock, rolls back a deletion
// an earlier run left unfinished (*recovery says what was found), deletes
// the record and closes the file. A deletion that finds no record writes
// nothing.
Deletion delete_record_by_id(Store& store, RecordId id, Recovery* recovery = nullptr);

// What a deletion would write, found by reading only: the record's status
// word marked deleted, its table with the slot cleared and the header
// counting it, in the order they are written. `result` is Deleted when the
// plan is made; else NotFound, NoSuchRecord or NotUpdated, as the deletion
// would end, and `plan` is empty.
struct DeletionPlan {
  DeleteResult result = DeleteResult::NotFound;
  std::optional<TypeSlot> slot;  // as Deletion's
  WritePlan plan;
  FileHeader header_after;
  GroupTable table_after;
};
DeletionPlan plan_deletion(Store& store, File* handle, RecordId id);

// The deletion on an open read-write handle. Everything it needs is read and
// checked before the first write: the slot's offset must hold the record,
// a whole header inside the file, clear of the file header and of every
// table, that carries the record's ID and lies on the chain. The writes go
// through the journal.
Deletion delete_record(Store& store, File* handle, RecordId id);

}  // namespace kalvero
