// Plans of several kinds for the crash tests, built on a file through the
// store, by reading only, and written through the one applier: a deletion's
// and others no mode makes yet, of more regions, of a table alone, and one
// that grows the file. Shared by the tests and by kalvero_apply_plan, which
// the process tests kill at its system calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_api.h"
#include "store/plan.h"
#include "store/store.h"
#include "support/fixture.h"

namespace kalvero::test {

enum class PlanKind {
  Deletion,        // the record in table 1, slot 1: its status word, its table, the header
  TwoDeletions,    // the records in table 0, slot 0 and table 3, slot 8: two status words, two tables, the header
  OneTable,        // table 1 alone, its slot 1 cleared
  TableAppended,   // table 5, empty, appended at the end of the file, and the header naming it
};
inline constexpr PlanKind kPlanKinds[] = {PlanKind::Deletion, PlanKind::TwoDeletions, PlanKind::OneTable,
                                          PlanKind::TableAppended};

const char* plan_kind_name(PlanKind kind);
std::optional<PlanKind> plan_kind_named(std::string_view name);

// A file every kind's plan can be made on: an Options record (table 0,
// slot 0), a view record (table 1, slot 1), a mobile record (table 3, slot
// 8); no table 5. With `deleted_before`, a record deleted earlier too.
Fixture plan_fixture(bool deleted_before = false);

// The plan of that kind on the file open in `store` on `handle`; nothing
// when the file lacks what the kind changes.
std::optional<WritePlan> build_plan(PlanKind kind, Store& store, File* handle);

// Opens the file as a writing run does (under the exclusive lock, a journal
// left rolled back first), builds the plan of that kind and applies it.
// Nothing written when the file cannot be opened or the plan be made.
std::optional<Applied> apply_plan_of_kind(FileSystem& files, const std::string& path, PlanKind kind);

// The file with the plan's new bytes in it (inline: the fuzz targets use it
// without the rest).
inline std::vector<std::uint8_t> with_plan(std::vector<std::uint8_t> file, const WritePlan& plan) {
  if (file.size() < plan.size_after) file.resize(plan.size_after, 0);
  for (const PlanChange& c : plan.changes) {
    std::copy(c.new_bytes.begin(), c.new_bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(c.offset));
  }
  return file;
}

}  // namespace kalvero::test
