// The applier of write plans: a plan that keeps the rules and matches the
// file is written, and every plan that is stale or breaks a rule is refused
// before anything is written (no journal, no byte of the file).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/format.h"
#include "format/geometry.h"
#include "store/delete.h"
#include "store/journal.h"
#include "store/plan.h"
#include "store/store.h"
#include "support/faulty_fs.h"
#include "support/fixture.h"
#include "support/plans.h"

namespace kalvero {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Fixture;

constexpr int kTable = 1, kSlot = 1;

Fixture three_records() {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = Bytes(60, 0x11)});
  f.record({.table = kTable, .slot = kSlot, .data = Bytes(30, 0x41)});
  f.record({.table = 3, .slot = 8, .data = Bytes(12, 0x81)});
  return f;
}

Bytes slice(const Bytes& file, std::size_t at, std::size_t n) {
  return {file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

template <typename Array>
Bytes vec(const Array& a) {
  return {a.begin(), a.end()};
}

FileHeader header_of(const Bytes& file) {
  FileHeader::Bytes b{};
  std::copy(file.begin(), file.begin() + FILE_HEADER_SIZE, b.begin());
  return FileHeader::decode(b);
}

GroupTable table_of(const Bytes& file, std::uint32_t at) {
  GroupTable::Bytes b{};
  std::copy_n(file.begin() + at, GROUP_TABLE_SIZE, b.begin());
  return GroupTable::decode(b);
}

// The deletion of the record in table 1, slot 1, as a plan: its status word,
// its table with the slot cleared and the header, CRCs right.
WritePlan deletion_plan(const Fixture& f, const Bytes& file) {
  const std::uint32_t record = f.record_offset(1), table_at = f.table_offset(kTable);
  GroupTable table = table_of(file, table_at);
  table.slots[kSlot] = TypeSlot{};
  table.crc = table.compute_crc();
  FileHeader header = header_of(file);
  header.first_deleted = record;
  header.crc = header.compute_crc();
  WritePlan plan;
  plan.size_before = plan.size_after = file.size();
  plan.changes = {{record + 6, slice(file, record + 6, 2), {0xFF, 0xFF}, Operation::Delete, "", make_record_id(kTable, kSlot)},
                  {table_at, slice(file, table_at, GROUP_TABLE_SIZE), vec(table.encode()), Operation::Delete, "", {}},
                  {0, slice(file, 0, FILE_HEADER_SIZE), vec(header.encode()), Operation::Delete, "", {}}};
  return plan;
}

struct Applying {
  Applied applied;
  Bytes file;
  bool journal;
  bool wrote;  // any create, write or truncate
  std::string not_created, not_updated;  // the reasons the applier left
};

// Applies the plan on a file system that `fault` may set to fail.
Applying apply_to(const std::string& path, const WritePlan& plan,
                  const std::function<void(test::FaultyFileSystem&)>& fault = {}) {
  test::FaultyFileSystem fs;
  Store store(fs, path);
  Guarded g = open_guarded(fs, path, OpenMode::ReadWrite);
  EXPECT_TRUE(g.file);
  if (fault) fault(fs);
  Applying r{Applied::Refused, {}, false, false, {}, {}};
  r.applied = apply_plan(store, *g.file, plan, &r.not_created, &r.not_updated);
  g.file->close();
  r.file = test::read_file(path);
  r.journal = std::filesystem::exists(path + "-journal");
  for (const test::FileEvent& e : fs.events()) {
    const std::string d = e.describe();
    r.wrote = r.wrote || d.starts_with("create") || d.starts_with("write") || d.starts_with("truncate");
  }
  return r;
}

// The file with the plan's new bytes in place.
Bytes laid_over(Bytes file, const WritePlan& plan) {
  for (const PlanChange& c : plan.changes) std::copy(c.new_bytes.begin(), c.new_bytes.end(), file.begin() + c.offset);
  return file;
}

TEST(Plan, ADeletionsPlanIsWrittenWhole) {
  test::TempDir dir;
  const Fixture f = three_records();
  const Bytes original = f.build();
  const std::string path = dir.write("dorvel.cfg", original);
  const WritePlan plan = deletion_plan(f, original);
  const Applying r = apply_to(path, plan);
  EXPECT_EQ(r.applied, Applied::Written);
  EXPECT_EQ(r.file, laid_over(original, plan));
  EXPECT_FALSE(r.journal);
}

// A write, truncation or sync that fails leaves the applier's caller the
// system's reason for the first that did; a step the system gives no reason
// for (the journal's removal) leaves none, and a journal that cannot be
// created is told apart.
TEST(Plan, AFailedWriteLeavesTheSystemsReasonForTheCaller) {
  using test::FileOp;
  struct Case {
    const char* name;
    FileOp op;
    std::size_t nth;
    bool from;  // that operation and every one after it fail
    Applied applied;
    bool journal;
    const char* not_created;
    const char* not_updated;
  };
  const char* const io = test::kFaultReason;
  const Case cases[] = {
      {"Undisturbed", FileOp::Open, 99, false, Applied::Written, false, "", ""},
      {"JournalNotCreated", FileOp::Create, 1, false, Applied::NotWritten, false, io, ""},
      {"JournalWrite", FileOp::Write, 1, false, Applied::NotWritten, false, "", io},
      {"JournalSync", FileOp::Sync, 1, false, Applied::NotWritten, false, "", io},
      {"TableWrite", FileOp::Write, 3, false, Applied::NotWritten, false, "", io},
      {"FileSync", FileOp::Sync, 2, false, Applied::NotWritten, false, "", io},
      {"FileWritesAndPuttingBack", FileOp::Write, 2, true, Applied::HalfChanged, true, "", io},
      {"JournalRemoval", FileOp::Remove, 1, false, Applied::NotWritten, false, "", ""},
  };
  test::TempDir dir;
  const Fixture f = three_records();
  const Bytes original = f.build();
  const WritePlan plan = deletion_plan(f, original);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("dorvel.cfg", original);
    std::filesystem::remove(path + "-journal");
    const Applying r = apply_to(path, plan, [&c](test::FaultyFileSystem& fs) {
      fs.reset_counts();  // the applier's operations alone
      if (c.from) {
        fs.fail_from_nth_of(c.op, c.nth);
      } else {
        fs.fail_nth_of(c.op, c.nth);
      }
    });
    EXPECT_EQ(r.applied, c.applied);
    EXPECT_EQ(r.journal, c.journal);
    EXPECT_EQ(r.not_created, c.not_created);
    EXPECT_EQ(r.not_updated, c.not_updated);
    if (c.applied != Applied::HalfChanged) {
      EXPECT_EQ(r.file, c.applied == Applied::Written ? laid_over(original, plan) : original);
    }
  }
}

// Plans of every kind the crash tests write, built through the store: each
// keeps the rules and is written as it is.
TEST(Plan, PlansOfEveryKindAreWrittenWhole) {
  for (const test::PlanKind kind : test::kPlanKinds) {
    SCOPED_TRACE(test::plan_kind_name(kind));
    test::TempDir dir;
    const Bytes original = test::plan_fixture().build();
    const std::string path = dir.write("dorvel.cfg", original);
    test::FaultyFileSystem fs;
    Store store(fs, path);
    const std::unique_ptr<File> handle = store.store_open(OpenMode::ReadOnly);
    ASSERT_TRUE(handle);
    const std::optional<WritePlan> plan = test::build_plan(kind, store, handle.get());
    ASSERT_TRUE(plan);
    handle->close();
    EXPECT_EQ(fs.count(test::FileOp::Write), 0u);
    const Applying r = apply_to(path, *plan);
    EXPECT_EQ(r.applied, Applied::Written);
    EXPECT_EQ(r.file, test::with_plan(original, *plan));
    EXPECT_NE(r.file, original);
    EXPECT_FALSE(r.journal);
  }
}

// Makes the status word's change one of the record header's bytes 6 to 15:
// the status as the change had it, the next link kept, the prev link `prev`.
void with_record_words(PlanChange& c, const Bytes& file, std::uint32_t prev) {
  const std::uint8_t status[2] = {c.new_bytes[0], c.new_bytes[1]};
  c.old_bytes = slice(file, c.offset, 10);
  c.new_bytes = c.old_bytes;
  c.new_bytes[0] = status[0];
  c.new_bytes[1] = status[1];
  put_u32(c.new_bytes.data() + 6, prev);
}

// The words 6 to 15 of a record header as one change: written where the
// chain meets the record and each link names 0 or a whole record header.
TEST(Plan, ARecordsStatusAndLinksAreWrittenAsOneChange) {
  test::TempDir dir;
  const Fixture f = three_records();
  const Bytes original = f.build();
  const std::string path = dir.write("dorvel.cfg", original);
  WritePlan plan = deletion_plan(f, original);
  PlanChange& c = plan.changes[0];
  with_record_words(c, original, f.record_offset(2));  // prev: another record
  put_u32(c.new_bytes.data() + 2, 0);                  // next: none
  for (PlanChange& change : plan.changes) change.operation = Operation::Repair;
  const Applying r = apply_to(path, plan);
  EXPECT_EQ(r.applied, Applied::Written);
  EXPECT_EQ(r.file, laid_over(original, plan));
}

struct BadPlan {
  const char* name;
  // Spoils the good plan; `file` is the file's bytes, `f` its fixture.
  std::function<void(WritePlan&, const Bytes& file, const Fixture& f)> spoil;
};

// The good plan's changes, in order: the status word, the table, the header.
constexpr std::size_t kStatus = 0, kTableChange = 1, kHeader = 2;

void recrc_header(PlanChange& c, const std::function<void(FileHeader&)>& edit) {
  FileHeader::Bytes b{};
  std::copy(c.new_bytes.begin(), c.new_bytes.end(), b.begin());
  FileHeader h = FileHeader::decode(b);
  edit(h);
  h.crc = h.compute_crc();
  c.new_bytes = vec(h.encode());
}

const BadPlan kBadPlans[] = {
    {"AnOldByteNoLongerInTheFile", [](WritePlan& p, auto&, auto&) { p.changes[kTableChange].old_bytes[5] ^= 1; }},
    {"TheSizeBeforeNotTheFiles", [](WritePlan& p, auto&, auto&) { p.size_before += 1; p.size_after += 1; }},
    {"AShrinkingFile", [](WritePlan& p, auto&, auto&) { p.size_after -= 1; }},
    {"NoOperationNamed", [](WritePlan& p, auto&, auto&) { p.changes.front().operation = Operation::None; }},
    {"NoChanges", [](WritePlan& p, auto&, auto&) { p.changes.clear(); }},
    {"NewBytesOfAnotherLength", [](WritePlan& p, auto&, auto&) { p.changes[kStatus].new_bytes.push_back(0); }},
    {"AChangePastTheSizeAfter",
     [](WritePlan& p, const Bytes& file, const Fixture&) {
       p.changes.push_back({static_cast<std::uint32_t>(file.size() - 1), {file.back(), 0}, {0, 0}, Operation::Delete, "", 0});
     }},
    {"TwoChangesOfOneStatusWord", [](WritePlan& p, auto&, auto&) { p.changes.push_back(p.changes[kStatus]); }},
    {"OverlappingTheHeader",
     [](WritePlan& p, const Bytes& file, const Fixture&) {
       p.changes.push_back({100, slice(file, 100, 2), {0, 0}, Operation::Delete, "", 0});
     }},
    {"PartOfTheHeader",
     [](WritePlan& p, auto&, auto&) {
       p.changes[kHeader].old_bytes.resize(20);
       p.changes[kHeader].new_bytes.resize(20);
     }},
    {"TheHeadersSignatureChanged",
     [](WritePlan& p, auto&, auto&) { recrc_header(p.changes[kHeader], [](FileHeader& h) { h.signature ^= 1; }); }},
    {"TheHeadersVersionChanged",
     [](WritePlan& p, auto&, auto&) { recrc_header(p.changes[kHeader], [](FileHeader& h) { h.version += 1; }); }},
    {"TheHeadersCrcWrong", [](WritePlan& p, auto&, auto&) { p.changes[kHeader].new_bytes[112] ^= 1; }},
    {"TheTablesCrcWrong", [](WritePlan& p, auto&, auto&) { p.changes[kTableChange].new_bytes[772] ^= 1; }},
    {"PartOfATable",
     [](WritePlan& p, auto&, auto&) {
       p.changes[kTableChange].old_bytes.resize(100);
       p.changes[kTableChange].new_bytes.resize(100);
     }},
    {"ATableWhereTheHeaderNamesNone",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       // The table's bytes, right, one slot further on.
       PlanChange& c = p.changes[kTableChange];
       c.offset = f.table_offset(kTable) + 6;
       c.old_bytes = slice(file, c.offset, GROUP_TABLE_SIZE);
     }},
    {"ATableTheHeaderNamesOnlyInAChangeThatIsRefused",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       PlanChange& c = p.changes[kTableChange];
       c.offset = f.table_offset(kTable) + 6;
       c.old_bytes = slice(file, c.offset, GROUP_TABLE_SIZE);
       const std::uint32_t at = c.offset;
       recrc_header(p.changes[kHeader], [at](FileHeader& h) { h.group_index[kTable] = at; });
       p.changes[kHeader].new_bytes[112] ^= 1;
     }},
    {"AStatusWordInARecordsData",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       PlanChange& c = p.changes[kStatus];
       c.offset = f.record_offset(1) + RECORD_HEADER_SIZE + 6;
       c.old_bytes = slice(file, c.offset, 2);
     }},
    {"AStatusWordOfAnotherRecordID",
     [](WritePlan& p, auto&, auto&) { p.changes[kStatus].record = make_record_id(0, 0); }},
    {"AStatusWordWithoutARecordID", [](WritePlan& p, auto&, auto&) { p.changes[kStatus].record.reset(); }},
    {"GrowingPastItsChanges", [](WritePlan& p, auto&, auto&) { p.size_after += 10; }},
    // Table 1 written where the header names it and again where the new
    // header names it: two changes of one table.
    {"TwoChangesOfOneTable",
     [](WritePlan& p, const Bytes& file, const Fixture&) {
       const auto end = static_cast<std::uint32_t>(file.size());
       p.size_after = file.size() + GROUP_TABLE_SIZE;
       p.changes.push_back({end, Bytes(GROUP_TABLE_SIZE, 0), p.changes[kTableChange].new_bytes, Operation::Delete, "", {}});
       recrc_header(p.changes[kHeader], [end](FileHeader& h) { h.group_index[kTable] = end; });
     }},
    // A table the new header names, over the record's next and prev links,
    // beside the change of its status word: two changes of one record
    // header.
    {"TwoChangesOfOneRecordHeader",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       const std::uint32_t at = f.record_offset(1) + 8;
       p.size_after = std::max<std::uint64_t>(file.size(), at + GROUP_TABLE_SIZE);
       Bytes old_bytes(GROUP_TABLE_SIZE, 0);
       std::copy(file.begin() + at, file.end(), old_bytes.begin());
       GroupTable empty;
       empty.crc = empty.compute_crc();
       p.changes.push_back({at, old_bytes, vec(empty.encode()), Operation::Delete, "", {}});
       recrc_header(p.changes[kHeader], [at](FileHeader& h) { h.group_index[5] = at; });
     }},
    // A record header's words 6 to 15 (status, next and prev) in place of
    // the status word: refused where the status word would be, and where a
    // link names no whole record header inside the file.
    {"RecordWordsWithALinkPastTheEnd",
     [](WritePlan& p, const Bytes& file, const Fixture&) {
       with_record_words(p.changes[kStatus], file, static_cast<std::uint32_t>(file.size()));
     }},
    {"RecordWordsWithALinkIntoTheHeader",
     [](WritePlan& p, const Bytes& file, const Fixture&) { with_record_words(p.changes[kStatus], file, 100); }},
    {"RecordWordsWithALinkIntoATable",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       with_record_words(p.changes[kStatus], file, f.table_offset(kTable) + 4);
     }},
    {"RecordWordsWithANegativeLink",
     [](WritePlan& p, const Bytes& file, const Fixture&) { with_record_words(p.changes[kStatus], file, 0x80000000u); }},
    {"RecordWordsOfAnotherRecordID",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       with_record_words(p.changes[kStatus], file, f.record_offset(0));
       p.changes[kStatus].record = make_record_id(3, 8);
     }},
    {"RecordWordsInARecordsData",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       PlanChange& c = p.changes[kStatus];
       c.offset = f.record_offset(1) + RECORD_HEADER_SIZE + 6;
       c.old_bytes = slice(file, c.offset, 10);
       c.new_bytes = c.old_bytes;
     }},
    {"RecordWordsAndTheStatusWordOfOneRecord",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       PlanChange words = p.changes[kStatus];
       with_record_words(words, file, f.record_offset(0));
       p.changes.push_back(words);
     }},
    {"ATableWrittenWithTheBytesItHolds",
     [](WritePlan& p, auto&, auto&) { p.changes[kTableChange].new_bytes = p.changes[kTableChange].old_bytes; }},
    {"AChangeOfNoKnownStructure",
     [](WritePlan& p, const Bytes& file, const Fixture& f) {
       const std::uint32_t at = f.record_offset(1) + 8;  // the next link
       p.changes.push_back({at, slice(file, at, 4), {0, 0, 0, 0}, Operation::Delete, "", make_record_id(kTable, kSlot)});
     }},
};

