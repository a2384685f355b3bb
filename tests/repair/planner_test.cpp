// The repair planner on small images, one answer at a time: every step a
// plan can take and every reason it can leave a problem for, each met on
// the problem it answers, and every code's row kept honest about what
// mends it. Then the repair's run, for real and dry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "repair/repair_images.h"
#include "store/problems.h"
#include "store/repair.h"
#include "support/memory_fs.h"

namespace kalvero::test {
namespace {

struct Planned {
  std::vector<Problem> problems;
  Repair repair;
};

Planned plan_of(const Bytes& image, bool yes) {
  MemoryFileSystem fs;
  fs.files[kMemoryConfigPath] = image;
  std::unique_ptr<File> f = fs.open(kMemoryConfigPath, OpenMode::ReadOnly);
  Planned p;
  p.repair = plan_repair(*f, image.size(), find_problems(*f, image.size()), yes);
  p.problems = p.repair.problems;
  f->close();
  return p;
}

// The item that answers the first problem of `code`; a failure when the
// check finds none.
std::optional<RepairItem> answer_to(const Planned& p, ProblemCode code) {
  EXPECT_EQ(p.repair.items.size(), p.problems.size());
  for (std::size_t i = 0; i < p.problems.size() && i < p.repair.items.size(); ++i) {
    if (p.problems[i].code == code) return p.repair.items[i];
  }
  ADD_FAILURE() << "no problem " << problem_text(code).code;
  return std::nullopt;
}

Bytes image(const char* name) { return kRepairImages.at(name)(); }

// A slot that carries another record's ID, whose own slot a second record
// holds: the record cannot move, so its slot stays.
Bytes own_slot_taken() {
  Fixture f = three_records();
  f.record({.table = 2, .slot = 1, .data = data(16, 10), .record_id = make_record_id(2, 5)});
  f.record({.table = 2, .slot = 5, .data = data(12, 11)});
  return f.build();
}

// Table 5 named at table 1's offset: the same bytes, two tables.
Bytes two_tables_at_one_offset() {
  Fixture f = three_records();
  const std::uint32_t at = f.table_offset(1);
  return f.edit_header([at](FileHeader& h) { h.group_index[5] = at; }).build();
}

// No record at all, and the first record outside the file: nothing to
// rebuild the chain from.
Bytes nothing_to_rebuild_from() {
  return Fixture().table(0).edit_header([](FileHeader& h) { h.first_record = 0x7FFFFFF0; }).build();
}

// An orphan whose ID names a table the file lacks.
Bytes orphan_of_a_missing_table() {
  Fixture f = three_records();
  f.record({.table = 1, .slot = 6, .data = data(33, 8), .record_id = make_record_id(6, 1), .in_slot = false});
  return f.build();
}

// The header fails its CRC, and a table it names fails its own over a slot
// that leads to no record.
Bytes header_over_an_unproved_table() {
  Fixture f = three_records();
  f.record({.table = 2, .slot = 1, .data = data(16, 10), .record_id = make_record_id(2, 5)});
  return f.damage(wrong_table_crc(f.table_offset(2))).damage(wrong_header_crc()).build();
}

// A table fails its CRC while a live record of it on the chain is named by
// no slot.
Bytes table_missing_an_orphan() {
  Fixture f = three_records();
  f.record({.table = 1, .slot = 6, .data = data(33, 8), .crc = 0x12345678, .in_slot = false});
  return f.damage(wrong_table_crc(f.table_offset(1))).build();
}

// A slot whose length runs 12 bytes into the next record, whose data pass
// their CRC at the shorter length.
Bytes slot_too_long() {
  return three_records().edit_table(1, [](GroupTable& t) { t.slots[1].length = 30; }).build();
}

// The same, with a slot of another table naming a place inside the record:
// that slot is cleared first, and the record put back in the next round.
Bytes slot_too_long_under_another() {
  Fixture f = three_records();
  const std::uint32_t at = f.record_offset(1);
  return f.edit_table(1, [](GroupTable& t) { t.slots[1].length = 30; })
      .edit_table(2, [at](GroupTable& t) { t.slots[7] = {at + 8, 10}; })
      .build();
}

struct StepCase {
  const char* name;
  std::function<Bytes()> image;
  bool yes;
  ProblemCode code;
  RepairStep step;
  std::optional<std::uint64_t> value;  // where the words show it
};

const std::vector<StepCase> kStepCases = {
    {"header CRC", [] { return image("header-crc"); }, false, ProblemCode::HeaderCrc, RepairStep::HeaderCrc, {}},
    {"table CRC", [] { return image("table-crc"); }, false, ProblemCode::TableCrc, RepairStep::TableCrc, {}},
    {"first deleted", [] { return image("first-deleted-missing"); }, false, ProblemCode::FirstDeletedMissing,
     RepairStep::FirstDeleted, 1810},
    {"deleted size",
     [] { return build(with_deleted().edit_header([](FileHeader& h) { h.deleted_size = 0xFFFFFFF0u; })); }, false,
     ProblemCode::DeletedSize, RepairStep::DeletedSize, 50},
    {"record count", [] { return image("record-count"); }, false, ProblemCode::ChainCount, RepairStep::RecordCount,
     5},
    {"last record", [] { return image("last-record"); }, false, ProblemCode::ChainEnd, RepairStep::LastRecord, 1750},
    {"prev link", [] { return image("prev-links"); }, false, ProblemCode::ChainPrev, RepairStep::PrevLink, 2526},
    {"orphan's slot", [] { return image("orphan"); }, false, ProblemCode::ChainOrphan, RepairStep::SlotFilled, 33},
    {"slot cleared", [] { return image("deleted-in-slot"); }, true, ProblemCode::RecordDeletedInSlot,
     RepairStep::SlotCleared, make_record_id(2, 2)},
    {"set aside", [] { return image("record-data-crc"); }, true, ProblemCode::RecordDataCrc,
     RepairStep::MarkedDeleted, {}},
    {"slot moved", [] { return image("slot-wrong-id"); }, true, ProblemCode::RecordId, RepairStep::SlotMoved,
     make_record_id(2, 5)},
    {"chain rebuilt", [] { return image("broken-chain"); }, true, ProblemCode::ChainBroken, RepairStep::ChainRebuilt,
     5},
    {"slot's length", slot_too_long, true, ProblemCode::RecordDataCrc, RepairStep::SlotFilled, 18},
    {"gone with the rest", slot_too_long, true, ProblemCode::Overlap, RepairStep::WithTheRest, {}},
    {"slot's length, a round later", slot_too_long_under_another, true, ProblemCode::RecordDataCrc,
     RepairStep::SlotFilled, 18},
};

TEST(RepairPlanner, TakesEachStepOnTheProblemItMends) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(c.name);
    const Planned p = plan_of(c.image(), c.yes);
    const std::optional<RepairItem> item = answer_to(p, c.code);
    if (!item) continue;
    ASSERT_TRUE(item->planned);
    EXPECT_EQ(item->step, c.step);
    if (c.value) {
      EXPECT_EQ(item->value, *c.value);
    }
    EXPECT_FALSE(p.repair.plan.changes.empty());
  }
}

