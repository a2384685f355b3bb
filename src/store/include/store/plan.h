// A write plan: the changes a writing mode wants made to the configuration
// file, and the one applier that makes them. A mode reads, builds a plan and
// never writes; the applier checks the plan against the file and against
// the rules every change must keep, then writes it through the journal
// (store/journal.h), all or nothing.
//
// Within the store the rules come first: they read the file only, and the
// journal judges a journal by them (a journal is a plan written down), so
// this header knows nothing of the journal. The applier (apply.cpp) sits on
// top of both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/format.h"
#include "io/file_api.h"
#include "store/operation.h"
#include "store/store.h"

namespace kalvero {

// How long the name of a plan's operation may be in its journal, and how
// many changes a plan may have: as many as a journal can hold.
inline constexpr std::size_t PLAN_MAX_OPERATION = 32;
inline constexpr std::size_t PLAN_MAX_CHANGES = 65535;

// One change: the bytes at `offset` as read, the bytes they become (as many),
// and why: the operation and, where the change mends a problem the check
// reports, its code.
struct PlanChange {
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> old_bytes;
  std::vector<std::uint8_t> new_bytes;
  Operation operation = Operation::None;
  std::string code;
  // For a record's status word: the ID the record header must carry.
  std::optional<RecordId> record;
  // Every problem code the change mends, `code` first.
  std::vector<std::string> codes = {};
};

// A change of the bytes `before` at `offset` to `after`, of the same length,
// made by `operation`.
template <typename Bytes>
PlanChange byte_change(std::uint32_t offset, const Bytes& before, const Bytes& after, Operation operation) {
  return {.offset = offset,
          .old_bytes = std::vector<std::uint8_t>(before.begin(), before.end()),
          .new_bytes = std::vector<std::uint8_t>(after.begin(), after.end()),
          .operation = operation,
          .code = {},
          .record = {}};
}

// The changes in the order they are written; the file's size before and
// after, which may grow and never shrinks.
struct WritePlan {
  std::uint64_t size_before = 0;
  std::uint64_t size_after = 0;
  std::vector<PlanChange> changes;
};

enum class OnChain { Yes, No, Unreadable };

// Whether the walk of the chain from the first record meets `offset`, whose
// header `record` is read already (in full). Each header is read once; Unreadable
// when the walk did not meet it and a header inside the file could not be
// read on the way.
OnChain on_chain(File* handle, const FileHeader& header, std::uint64_t size, std::uint32_t offset,
                 const RecordHeaderRead& record);

enum class PlanCheck {
  Keeps,
  Stale,    // the file's size or an old byte is not what the plan read
  Breaks,   // the plan breaks a rule
};
// Whose plan is judged. A mode's: the record header under a status word's
// change must carry the record ID the change names (a change that names none
// breaks the rules), and the plan must spare what the file proves (below).
// A journal's, which names no IDs: the header's own ID will do, and the
// plan is judged by the rules an earlier version wrote it under, so that it
// can still be rolled back.
enum class PlanOf { Mode, Journal };

// What the rules say of a plan: kept, or broken; for a plan that would
// harm what the file proves, that changes a structure to the bytes it
// holds, or whose changes overlap, the rule's words ("table 14 (Rule
// Notify) overlaps the file header"). A plan that breaks another rule has
// none.
struct RulesVerdict {
  bool keeps = false;
  std::string why;
  explicit operator bool() const { return keeps; }
};

// The rules every plan keeps, judged, reading only, on the file as it was
// before the plan: `file` as it is now, each change's old bytes put back
// over it, cut to the size before. The plan names its operation (not None)
// and has 1 to PLAN_MAX_CHANGES changes, each of
// old and new bytes as many and at least one, inside the size after, which
// is not below the size before; every byte the plan adds to the file lies in
// a change. No two changes overlap. The file header is changed only as a
// whole, its signature and version unchanged and its CRC right; a table
// only as a whole, at an offset the header names before or after, its CRC
// right; a record's status word only where the walk of the chain meets a
// record header with the right record ID; bytes 6 to 15 of a record header
// (its status word, next and prev links) only as one change, at a whole
// record header clear of the file header and the tables that carries the
// right record ID and that the walk of the chain meets as it is or as the
// plan leaves it (a chain rebuilt), each new link 0 or such a header inside
// the file. At most one change touches each
// structure: the header, each table (where the header names it before or
// after), and bytes 6 to 15 of each record header met on the chain.
// Anything else is no change a plan may make.
//
// A mode's plan also spares what the file proves (store/proven.h): no change
// gives a structure the bytes it holds already; no change writes a table
// whose block overlaps the file header, another table the header names
// (before or after) or a proven record; and no change writes a byte of a
// proven record's header or data but its own status word, or its bytes 6
// to 15 whole, at that record's own offset.
RulesVerdict plan_keeps_rules(const WritePlan& plan, File& file, PlanOf whose = PlanOf::Mode);

// Checks, reading only, the plan against the open file: the size and every
// old byte still there, then the rules (plan_keeps_rules). For a plan that
// breaks a rule with words, *why gets them.
PlanCheck check_plan(const WritePlan& plan, File& file, std::string* why = nullptr);

enum class Applied {
  Written,         // in the file, durable, journal gone
  WouldBeWritten,  // a dry run's: the plan keeps the rules, and nothing was written
  Refused,         // the plan is stale or breaks a rule: nothing written
  NotWritten,      // the file is as it was
  HalfChanged,     // the journal stays for the next run to roll back
};
// Under the exclusive lock already held on the read-write `file`: checks the
// plan (check_plan), journals it, writes it, syncs and removes the journal
// (write_journaled, store/journal.h).
// When the journal cannot be created, *not_created gets the system's reason;
// when a write, truncation or sync failed, *not_updated gets the system's
// reason for the first that did (write_journaled); when a rule with words
// refused the plan, *not_updated gets the rule's words.
Applied apply_plan(Store& store, File& file, const WritePlan& plan, std::string* not_created = nullptr,
                   std::string* not_updated = nullptr);

}  // namespace kalvero
