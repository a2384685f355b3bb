// Deleting one record in place: its header is marked deleted, the file
// header counts it, its slot is cleared, and both CRCs are rewritten. Either
// all of that reaches the file or none of it does, even when the run is cut
// off or the machine stops midway: the writes go through a rollback journal
// (store/journal.h), under the file's exclusive lock.
#pragma once

#include "store/journal.h"
#include "store/store.h"

namespace kalvero {

inline constexpr int DELETE_OK = 0;
inline constexpr int DELETE_OPEN_FAILED = -1;   // cannot open read-write, or rejected
inline constexpr int DELETE_NOT_FOUND = -2;
inline constexpr int DELETE_NOT_UPDATED = -3;   // found, but the file was left as it was
inline constexpr int DELETE_HALF_CHANGED = -4;  // a write and putting it back failed; the journal stays
inline constexpr int DELETE_BUSY = -5;          // another run held the lock too long
inline constexpr int DELETE_IN_THE_WAY = -6;    // a file of the journal's name that is no journal
inline constexpr int DELETE_MISMATCH = -7;      // a journal left that does not fit the file
inline constexpr int DELETE_READ_ONLY = -8;     // a journal left whose roll-back could not be written

// Opens the file read-write under its exclusive lock, rolls back a deletion
// an earlier run left unfinished (*recovery says what was found), deletes
// the record and closes the file. A deletion that addresses a table the file
// lacks appends that table empty, through the journal too, and finds nothing.
int delete_record_by_id(Store& store, RecordId id, Recovery* recovery = nullptr);

// The deletion on an open read-write handle. Everything it needs is read and
// checked before the first write; the writes go through the journal.
JournaledWrite delete_record(Store& store, File* handle, RecordId id);

}  // namespace kalvero
