// The repair's promises on damaged files the generator makes from the
// example and from a small file of the fixture writer, several damages at
// once (support/damage.h); each failure names the file's recipe. The suite runs a slice of the seeds; the sweep
// (tools/damage-sweep N) runs N files and counts the files that break each
// promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "format/format.h"
#include "support/damage.h"
#include "support/fixture.h"
#include "support/memory_fs.h"
#include "support/repair_promises.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

// A small file of another shape than the example: a table behind the
// records, a deleted record between live ones, a record whose data are
// zeros (as a date of 0/0/1900 is), and no table 1.
std::vector<std::uint8_t> small_file() {
  const auto bytes = [](std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 3));
    return b;
  };
  const std::vector<FixtureRecord> records = {
      {.table = 0, .slot = 0, .data = bytes(40, 1)},
      {.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(8, 0)},
      {.table = 2, .slot = 0, .data = bytes(30, 2)},
      {.table = 0, .slot = 5, .data = bytes(24, 3), .status = 0xffff, .in_slot = false},
      {.table = 9, .slot = 9, .data = bytes(60, 4)},
      {.table = 5, .slot = 2, .data = bytes(16, 5)},
      {.table = 0, .slot = 7, .data = bytes(100, 6)},
  };
  // Tables 0, 2 and 9 follow the header, the records them; table 5 ends
  // the file.
  std::uint32_t end = FILE_HEADER_SIZE + 3 * GROUP_TABLE_SIZE;
  for (const FixtureRecord& r : records) end += static_cast<std::uint32_t>(RECORD_HEADER_SIZE + r.data.size());
  Fixture f;
  f.table(5, end);
  for (const FixtureRecord& r : records) f.record(r);
  return f.build();
}

// The clean files the damages start from; seed N damages the one of
// N modulo their count.
const std::vector<DamageBase>& bases() {
  static const std::vector<DamageBase> all = {
      damage_base("the example", read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg")),
      damage_base("the small file of generated_damage_test.cpp", small_file()),
  };
  return all;
}

DamagedFile file_of(std::uint64_t seed) { return damaged_file(bases()[seed % bases().size()], seed); }

std::uint64_t from_environment(const char* name, std::uint64_t otherwise) {
  const char* v = std::getenv(name);
  return v == nullptr || *v == '\0' ? otherwise : std::strtoull(v, nullptr, 10);
}

// The seeds the suite runs: a few hundred files, a second or so.
constexpr std::uint64_t kSliceSeeds = 500;

// What every repair already keeps on these files: a plain /r's dry run
// names exactly what it writes, in the run's words, and ends as it does.
TEST(GeneratedDamage, SliceKeepsWhatEveryRepairKeeps) {
  for (std::uint64_t seed = 1; seed <= kSliceSeeds; ++seed) {
    const DamagedFile f = file_of(seed);
    for (const BrokenPromise& b : broken_repair_promises(f.bytes, {2})) {
      if (b.mode == "/r") ADD_FAILURE() << f.recipe() << "\n  " << b.describe();
    }
  }
}

// Every promise, for /r and for /r /y, on every file of the slice.
TEST(GeneratedDamage, SliceKeepsEveryPromise) {
  for (std::uint64_t seed = 1; seed <= kSliceSeeds; ++seed) {
    const DamagedFile f = file_of(seed);
    std::string broken;
    for (const BrokenPromise& b : broken_repair_promises(f.bytes)) broken += "\n  " + b.describe();
    if (!broken.empty()) ADD_FAILURE() << f.recipe() << broken;
  }
}

// The damages start from clean files whose every record is proven, the
// deleted one among them.
TEST(GeneratedDamage, BasesAreCleanAndProveEveryRecord) {
  for (const DamageBase& base : bases()) {
    MemoryFileSystem fs;
    fs.files[kMemoryConfigPath] = base.bytes;
    const RunResult check = run_in_process({"/c", kMemoryConfigPath}, &fs);
    EXPECT_EQ(check.status, 0) << base.name << "\n" << check.out;
    EXPECT_TRUE(std::any_of(base.records.begin(), base.records.end(), [](const ProvenRecord& r) { return !r.live(); }))
        << base.name;
  }
  EXPECT_EQ(bases()[1].records.size(), 7u);
}

// The generator is the same from run to run, so a recipe's seed rebuilds
// its file, and its damages reach the structures they name.
TEST(GeneratedDamage, SeedRebuildsItsFileAndDamagesChangeIt) {
  const DamagedFile a = file_of(77), b = file_of(77);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.recipe(), b.recipe());
  EXPECT_EQ(a.recipe().rfind("seed 77, from the small file of generated_damage_test.cpp: ", 0), 0u);
  for (std::uint64_t seed = 1; seed <= kSliceSeeds; ++seed) {
    const DamagedFile f = file_of(seed);
    EXPECT_FALSE(f.steps.empty()) << seed;
    EXPECT_TRUE(f.bytes != bases()[seed % bases().size()].bytes) << f.recipe();
  }
}

// tools/damage-sweep: KALVERO_DAMAGE_FILES files from seed
// KALVERO_DAMAGE_SEED on, every promise; the count of files breaking each,
// in either mode, then by mode and by kind, with the first recipe of each
// kind.
TEST(GeneratedDamage, DISABLED_Sweep) {
  const std::uint64_t files = from_environment("KALVERO_DAMAGE_FILES", 5000);
  const std::uint64_t first = from_environment("KALVERO_DAMAGE_SEED", 1);
  struct Kind {
    std::uint64_t files = 0;
    std::string first;  // recipe and what broke
  };
  std::map<int, std::uint64_t> by_promise;
  std::map<std::pair<int, std::string>, std::uint64_t> by_mode;
  std::map<std::pair<int, std::string>, std::map<std::string, Kind>> by_kind;
  std::uint64_t bad = 0;
  for (std::uint64_t seed = first; seed < first + files; ++seed) {
    const DamagedFile f = file_of(seed);
    const std::vector<BrokenPromise> broken = broken_repair_promises(f.bytes);
    bad += broken.empty() ? 0 : 1;
    std::set<int> promises;
    std::set<std::pair<int, std::string>> modes;
    std::set<std::tuple<int, std::string, std::string>> kinds;
    for (const BrokenPromise& b : broken) {
      if (promises.insert(b.promise).second) ++by_promise[b.promise];
      if (modes.insert({b.promise, b.mode}).second) ++by_mode[{b.promise, b.mode}];
      if (!kinds.insert({b.promise, b.mode, b.kind}).second) continue;
      Kind& k = by_kind[{b.promise, b.mode}][b.kind];
      if (k.files++ == 0) k.first = f.recipe() + "\n        " + b.describe();
    }
  }
  std::printf("%llu files from seed %llu, %llu break a promise\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(first), static_cast<unsigned long long>(bad));
  for (const auto& [promise, count] : by_promise) {
    std::printf("promise %d: %llu files\n", promise, static_cast<unsigned long long>(count));
  }
  for (const auto& [key, count] : by_mode) {
    std::printf("promise %d, %s: %llu files\n", key.first, key.second.c_str(), static_cast<unsigned long long>(count));
    for (const auto& [kind, k] : by_kind[key]) {
      std::printf("    %s: %llu files, first %s\n", kind.c_str(), static_cast<unsigned long long>(k.files), k.first.c_str());
    }
  }
  EXPECT_EQ(bad, 0u);
}

}  // namespace
}  // namespace kalvero::test