class PlanRefused : public ::testing::TestWithParam<BadPlan> {};

TEST_P(PlanRefused, BeforeAnyWrite) {
  test::TempDir dir;
  const Fixture f = three_records();
  const Bytes original = f.build();
  const std::string path = dir.write("dorvel.cfg", original);
  WritePlan plan = deletion_plan(f, original);
  GetParam().spoil(plan, original, f);
  const Applying r = apply_to(path, plan);
  EXPECT_EQ(r.applied, Applied::Refused);
  EXPECT_FALSE(r.wrote);
  EXPECT_FALSE(r.journal);
  EXPECT_EQ(r.file, original);
}

INSTANTIATE_TEST_SUITE_P(Store, PlanRefused, ::testing::ValuesIn(kBadPlans),
                         [](const ::testing::TestParamInfo<BadPlan>& i) { return std::string(i.param.name); });

// Plans that would harm what a damaged example proves, each refused with the
// rule's words; a journal of the same plan is judged by the rules it was
// written under (`journal_keeps`): one that kept them is rolled back. `damage` spoils the example; `plan` builds
// the plan on the file so damaged.
struct HarmfulPlan {
  const char* name;
  std::function<void(Bytes&)> damage;
  std::function<WritePlan(const Bytes& file, Store& store, File* handle)> plan;
  const char* why;
  bool journal_keeps = true;
};

