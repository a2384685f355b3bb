// Which journals are a repair's, and so rolled back: the header whole with
// its signature and version, tables the header names, a record header's
// words, none overlapping, the file's size unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "format/format.h"
#include "store/journal.h"

namespace kalvero {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The table starts right behind the 116-byte header and ends at 892, clear of the region at 1000.
constexpr std::uint32_t kTableAt = 116;

Journal good_repair() {
  FileHeader h;
  h.signature = FILE_SIGNATURE;
  h.version = FILE_VERSION;
  h.group_index[1] = kTableAt;
  // The CRC covers the fields set above, so it is computed last, just before encoding.
  h.crc = h.compute_crc();
  const FileHeader::Bytes header = h.encode();
  Journal j;
  j.version = JOURNAL_VERSION;
  j.operation = "repair";
  j.size_before = j.size_after = 4000;
  // The cases below pick regions by their place in this list: two short ones, then the table, then
  // the header. The header's old and new bytes are equal, so both carry a valid signature.
  j.regions = {{1000, Bytes(10, 1), Bytes(10, 2)},
               {2006, Bytes(2, 0), Bytes(2, 0xFF)},
               {kTableAt, Bytes(GROUP_TABLE_SIZE, 3), Bytes(GROUP_TABLE_SIZE, 4)},
               {0, Bytes(header.begin(), header.end()), Bytes(header.begin(), header.end())}};
  return j;
}

TEST(RepairJournal, OnlyARepairsShapeIsOne) {
  // Without this, a check that refused everything would pass the loop below.
  EXPECT_TRUE(journal_is_repair(good_repair()));
  // Each entry breaks one rule. For example, 3995 + 10 passes the size of 4000, 1004 falls within
  // 1000 to 1010, and offset 100 lies inside the header.
  const struct {
    const char* name;
    std::function<void(Journal&)> spoil;
  } bad[] = {
      {"another operation", [](Journal& j) { j.operation = "delete"; }},
      {"a size that changes", [](Journal& j) { j.size_after += 1; }},
      {"a region past the end", [](Journal& j) { j.regions[0].offset = 3995; }},
      {"a region of another length", [](Journal& j) { j.regions[0].original.resize(4), j.regions[0].updated.resize(4); }},
      {"new bytes of another length", [](Journal& j) { j.regions[1].updated.push_back(0); }},
      {"a region inside the header", [](Journal& j) { j.regions[1].offset = 100; }},
      {"two regions overlapping", [](Journal& j) { j.regions[1].offset = 1004; }},
      {"part of the header", [](Journal& j) { j.regions[3].original.resize(20), j.regions[3].updated.resize(20); }},
      {"the header's signature changed", [](Journal& j) { j.regions[3].updated[0] ^= 1; }},
      {"a table the header does not name", [](Journal& j) { j.regions[2].offset = 3000; }},
  };
  for (const auto& b : bad) {
    // A fresh journal each time keeps one entry's damage from causing the next one's refusal.
    Journal j = good_repair();
    b.spoil(j);
    EXPECT_FALSE(journal_is_repair(j)) << b.name;
  }
}

}  // namespace
}  // namespace kalvero
