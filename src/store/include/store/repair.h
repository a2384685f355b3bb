// Mending a damaged configuration file from what the file itself proves.
// The repair reads the file once, decides what each problem of the check
// needs, and builds one write plan of all the mends together; it never
// writes (the plan goes to the applier, store/plan.h). A CRC that fails is
// evidence about the bytes it covers: it is recomputed only where every
// field it covers is proved by other structures, and a record whose data CRC
// fails is never trusted.
//
// The repair answers the problems of the check (store/problems.h), one
// repair item for each.
#pragma once

#include <cstdint>
#include <vector>

#include "io/file_api.h"
#include "store/plan.h"
#include "store/problems.h"

namespace kalvero {

// What the plan does for a problem.
enum class RepairStep : std::uint8_t {
  HeaderCrc,     // the header's CRC recomputed
  TableCrc,      // a table's CRC recomputed
  FirstDeleted,  // the header's first deleted set to `value`
  RecordCount,   // the header's record count set to `value`
  LastRecord,    // the header's last record set to `value`
  PrevLink,      // a record's prev link set to `value`
  SlotFilled,    // the record's slot set to it, its length `value`
  SlotCleared,   // the slot cleared
  MarkedDeleted,  // the record marked deleted (and its slot cleared, if any)
  SlotMoved,      // the slot cleared, the record put in the slot of its own ID `value`
  ChainRebuilt,   // the chain rebuilt through `value` records in file order
};
inline constexpr std::size_t kRepairStepCount = static_cast<std::size_t>(RepairStep::ChainRebuilt) + 1;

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
  WritePlan plan;  // empty when nothing is mended
  // One for each problem the plan was made for, in their order.
  std::vector<RepairItem> items;
};

// Reads the open file (of `size` bytes) and plans the repair of its
// `problems` (find_problems on the same file), answering each. With `yes` the
// plan also changes which records the file holds: it clears slots that lead
// to no record and marks deleted the live records whose data CRC fails, so
// that their bytes stay in the file. A file whose header cannot be read, or
// whose signature or version is wrong, gets no plan.
Repair plan_repair(File& file, std::uint64_t size, const std::vector<Problem>& problems, bool yes);
// The same for the problems find_problems finds on the file; the items are
// theirs, in their order.
Repair plan_repair(File& file, std::uint64_t size, bool yes);

}  // namespace kalvero
