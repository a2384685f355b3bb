// The repair's promises on damaged files the generator makes from the
// example, several damages at once (support/damage.h); each failure names
// the file's recipe. The suite runs a slice of the seeds; the sweep
// (tools/damage-sweep N) runs N files and counts the files that break each
// promise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/damage.h"
#include "support/fixture.h"
#include "support/repair_promises.h"

namespace kalvero::test {
namespace {

const DamageBase& example_base() {
  static const DamageBase base = damage_base(read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"));
  return base;
}

std::uint64_t from_environment(const char* name, std::uint64_t otherwise) {
  const char* v = std::getenv(name);
  return v == nullptr || *v == '\0' ? otherwise : std::strtoull(v, nullptr, 10);
}

// The seeds the suite runs: a few hundred files, a second or so.
constexpr std::uint64_t kSliceSeeds = 500;

// What every repair already keeps on these files: a plain /r's dry run
// names exactly what it writes and ends as it does, and a second /r has
// nothing to do.
TEST(GeneratedDamage, SliceKeepsWhatEveryRepairKeeps) {
  for (std::uint64_t seed = 1; seed <= kSliceSeeds; ++seed) {
    const DamagedFile f = damaged_file(example_base(), seed);
    for (const BrokenPromise& b : broken_repair_promises(f.bytes, {2, 3})) {
      if (b.mode == "/r") ADD_FAILURE() << f.recipe() << "\n  " << b.describe();
    }
  }
}

// The generator is the same from run to run, so a recipe's seed rebuilds
// its file, and its damages reach the structures they name.
TEST(GeneratedDamage, SeedRebuildsItsFileAndDamagesChangeIt) {
  const DamagedFile a = damaged_file(example_base(), 77), b = damaged_file(example_base(), 77);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.recipe(), b.recipe());
  EXPECT_EQ(a.recipe().rfind("seed 77: ", 0), 0u);
  for (std::uint64_t seed = 1; seed <= kSliceSeeds; ++seed) {
    const DamagedFile f = damaged_file(example_base(), seed);
    EXPECT_FALSE(f.steps.empty()) << seed;
    EXPECT_TRUE(f.bytes != example_base().bytes) << f.recipe();
  }
}

// tools/damage-sweep: KALVERO_DAMAGE_FILES files from seed
// KALVERO_DAMAGE_SEED on, every promise; the count of files breaking each,
// with a few recipes.
TEST(GeneratedDamage, DISABLED_Sweep) {
  const std::uint64_t files = from_environment("KALVERO_DAMAGE_FILES", 5000);
  const std::uint64_t first = from_environment("KALVERO_DAMAGE_SEED", 1);
  std::map<std::pair<int, std::string>, std::vector<std::string>> breaking;
  std::map<int, std::uint64_t> files_breaking;  // by promise, either mode
  std::uint64_t bad = 0;
  for (std::uint64_t seed = first; seed < first + files; ++seed) {
    const DamagedFile f = damaged_file(example_base(), seed);
    const std::vector<BrokenPromise> broken = broken_repair_promises(f.bytes);
    bad += broken.empty() ? 0 : 1;
    std::map<std::pair<int, std::string>, bool> counted;
    std::map<int, bool> counted_promise;
    for (const BrokenPromise& b : broken) {
      if (!std::exchange(counted_promise[b.promise], true)) ++files_breaking[b.promise];
      if (std::exchange(counted[{b.promise, b.mode}], true)) continue;
      breaking[{b.promise, b.mode}].push_back(f.recipe() + "\n      " + b.describe());
    }
  }
  std::printf("%llu files from seed %llu, %llu break a promise\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(first), static_cast<unsigned long long>(bad));
  for (const auto& [promise, count] : files_breaking) {
    std::printf("promise %d: %llu files\n", promise, static_cast<unsigned long long>(count));
  }
  for (const auto& [key, recipes] : breaking) {
    std::printf("promise %d, %s: %zu files\n", key.first, key.second.c_str(), recipes.size());
    for (std::size_t i = 0; i < recipes.size() && i < 3; ++i) std::printf("    %s\n", recipes[i].c_str());
  }
  EXPECT_EQ(bad, 0u);
}

}  // namespace
}  // namespace kalvero::test
