/*
 * Collects all problems before printing the first, closes the list even when empty, and returns
 * their count.
 */
#include "report/check.h"

#include <vector>

namespace kalvero {

std::uint64_t check_file(Printer& printer, File& file, std::uint64_t file_size) {
  const std::vector<Problem> problems = find_problems(file, file_size);
  for (const Problem& p : problems) printer.problem(p);
  printer.check_end();
  return problems.size();
}

}  // namespace kalvero
