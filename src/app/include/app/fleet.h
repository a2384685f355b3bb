// A run over many files: each file's run gathers its output in memory, and
// the gathered outputs are written whole, in the order of the files,
// whatever the number of files handled at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "io/output.h"

namespace kalvero {

// A file's gathered output may reach this much while files before it are
// unwritten; then it waits for them, and writes as it goes.
inline constexpr std::size_t kGatheredLimit = std::size_t{8} << 20;

// One file's run: the file at `index`, its report written to `out` and what
// it says on standard error to `err`; returns the file's exit status.
using FileRun = std::function<int(std::size_t index, OutputSink& out, OutputSink& err)>;

struct FleetPlan {
  std::size_t files = 0;
  unsigned jobs = 1;            // files handled at once
  const char* between = "";     // written between two files' reports
  bool progress = false;        // redraw a progress line on standard error
  bool flush_each = false;      // each file's report is flushed once it is written
};

// Runs `run` for every file, up to plan.jobs at once, and writes their
// reports to `out` and their standard error to `err`, each whole and in
// order. Returns each file's exit status, in order.
std::vector<int> run_files(const FleetPlan& plan, const FileRun& run, Output& out, OutputSink& err);

// The threads the process may run on at once: at least 1.
unsigned usable_cores();

}  // namespace kalvero
