// A write plan: the changes a writing mode wants made to the configuration
// file, and the one applier that makes them. A mode reads, builds a plan and
// never writes; the applier checks the plan against the file and against
// the rules every change must keep, then writes it through the journal
// (store/journal.h), all or nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/format.h"
#include "io/file_api.h"
#include "store/journal.h"
#include "store/store.h"

namespace kalvero {

// One change: the bytes at `offset` as read, the bytes they become (as many),
// and why: the operation and, where the change mends a problem the check
// reports, its code.
struct PlanChange {
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> old_bytes;
  std::vector<std::uint8_t> new_bytes;
  std::string operation;
  std::string code;
  // For a record's status word: the ID the record header must carry.
  std::optional<RecordId> record;
};

// The changes in the order they are written; the file's size before and
// after, which may grow and never shrinks.
struct WritePlan {
  std::uint64_t size_before = 0;
  std::uint64_t size_after = 0;
  std::vector<PlanChange> changes;
};

enum class OnChain { Yes, No, Unreadable };

// Whether the walk of the chain from the first record meets `offset`, whose
// header `record` is read already. Each header is read once; Unreadable
// when the walk did not meet it and a header inside the file could not be
// read on the way.
OnChain on_chain(File* handle, const FileHeader& header, std::uint64_t size, std::uint32_t offset,
                 const RecordHeader& record);

enum class PlanCheck {
  Keeps,
  Stale,    // the file's size or an old byte is not what the plan read
  Breaks,   // the plan breaks a rule
};
// Checks, reading only, the plan against the open file: the size and every
// old byte still there, then the rules. No two changes overlap; the file
// header is changed only as a whole, its signature and version unchanged
// and its CRC right; a table only as a whole, at an offset the header names
// before or after, its CRC right; a record's status word only where the
// walk of the chain meets a record header with the change's record ID;
// bytes 6 to 15 of a record header (its status word, next and prev links)
// only as one change, at a whole record header clear of the file header and
// the tables that carries the change's record ID and that the walk of the
// chain meets as it is or as the plan leaves it (a chain rebuilt), each new
// link 0 or such a header inside the file. Anything else is no change a plan
// may make.
PlanCheck check_plan(const WritePlan& plan, File& file);

enum class Applied {
  Written,      // in the file, durable, journal gone
  Refused,      // the plan is stale or breaks a rule: nothing written
  NotWritten,   // the file is as it was
  HalfChanged,  // the journal stays for the next run to roll back
};
// Under the exclusive lock already held on the read-write `file`: checks the
// plan (check_plan), journals it, writes it, syncs and removes the journal.
// When the journal cannot be created, *not_created gets the system's reason.
Applied apply_plan(Store& store, File& file, const WritePlan& plan, std::string* not_created = nullptr);

}  // namespace kalvero
