#include "report/repair.h"

#include <cstdio>

#include "format/catalog.h"

namespace kalvero {

namespace {

constexpr const char* kNotWritten = "the file could not be updated";

// In the order of RepairStep.
constexpr const char* kActionWords[] = {
    "the header's CRC recomputed",
    "the table's CRC recomputed",
    "first deleted set to %lu",
    "record count set to %lu",
    "last record set to %lu",
    "prev set to %lu",
    "its slot set to it, length %lu",
    "the slot of record ID %lu cleared",
    "marked deleted; its bytes stay in the file",
    "the slot cleared; the record's own slot, of record ID %lu, set to it",
    "the chain rebuilt through %lu records in file order",
};

// In the order of RepairLeft; NotMended's words depend on the problem.
constexpr const char* kLeftWords[] = {
    nullptr,
    "needs /y: the record's data CRC fails",
    "needs /y: the slot leads to no record",
    "needs /y: the slot names a deleted record",
    "needs /y: two slots name one offset",
    "needs /y: the chain is broken",
    "the chain is broken",
    "the record is not on the chain",
    "two verified copies of one record",
    "its record ID names no slot of a table in the file",
    "the header fails its CRC and not every field it covers is proved",
    "the table fails its CRC and not every slot of it leads to a record whose data CRC verifies",
};

// Why a problem nothing mends is left, by its code.
const char* not_mended_words(ProblemCode code, bool yes) {
  switch (code) {
    case ProblemCode::HeaderShort:
    case ProblemCode::HeaderSignature:
    case ProblemCode::HeaderVersion:
      return "the header is no Dorvel header; nothing in the file proves another";
    case ProblemCode::TableOutsideFile:
    case ProblemCode::RecordOutsideFile:
    case ProblemCode::FileCutShort:
      return "the file is cut short; what is missing is nowhere in it";
    case ProblemCode::Overlap:
      return "nothing the file holds proves which structure owns the bytes";
    case ProblemCode::NotOnChain:
      return "the record is not on the chain";
    case ProblemCode::ChainFirstOutside:
    case ProblemCode::ChainNextOutside:
    case ProblemCode::ChainLoop:
    case ProblemCode::ChainBroken:
    case ProblemCode::ChainBrokenNoWayBack:
      return yes ? "the chain is broken and cannot be rebuilt from what the file proves" : "needs /y: the chain is broken";
    default:
      return "nothing the file holds proves a mend";
  }
}

}  // namespace

std::string repair_action_words(const RepairItem& item) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, kActionWords[static_cast<std::size_t>(item.step)],
                static_cast<unsigned long>(item.value));
  return buffer;
}

std::string repair_left_words(const RepairItem& item, ProblemCode code, bool yes) {
  if (item.left == RepairLeft::NotMended) return not_mended_words(code, yes);
  return kLeftWords[static_cast<std::size_t>(item.left)];
}

RepairCounts report_repair(Printer& printer, const std::vector<Problem>& problems, const Repair& repair, bool yes,
                           PlanFate fate) {
  RepairCounts counts;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const RepairItem& item = repair.items[i];
    RepairLine line;
    if (item.planned) {
      line.action = repair_action_words(item);
      if (fate == PlanFate::NotWritten) {
        line.reason = kNotWritten;
      } else {
        line.state = fate == PlanFate::Written ? RepairState::Repaired : RepairState::WouldRepair;
      }
    } else {
      line.reason = repair_left_words(item, p.code, yes);
    }
    if (line.state == RepairState::Left) {
      ++counts.left;
    } else {
      ++counts.repaired;
    }
    printer.repair(p, line);
  }
  return counts;
}

}  // namespace kalvero
