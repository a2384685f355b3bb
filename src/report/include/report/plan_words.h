// A write plan's changes in the report's words: what each one changes ("file
// header", "table 1 (Mailbox)", "status of the record at 12532") and why
// ("delete", or the operation and the problem code it mends). Both printers
// show a plan in these words.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "format/format.h"
#include "store/plan.h"

namespace kalvero {

// What the change changes. `header` is the file header as the file holds
// it; a table is named by the header before the plan or after it.
std::string change_what(const WritePlan& plan, const PlanChange& change, const FileHeader& header);

// Why: the operation, and with a problem code "<operation> (<code>)".
std::string change_reason(const PlanChange& change);

// The bytes in lower-case hexadecimal, two digits a byte; at most `limit`
// bytes, and "..." after them when there are more.
std::string hex_bytes(std::span<const std::uint8_t> bytes, std::size_t limit);

// The number of bytes the plan changes.
std::uint64_t plan_bytes(const WritePlan& plan);

}  // namespace kalvero
