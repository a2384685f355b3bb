// Deleting one record in place: its header is marked deleted, the file
// header counts it, its slot is cleared, and both CRCs are rewritten. Either
// all of that reaches the file or none of it does.
#pragma once

#include "store/store.h"

namespace kalvero {

inline constexpr int DELETE_OK = 0;
inline constexpr int DELETE_OPEN_FAILED = -1;   // cannot open read-write, or rejected
inline constexpr int DELETE_NOT_FOUND = -2;
inline constexpr int DELETE_NOT_UPDATED = -3;   // found, but the file was left as it was

// Opens the file read-write, deletes the record and closes the file.
int delete_record_by_id(Store& store, RecordId id);

// The deletion on an open read-write handle. Everything it needs is read and
// checked before the first write; if a seek, write or the final flush fails,
// every region already written is put back as it was. True when deleted.
bool delete_record(Store& store, File* handle, RecordId id);

}  // namespace kalvero
