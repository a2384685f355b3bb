// The repair's report: every problem the check finds, in ascending offset,
// each with what the repair does with it, in the report's words.
#pragma once

#include <cstdint>
#include <vector>

#include "report/printer.h"
#include "store/repair.h"

namespace kalvero {

struct RepairCounts {
  std::uint64_t repaired = 0;  // made, or with /n to be made
  std::uint64_t left = 0;
};

// How the plan's mends went: written, shown only (/n), or not written.
enum class PlanFate : std::uint8_t { Written, Shown, NotWritten };

// Hands each problem to the printer with its line: what the plan mends is
// repaired (or would be, or is left when the plan was not written); the
// rest is left with its reason. `repair` holds an item for each of
// `problems`.
RepairCounts report_repair(Printer& printer, const std::vector<Problem>& problems, const Repair& repair,
                           PlanFate fate);

// The words of what a repair item does, and of why a problem is left.
std::string repair_action_words(const RepairItem& item);
std::string repair_left_words(const RepairItem& item);

}  // namespace kalvero
