// What version 1.0 left when a deletion that addressed a table the file
// lacks was cut off: it appended the table empty, through the journal too.
// Runs of today still roll such a journal back; none writes one.
#pragma once

#include <cstdint>
#include <vector>

#include "format/format.h"
#include "store/journal.h"
#include "support/fixture.h"

namespace kalvero::test {

struct AppendedTable {
  std::vector<std::uint8_t> half;  // the empty table appended, the header not yet rewritten
  std::vector<std::uint8_t> done;  // the header naming the table too
  std::vector<std::uint8_t> journal;
};

inline AppendedTable appended_table(const std::vector<std::uint8_t>& original, int table) {
  AppendedTable a;
  a.done = with_empty_table_appended(original, table);
  a.half = original;
  a.half.insert(a.half.end(), a.done.begin() + static_cast<std::ptrdiff_t>(original.size()), a.done.end());
  const auto bytes = [](const std::vector<std::uint8_t>& f, std::size_t at, std::size_t n) {
    return std::vector<std::uint8_t>(f.begin() + static_cast<std::ptrdiff_t>(at),
                                     f.begin() + static_cast<std::ptrdiff_t>(at + n));
  };
  Journal j;
  j.version = JOURNAL_VERSION_1;
  j.size_before = original.size();
  j.size_after = a.done.size();
  j.regions = {{static_cast<std::uint32_t>(original.size()), std::vector<std::uint8_t>(GROUP_TABLE_SIZE, 0),
                bytes(a.done, original.size(), GROUP_TABLE_SIZE)},
               {0, bytes(original, 0, FILE_HEADER_SIZE), bytes(a.done, 0, FILE_HEADER_SIZE)}};
  a.journal = encode_journal(j);
  return a;
}

}  // namespace kalvero::test