Bytes example() { return test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"); }

// The header with group-index entry `table` naming `at`, its CRC right.
void index_entry(Bytes& file, int table, std::uint32_t at) {
  FileHeader h = header_of(file);
  h.group_index[table] = at;
  h.crc = h.compute_crc();
  const auto b = h.encode();
  std::copy(b.begin(), b.end(), file.begin());
}

// The table at `at` written with every slot cleared, its CRC right, as a
// repair that trusted the header's entry would write it.
WritePlan table_cleared(const Bytes& file, std::uint32_t at) {
  GroupTable empty;
  empty.crc = empty.compute_crc();
  WritePlan plan;
  plan.size_before = plan.size_after = file.size();
  plan.changes = {{at, slice(file, at, GROUP_TABLE_SIZE), vec(empty.encode()), Operation::Repair, "", {}}};
  return plan;
}

constexpr std::uint32_t kAddressBookAt = 1668, kSpellCheckAt = 13274, kIntoFontsData = 14689;

const HarmfulPlan kHarmfulPlans[] = {
    // Entries 2 and 14 name one block: the deletion of an Address Book
    // record rewrites table 14's bytes too.
    {"TwoEntriesNameOneTable", [](Bytes& f) { index_entry(f, 14, kAddressBookAt); },
     [](const Bytes&, Store& store, File* handle) {
       const Deletion d = plan_deletion(store, handle, make_record_id(2, 0));
       EXPECT_TRUE(d.plan);
       return d.plan.value_or(WritePlan{});
     },
     "table 2 (Address Book) overlaps table 14 (Rule Notify)"},
    // Entry 13 names a record's offset: the table's "slots" are records.
    {"ATableOverRecords", [](Bytes& f) { index_entry(f, 13, 15808); },
     [](const Bytes& file, Store&, File*) { return table_cleared(file, 15808); },
     "table 13 (Subject Dialog) overlaps the record at offset 15808"},
    // Spell Check's next link into Font's data, where 20 bytes read as a
    // record header: its prev link written there, and the header's last
    // record set to it.
    {"ALinkIntoARecordsData", test::put_u32_at(kSpellCheckAt + 8, kIntoFontsData),
     [](const Bytes& file, Store&, File*) {
       WritePlan plan;
       plan.size_before = plan.size_after = file.size();
       const std::uint32_t words = kIntoFontsData + RECORD_WORDS_AT;
       Bytes linked = slice(file, words, RECORD_WORDS_SIZE);
       put_u32(linked.data() + (RECORD_PREV_AT - RECORD_WORDS_AT), kSpellCheckAt);
       plan.changes.push_back({words, slice(file, words, RECORD_WORDS_SIZE), linked, Operation::Repair, "",
                               get_u32(file.data() + kIntoFontsData)});
       FileHeader h = header_of(file);
       h.last_record = kIntoFontsData;
       h.crc = h.compute_crc();
       plan.changes.push_back({0, slice(file, 0, FILE_HEADER_SIZE), vec(h.encode()), Operation::Repair, "", {}});
       return plan;
     },
     "the change at offset 14695 writes over the record at offset 14647"},
    // Entry 14 inside the file header: no rule ever let a table be written
    // there.
    {"ATableAcrossTheHeader", [](Bytes& f) { index_entry(f, 14, 100); },
     [](const Bytes& file, Store&, File*) { return table_cleared(file, 100); },
     "table 14 (Rule Notify) overlaps the file header", false},
    // Entry 14 across tables 2 and 3: both tables rewritten, over each other.
    {"TwoTablesOverEachOther", [](Bytes& f) { index_entry(f, 14, 2056); },
     [](const Bytes& file, Store&, File*) {
       WritePlan plan = table_cleared(file, kAddressBookAt);
       plan.changes.push_back(table_cleared(file, 2056).changes.front());
       return plan;
     },
     "the changes at offsets 1668 and 2056 overlap", false},
};

class PlanHarms : public ::testing::TestWithParam<HarmfulPlan> {};

TEST_P(PlanHarms, IsRefusedWithTheRulesWordsAndItsJournalStillRollsBack) {
  const HarmfulPlan& c = GetParam();
  test::TempDir dir;
  Bytes damaged = example();
  c.damage(damaged);
  const std::string path = dir.write("dorvel.cfg", damaged);
  WritePlan plan;
  {
    test::FaultyFileSystem fs;
    Store store(fs, path);
    const std::unique_ptr<File> handle = store.store_open(OpenMode::ReadOnly);
    ASSERT_TRUE(handle);
    plan = c.plan(damaged, store, handle.get());
    handle->close();
  }
  ASSERT_FALSE(plan.changes.empty());
  const Applying r = apply_to(path, plan);
  EXPECT_EQ(r.applied, Applied::Refused);
  EXPECT_EQ(r.not_updated, c.why);
  EXPECT_FALSE(r.wrote);
  EXPECT_EQ(r.file, damaged);
  // The same changes, as a journal an earlier version wrote: judged by the
  // rules it was written under, so that it can still be rolled back.
  Journal journal;
  journal.operation = operation_name(plan.changes.front().operation);
  journal.size_before = plan.size_before;
  journal.size_after = plan.size_after;
  for (const PlanChange& ch : plan.changes) journal.regions.push_back({ch.offset, ch.old_bytes, ch.new_bytes});
  test::FaultyFileSystem fs;
  const std::unique_ptr<File> file = fs.open(path, OpenMode::ReadOnly);
  ASSERT_TRUE(file);
  EXPECT_EQ(journal_keeps_rules(journal, *file), c.journal_keeps);
  file->close();
}

INSTANTIATE_TEST_SUITE_P(Store, PlanHarms, ::testing::ValuesIn(kHarmfulPlans),
                         [](const ::testing::TestParamInfo<HarmfulPlan>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kalvero
