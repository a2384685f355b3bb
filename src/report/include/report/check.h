// The integrity check's report: the problems find_problems names
// (store/problems.h), handed to a printer.
#pragma once

#include <cstdint>

#include "io/file_api.h"
#include "report/printer.h"
#include "store/problems.h"

namespace kalvero {

// Hands every problem to the printer, in ascending file offset, and returns
// how many were found.
std::uint64_t check_file(Printer& printer, File& file, std::uint64_t file_size);

}  // namespace kalvero
