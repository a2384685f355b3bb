// The integrity check: reads the file once, read-only, and reports every
// damaged structure it finds — header, tables, slots and records, the chain
// and the deleted-record bookkeeping — in ascending file offset.
#pragma once

#include <cstdint>

#include "io/output.h"
#include "io/file_api.h"

namespace kalvero {

// Prints one line per problem and returns how many were found. The caller
// prints the lines around them.
std::uint64_t check_file(Output& out, File& file, std::uint64_t file_size);

}  // namespace kalvero
