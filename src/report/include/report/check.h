// The integrity check: reads the file once, read-only, and reports every
// damaged structure it finds — header, tables, slots and records, the chain
// and the deleted-record bookkeeping — in ascending file offset.
#pragma once

#include <cstdint>
#include <vector>

#include "io/file_api.h"
#include "report/printer.h"

namespace kalvero {

// Hands every problem to the printer, in ascending file offset, and returns
// how many were found.
std::uint64_t check_file(Printer& printer, File& file, std::uint64_t file_size);

// The problems alone, in the order check_file hands them to the printer.
std::vector<Problem> find_problems(File& file, std::uint64_t file_size);

}  // namespace kalvero