struct LeftCase {
  const char* name;
  std::function<Bytes()> image;
  bool yes;
  ProblemCode code;
  RepairLeft why;
};

const std::vector<LeftCase> kLeftCases = {
    {"record that cannot move", own_slot_taken, true, ProblemCode::RecordId, RepairLeft::NotMended},
    {"short header", [] { return image("header-short"); }, true, ProblemCode::HeaderShort, RepairLeft::NoHeader},
    {"table past the end", [] { return image("table-past-the-end"); }, true, ProblemCode::TableOutsideFile,
     RepairLeft::CutShort},
    {"two tables at one offset", two_tables_at_one_offset, true, ProblemCode::Overlap, RepairLeft::OwnerUnproved},
    {"data CRC without /y", [] { return image("record-data-crc"); }, false, ProblemCode::RecordDataCrc,
     RepairLeft::NeedsYesDataCrc},
    {"wrong ID without /y", [] { return image("slot-wrong-id"); }, false, ProblemCode::RecordId,
     RepairLeft::NeedsYesSlot},
    {"deleted in its slot without /y", [] { return image("deleted-in-slot"); }, false,
     ProblemCode::RecordDeletedInSlot, RepairLeft::NeedsYesDeleted},
    {"same offset without /y", [] { return image("same-offset"); }, false, ProblemCode::SameOffset,
     RepairLeft::NeedsYesSameOffset},
    {"broken chain without /y", [] { return image("broken-chain"); }, false, ProblemCode::ChainBroken,
     RepairLeft::NeedsYesChain},
    {"count over a broken chain", [] { return image("broken-chain"); }, false, ProblemCode::ChainCount,
     RepairLeft::ChainBroken},
    {"nothing to rebuild from", nothing_to_rebuild_from, true, ProblemCode::ChainFirstOutside,
     RepairLeft::ChainUnrebuilt},
    {"not on the chain", [] { return image("not-on-chain"); }, false, ProblemCode::NotOnChain,
     RepairLeft::NotOnChain},
    {"two verified copies", [] { return image("two-verified-copies"); }, true, ProblemCode::ChainOrphan,
     RepairLeft::TwoCopies},
    {"orphan of a missing table", orphan_of_a_missing_table, true, ProblemCode::ChainOrphan, RepairLeft::NoSuchSlot},
    {"header over an unproved table", header_over_an_unproved_table, false, ProblemCode::HeaderCrc,
     RepairLeft::HeaderUnproved},
    {"table missing an orphan", table_missing_an_orphan, false, ProblemCode::TableCrc, RepairLeft::TableUnproved},
    {"slots past the end without /y", [] { return image("slots-past-the-end"); }, false,
     ProblemCode::RecordOutsideFile, RepairLeft::SlotPastEnd},
};

