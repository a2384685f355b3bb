// The repair's report: every problem the check finds, in ascending offset,
// each with what the repair does with it, in the report's words.
#pragma once

#include <string>

#include "report/printer.h"
#include "store/repair.h"

namespace kalvero {

// Hands each problem of the run to the printer with its line: what the plan
// mends is repaired (or would be, or is left when the plan was not
// written); the rest is left with its reason.
void report_repair(Printer& printer, const RepairRun& run);

// The words of what a repair item does, and of why a problem is left.
std::string repair_action_words(const RepairItem& item);
std::string repair_left_words(const RepairItem& item);

}  // namespace kalvero
