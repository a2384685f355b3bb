// The comparison of two configuration files (/f): records matched by table
// and slot, their fields matched in walk order, every difference handed to
// the printer. Neither file is written.
#pragma once

#include <cstdint>
#include <optional>

#include "report/view.h"

namespace kalvero {

// The one record to compare, when the run selects one.
struct CompareSelection {
  int table;
  int slot;
};

// Walks both files (each opened, its header loaded into its store's cache)
// and returns the number of differences.
std::uint64_t compare_files(Printer& printer, ViewContext& first, ViewContext& second,
                            std::optional<CompareSelection> only);

}  // namespace kalvero
