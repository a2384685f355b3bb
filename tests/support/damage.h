// Damaged files made from a clean one by a seeded generator, several
// damages at once, each file with its recipe: the seed and every damage in
// words a person can rebuild the file from ("table 0, slot 2 (Options,
// Printer Device Names) offset set to 15570, 7 bytes into its own record at
// 15563", "table 0's CRC made right", "file cut to 9000 bytes").
//
//   const DamageBase base = damage_base("the example", example_bytes);
//   const DamagedFile f = damaged_file(base, seed);
//   ... f.bytes ..., on failure f.recipe()
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/proven.h"

namespace kalvero::test {

// What the generator knows of the clean file: its bytes, where its tables
// lie and its records (the ones it proves).
struct DamageBase {
  std::string name;  // as the recipes name it: "the example"
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> table_at;  // per table, 0 = absent
  std::vector<ProvenRecord> records;    // in file order
};

DamageBase damage_base(std::string name, std::vector<std::uint8_t> clean);

struct DamagedFile {
  std::string base;  // the clean file's name
  std::uint64_t seed = 0;
  std::vector<std::string> steps;  // the damages in the order made
  std::vector<std::uint8_t> bytes;
  // "seed N, from the example: step; step; ..."
  std::string recipe() const;
};

// The same seed gives the same file on every platform.
DamagedFile damaged_file(const DamageBase& base, std::uint64_t seed);

}  // namespace kalvero::test
