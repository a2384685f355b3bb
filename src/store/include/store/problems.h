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

// The words of every problem: its stable code, its message, and which of its
// numbers are the value found and the value expected (-1: none).
struct ProblemText {
  const char* code;
  const char* message;  // takes n[0] .. n[3] as unsigned long, or the other structure
  int found;
  int expected;
};
const ProblemText& problem_text(ProblemCode code);

// Every problem of the open file (of `file_size` bytes), in ascending file
// offset.
std::vector<Problem> find_problems(File& file, std::uint64_t file_size);

}  // namespace kalvero