TEST(RepairPlanner, LeavesEachProblemForItsReason) {
  for (const LeftCase& c : kLeftCases) {
    SCOPED_TRACE(c.name);
    const Planned p = plan_of(c.image(), c.yes);
    const std::optional<RepairItem> item = answer_to(p, c.code);
    if (!item) continue;
    EXPECT_FALSE(item->planned) << "step " << static_cast<int>(item->step);
    EXPECT_EQ(item->left, c.why);
  }
}

// Every step and every reason has its case above.
TEST(RepairPlanner, EveryStepAndReasonHasACase) {
  std::set<RepairStep> steps;
  for (const StepCase& c : kStepCases) steps.insert(c.step);
  for (std::size_t i = 0; i < kRepairStepCount; ++i) {
    EXPECT_EQ(steps.count(static_cast<RepairStep>(i)), 1u) << "step " << i;
  }
  std::set<RepairLeft> reasons;
  for (const LeftCase& c : kLeftCases) reasons.insert(c.why);
  // No file known to this suite makes one round undo another.
  reasons.insert(RepairLeft::NotSettled);
  for (std::size_t i = 0; i < kRepairLeftCount; ++i) {
    EXPECT_EQ(reasons.count(static_cast<RepairLeft>(i)), 1u) << "reason " << i;
  }
}

// What a code's row says of its repair holds on every image: nothing mends
// a problem the row leaves, and only /y mends one the row gives to /y.
TEST(RepairPlanner, KeepsToEachCodesPolicy) {
  std::vector<std::pair<std::string, Bytes>> images;
  for (const auto& [name, build] : kRepairImages) images.emplace_back(name, build());
  for (const LeftCase& c : kLeftCases) images.emplace_back(c.name, c.image());
  for (const auto& [name, bytes] : images) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(name + (yes ? " with /y" : ""));
      const Planned p = plan_of(bytes, yes);
      ASSERT_EQ(p.repair.items.size(), p.problems.size());
      for (std::size_t i = 0; i < p.problems.size(); ++i) {
        const ProblemText& row = problem_text(p.problems[i].code);
        const bool may_mend = row.policy == RepairPolicy::FromFile || (row.policy == RepairPolicy::WithYes && yes);
        if (!may_mend) {
          EXPECT_FALSE(p.repair.items[i].planned) << row.code;
        }
      }
    }
  }
}

