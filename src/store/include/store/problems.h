// What can be wrong with a configuration file, and the check that finds it:
// reads the file once, read-only, and names every damaged structure it
// finds — header, tables, slots and records, the chain and the
// deleted-record bookkeeping — in ascending file offset. The report prints
// the problems; the repair answers each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/file_api.h"

namespace kalvero {

// A structure a problem speaks of.
enum class StructureKind : std::uint8_t { Header, Chain, Table, Record, File };
struct Structure {
  StructureKind kind = StructureKind::Header;
  int table = -1;
  int slot = -1;
};

// What the check can find wrong.
enum class ProblemCode : std::uint8_t {
  HeaderShort,
  HeaderSignature,
  HeaderVersion,
  HeaderCrc,
  TableOutsideFile,
  TableCrc,
  Overlap,
  ZeroLength,
  RecordOutsideFile,
  RecordId,
  RecordDeletedInSlot,
  RecordDataCrc,
  SameOffset,
  NotOnChain,
  ChainFirstOutside,
  ChainNextOutside,
  ChainPrev,
  ChainLoop,
  ChainEnd,
  ChainCount,
  ChainOrphan,
  FirstDeletedNone,
  FirstDeletedMissing,
  FirstDeletedLive,
  DeletedSize,
  ChainBroken,
  ChainBrokenNoWayBack,
  FileCutShort,
};
inline constexpr std::size_t kProblemCodeCount = static_cast<std::size_t>(ProblemCode::FileCutShort) + 1;

// A problem: where, which structure, what, and the numbers of its message
// (or, for an overlap or a shared offset, the other structure).
struct Problem {
  std::uint64_t offset = 0;
  Structure subject;
  ProblemCode code = ProblemCode::HeaderShort;
  std::uint64_t n[4] = {};
  Structure other;
};

// How the repair meets a problem of a code: it mends it from what the file
// proves; it mends it only with /y, which changes which records the file
// holds (a slot cleared, a record set aside, the chain rebuilt); or nothing
// mends it.
enum class RepairPolicy : std::uint8_t { FromFile, WithYes, Left };

// Why the repair leaves a problem as it is.
enum class RepairLeft : std::uint8_t {
  NotMended,           // nothing the file holds proves a mend
  NoHeader,            // the header is no header the file proves
  CutShort,            // what runs past the end of the file is nowhere in it
  OwnerUnproved,       // nothing proves which of two structures owns their bytes
  NeedsYesDataCrc,     // a record whose data CRC fails: only /y sets it aside
  NeedsYesSlot,        // a slot that leads to no record: only /y clears it
  NeedsYesDeleted,     // a live slot names a deleted record: only /y clears it
  NeedsYesSameOffset,  // two slots name one offset: only /y clears one
  NeedsYesChain,       // the chain is broken: only /y rebuilds it
  ChainBroken,         // a mend that needs the chain whole
  ChainUnrebuilt,      // the chain is broken and cannot be rebuilt from the file
  NotOnChain,          // a record the chain does not reach cannot be written
  TwoCopies,           // two verified copies of one record
  NoSuchSlot,          // a record ID that names no slot of a table in the file
  HeaderUnproved,      // the header fails its CRC and not all it covers is proved
  TableUnproved,       // the table fails its CRC and not every slot of it is proved
  NotSettled,          // one round of mends undoes another
  SlotPastEnd,         // a slot names an offset at or past the end of a file of full length
};
inline constexpr std::size_t kRepairLeftCount = static_cast<std::size_t>(RepairLeft::SlotPastEnd) + 1;

// Everything said of a code, in one row: its stable code, its message, which
// of its numbers are the value found and the value expected (-1: none), how
// the repair meets it, and why the repair leaves it when no mend answers it,
// without /y and with it.
struct ProblemText {
  ProblemCode id;
  const char* code;
  const char* message;  // takes n[0] .. n[3] as unsigned long, or the other structure
  int found;
  int expected;
  RepairPolicy policy;
  RepairLeft left;
  RepairLeft left_with_yes;
};
const ProblemText& problem_text(ProblemCode code);

// Whether every row of a table of words stands at the index of its enum
// value.
template <typename Rows>
constexpr bool rows_in_enum_order(const Rows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<std::size_t>(rows[i].id) != i) return false;
  }
  return true;
}

// Every problem of the open file (of `file_size` bytes), in ascending file
// offset.
std::vector<Problem> find_problems(File& file, std::uint64_t file_size);

}  // namespace kalvero
