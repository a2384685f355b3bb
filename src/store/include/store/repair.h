// Mending a damaged configuration file from what the file itself proves.
// The planner answers each problem of the check (store/problems.h) with one
// repair item and builds one write plan of all the mends together, in
// rounds: each round reads the file as the rounds before leave it (in
// memory) and mends what the check finds there; it never writes. It never
// plans a byte of a proven record (store/proven.h) other than its status
// and links, nor a table whose block overlaps another structure. The repair's run (repair_file) takes
// the file, hands the plan to the applier (store/plan.h) and checks the file
// it wrote. A CRC that fails is evidence about the bytes it covers: it is
// recomputed only where every field it covers is proved by other
// structures, and a record whose data CRC fails is never trusted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/file_api.h"
#include "store/journal.h"
#include "store/plan.h"
#include "store/problems.h"
#include "store/store.h"
#include "store/writing.h"

namespace kalvero {

// What the plan does for a problem.
enum class RepairStep : std::uint8_t {
  HeaderCrc,     // the header's CRC recomputed
  TableCrc,      // a table's CRC recomputed
  FirstDeleted,  // the header's first deleted set to `value`
  DeletedSize,   // the header's deleted size set to `value`
  RecordCount,   // the header's record count set to `value`
  LastRecord,    // the header's last record set to `value`
  PrevLink,      // a record's prev link set to `value`
  SlotFilled,    // the record's slot set to it, its length `value`
  SlotCleared,   // the slot cleared
  MarkedDeleted,  // the record marked deleted (and its slot cleared, if any)
  SlotMoved,      // the slot cleared, the record put in the slot of its own ID `value`
  ChainRebuilt,   // the chain rebuilt through `value` records in file order
  WithTheRest,    // gone once the plan's other mends are made
};
inline constexpr std::size_t kRepairStepCount = static_cast<std::size_t>(RepairStep::WithTheRest) + 1;

// What the repair does with one problem.
struct RepairItem {
  bool planned = false;
  RepairStep step = RepairStep::HeaderCrc;  // when planned
  // When not: why (store/problems.h). A problem no mend answers is left
  // for the reason its code's row gives.
  RepairLeft left = RepairLeft::NotMended;
  std::uint64_t value = 0;
};

struct Repair {
  WritePlan plan;  // no changes when nothing is mended
  // The problems the repair speaks of: those it was asked to mend, and
  // among them, by offset, those the check finds only on the file as the
  // plan leaves it.
  std::vector<Problem> problems;
  // One for each of them, in their order. A problem is left exactly when the
  // check finds it on the file as the plan leaves it.
  std::vector<RepairItem> items;
};

// Reads the open file (of `size` bytes) and plans the repair of its
// `problems` (find_problems on the same file), answering each. It plans in
// rounds: after each, the check runs on the file as the plan leaves it (in
// memory) and what it finds is planned again, up to 8 rounds or until a
// round changes nothing; changes to one structure are merged into one. With `yes` the
// plan also changes which records the file holds: it clears slots that lead
// to no record and marks deleted the live records whose data CRC fails, so
// that their bytes stay in the file. A file whose header cannot be read, or
// whose signature or version is wrong, gets no plan.
Repair plan_repair(File& file, std::uint64_t size, const std::vector<Problem>& problems, bool yes);
// The same for the problems find_problems finds on the file; the items are
// theirs, in their order.
Repair plan_repair(File& file, std::uint64_t size, bool yes);

// How the plan's mends went: written; for a dry run, shown (the applier
// would write them); or not written.
enum class PlanFate : std::uint8_t { Written, Shown, NotWritten };

enum class RepairResult : std::uint8_t {
  Clean,          // the check finds no problem: nothing to do
  Repaired,       // every problem mended (for a dry run: would be), and the file as written checks clean
  ProblemsLeft,   // problems left as they are, or mends that could not be written
  StillProblems,  // the check of the file as written finds other than what the repair left
  NoSize,         // the file opened, but its size cannot be read
};

// What a repair found, planned and did. It takes the file as it is, so of
// the failures every writing mode shares only Busy, InTheWay and OpenFailed
// (for a dry run: the file cannot be opened read-write, as the repair needs)
// are a repair's; a plan that cannot be written is its PlanFate.
struct RepairRun : WriteOutcome {
  RepairResult result = RepairResult::Clean;
  std::uint64_t size = 0;         // once the file is open and its size read
  std::vector<Problem> problems;  // what the check found before any change
  Repair repair;                  // an item for each of them
  FileHeader header;              // as the file held it, naming the tables the plan changes
  PlanFate fate = PlanFate::Written;
  // The problems the plan mends, or with a dry run would mend, and the rest.
  std::uint64_t repaired = 0;
  std::uint64_t left = 0;
  bool changed_file = false;  // the plan was written
};

// Takes the store's file as it is (take_file: read-write under the exclusive
// lock, or for a dry run under the shared one), rolls back a change an
// earlier run left unfinished (*recovery says what was found), checks it,
// plans its repair and carries the plan out (carry_out); a file that was
// written is checked again, and must hold no problem but those the repair
// left. The file is closed after.
RepairRun repair_file(Store& store, bool yes, Recovery* recovery = nullptr, Writing writing = Writing::Apply);

}  // namespace kalvero
