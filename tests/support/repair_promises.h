// What every repair promises, checked on one file, in memory, for `/r` and
// for `/r /y`:
//   1. every record the file proves before the run is kept: its header and
//      data bytes, other than its own Status and links (header bytes 6 to
//      15), are unchanged, and a live one stays live and, when its slot
//      named it, named by that slot (where two proven live copies of one
//      record compete, neither is held to that);
//   2. the dry run's plan, laid over the file, gives exactly the bytes the
//      real run writes, and the dry run ends with the real run's status and
//      says of each problem what the run says (would be repaired the same
//      way, or left for the same reason);
//   3. a second run of the same mode has nothing to do: its plan is empty;
//   4. `/c` after the run finds exactly the problems the run called left,
//      each with the same words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvero::test {

struct BrokenPromise {
  int promise = 0;   // 1 to 4, as above
  std::string mode;  // "/r" or "/r /y"
  std::string kind;  // how, in a few words that files breaking it alike share
  std::string detail;
  std::string describe() const;  // "/r /y breaks 2: ..."
};

// The promises of `promises` (numbers 1 to 4) that the two repairs of
// `file` break.
std::vector<BrokenPromise> broken_repair_promises(const std::vector<std::uint8_t>& file,
                                                  const std::vector<int>& promises = {1, 2, 3, 4});

}  // namespace kalvero::test
