// Deleting one record in place: its header is marked deleted, the file
// header counts it, its slot is cleared, and both CRCs are rewritten. Either
// all of that reaches the file or none of it does, even when the run is cut
// off or the machine stops midway: the writes go through a rollback journal
// (store/journal.h), under the file's exclusive lock.
#pragma once

#include "store/journal.h"
#include "store/store.h"

namespace kalvero {

enum class DeleteResult {
  Deleted,
  OpenFailed,   // cannot open read-write, or rejected
  NotFound,
  NotUpdated,   // found, but the file was left as it was
  HalfChanged,  // a write and putting it back failed; the journal stays
  Busy,         // another run held the lock too long
  InTheWay,     // a file of the journal's name that is no journal
  Mismatch,     // a journal left that does not fit the file
  ReadOnly,     // a journal left whose roll-back could not be written
};

// Opens the file read-write under its exclusive lock, rolls back a deletion
// an earlier run left unfinished (*recovery says what was found), deletes
// the record and closes the file. A deletion that addresses a table the file
// lacks appends that table empty, through the journal too, and finds nothing.
DeleteResult delete_record_by_id(Store& store, RecordId id, Recovery* recovery = nullptr);

// The deletion on an open read-write handle. Everything it needs is read and
// checked before the first write; the writes go through the journal.
JournaledWrite delete_record(Store& store, File* handle, RecordId id);

}  // namespace kalvero