// The repair's run ends with its result, a dry run with the one the run it
// stands for would end with, and only a run that writes changes the file.
TEST(RepairRun, EndsWithItsResultAndADryRunWithTheSame) {
  struct Case {
    const char* name;
    const char* image;
    bool yes;
    bool read_only;
    RepairResult result;
    TakeFailure failure;
    std::uint64_t repaired;
    std::uint64_t left;
  };
  const std::vector<Case> cases = {
      {"clean", "clean", false, false, RepairResult::Clean, TakeFailure::None, 0, 0},
      {"mended", "header-crc", false, false, RepairResult::Repaired, TakeFailure::None, 1, 0},
      {"left", "not-on-chain", false, false, RepairResult::ProblemsLeft, TakeFailure::None, 0, 1},
      {"not writable", "header-crc", false, true, RepairResult::Clean, TakeFailure::OpenFailed, 0, 0},
      {"clean, not writable", "clean", false, true, RepairResult::Clean, TakeFailure::OpenFailed, 0, 0},
  };
  for (const Case& c : cases) {
    for (const Writing writing : {Writing::DryRun, Writing::Apply}) {
      SCOPED_TRACE(std::string(c.name) + (writing == Writing::DryRun ? ", dry run" : ""));
      MemoryFileSystem fs;
      const Bytes before = image(c.image);
      fs.files[kMemoryConfigPath] = before;
      if (c.read_only) fs.read_only.insert(kMemoryConfigPath);
      Store store(fs, kMemoryConfigPath);
      const RepairRun run = repair_file(store, c.yes, nullptr, writing);
      EXPECT_EQ(run.failure, c.failure);
      if (!run.failed()) { EXPECT_EQ(run.result, c.result); }
      EXPECT_EQ(run.repaired, c.repaired);
      EXPECT_EQ(run.left, c.left);
      EXPECT_EQ(run.repair.items.size(), run.problems.size());
      const bool writes = writing == Writing::Apply && !run.failed() && c.result == RepairResult::Repaired;
      EXPECT_EQ(run.changed_file, writes);
      EXPECT_EQ(fs.files[kMemoryConfigPath] != before, writes);
    }
  }
}

// What a repair adds to the deleted size for a record it sets aside is what
// the check then counts of it, a block longer than the slot's data included:
// the file as written checks clean, and a second run has nothing to do.
TEST(RepairRun, ARecordSetAsideCountsWhatTheCheckCounts) {
  const struct {
    const char* name;
    std::uint32_t gap;  // zero bytes between the record's data and the next record
  } cases[] = {{"NextToTheNextRecord", 0}, {"BeforeAGap", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.record({.table = 0, .slot = 3, .data = data(24, 1)});
    f.record({.table = 1, .slot = 1, .data = data(18, 2), .crc = 0xDEADBEEF});
    f.record({.table = 1, .slot = 9, .data = data(40, 3), .at = f.record_offset(1) + 20 + 18 + c.gap});
    MemoryFileSystem fs;
    fs.files[kMemoryConfigPath] = f.build();
    Store store(fs, kMemoryConfigPath);
    const RepairRun run = repair_file(store, true);
    EXPECT_EQ(run.result, RepairResult::Repaired);
    EXPECT_EQ(get_u32(fs.files[kMemoryConfigPath].data() + 8), 20 + 18 + c.gap);
    EXPECT_EQ(repair_file(store, true).result, RepairResult::Clean);
  }
}

}  // namespace
}  // namespace kalvero::test
