#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "report/text_printer.h"
#include "report/view.h"
#include "support/fixture.h"

namespace kalvero {
namespace {

using test::Fixture;
using test::FixtureRecord;
using test::TempDir;

// A configuration file opened the way a show or list run opens it, with its
// record index built (and sorted when asked).
class Indexed {
 public:
  Indexed(const std::vector<std::uint8_t>& bytes, bool sort)
      : path_(dir_.write("dorvel.cfg", bytes)), store_(files_, path_), out_(&sink_), printer_(out_) {
    handle_ = store_.store_open(OpenMode::ReadOnly);
    EXPECT_NE(handle_, nullptr);
    store_.load_header(handle_.get());
    view_ = std::make_unique<ViewContext>(
        ViewContext{printer_, store_, handle_.get(), static_cast<std::uint32_t>(bytes.size()), {}});
    build_record_index(*view_, false);
    if (sort) sort_record_index(view_->index);
  }
  const RecordIndex& index() const { return view_->index; }
  // A silent build prints nothing.
  std::string printed() {
    out_.flush();
    return sink_.text;
  }

 private:
  TempDir dir_;
  std::string path_;
  HostFileSystem files_;
  Store store_;
  StringSink sink_;
  Output out_;
  TextPrinter printer_;
  std::unique_ptr<File> handle_;
  std::unique_ptr<ViewContext> view_;
};

using Entry = std::tuple<std::uint32_t, std::uint16_t, std::uint16_t, std::uint16_t>;  // offset, length, table, slot
std::vector<Entry> entries(const RecordIndex& index) {
  std::vector<Entry> v;
  for (const IndexEntry& e : index) v.emplace_back(e.offset, e.length, e.table, e.slot);
  return v;
}

// The exchange sort, on entries told apart by their slot numbers.
struct SortCase {
  const char* name;
  std::vector<std::uint32_t> offsets;  // entry k carries slot k
  std::vector<std::uint16_t> slots_after;
};

class ExchangeSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(ExchangeSort, LeavesEntriesInTheOrderOfItsExchanges) {
  const SortCase& c = GetParam();
  RecordIndex index;
  for (std::size_t k = 0; k < c.offsets.size(); ++k) {
    index.push_back({c.offsets[k], static_cast<std::uint16_t>(10 + k), 3, static_cast<std::uint16_t>(k)});
  }
  sort_record_index(index);
  std::vector<std::uint16_t> slots;
  for (const IndexEntry& e : index) {
    slots.push_back(e.slot);
    // Whole entries move: the length still belongs to its slot.
    EXPECT_EQ(e.length, 10 + e.slot);
    EXPECT_EQ(e.offset, c.offsets[e.slot]);
  }
  EXPECT_EQ(slots, c.slots_after);
}

const SortCase kSortCases[] = {
    // A, B, C at 5, 5, 3: C is exchanged with A, and B never with A.
    {"EqualOffsetsFiveFiveThree", {5, 5, 3}, {2, 1, 0}},
    // 2, 1, 2, 1: a stable sort would give 1, 3, 0, 2.
    {"EqualPairsNotStable", {2, 1, 2, 1}, {1, 3, 2, 0}},
    {"AlreadyInOrder", {100, 200, 300}, {0, 1, 2}},
    // Offsets of 2^31 or more compare as negative and come first.
    {"HighOffsetsCompareAsNegative", {900, 0x80000000u, 0xFFFFFFF0u, 116}, {1, 2, 3, 0}},
    {"SingleEntry", {42}, {0}},
};

INSTANTIATE_TEST_SUITE_P(Index, ExchangeSort, ::testing::ValuesIn(kSortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Index, EmptyIndexStaysEmpty) {
  RecordIndex index;
  sort_record_index(index);
  EXPECT_TRUE(index.empty());

  Indexed file(Fixture().table(0).table(7).build(), true);
  EXPECT_TRUE(file.index().empty());
}

TEST(Index, BuildsInTableOrderAndSortsIntoFileOrder) {
  Fixture f;
  f.record({.table = 9, .slot = 3, .data = {1, 2}, .at = 13000})
      .record({.table = 0, .slot = 20, .data = {}, .at = 14000})
      .record({.table = 2, .slot = 42, .data = {7}, .at = 12000})
      .record({.table = 0, .slot = 5, .data = {1, 2, 3}, .at = 15000})
      .record({.table = 15, .slot = 127, .data = {}, .at = 11500});
  const auto bytes = f.build();

  Indexed built(bytes, false);
  EXPECT_EQ(entries(built.index()), (std::vector<Entry>{
                                        {15000, 3, 0, 5},
                                        {14000, 0, 0, 20},
                                        {12000, 1, 2, 42},
                                        {13000, 2, 9, 3},
                                        {11500, 0, 15, 127},
                                    }));
  EXPECT_EQ(built.printed(), "");

  Indexed sorted(bytes, true);
  EXPECT_EQ(entries(sorted.index()), (std::vector<Entry>{
                                         {11500, 0, 15, 127},
                                         {12000, 1, 2, 42},
                                         {13000, 2, 9, 3},
                                         {14000, 0, 0, 20},
                                         {15000, 3, 0, 5},
                                     }));
}

TEST(Index, EntersASlotByItsOffsetWhateverItsLength) {
  Fixture f;
  f.record({.table = 1, .slot = 2, .data = {}, .at = 2000});  // offset set, length 0: entered
  f.edit_table(1, [](GroupTable& t) {
    t.slots[3] = {0, 7};       // offset 0, length 7: empty
    t.slots[4] = {2500, 0};    // entered with length 0
    t.slots[5] = {0, 65535};
  });
  Indexed file(f.build(), true);
  EXPECT_EQ(entries(file.index()), (std::vector<Entry>{{2000, 0, 1, 2}, {2500, 0, 1, 4}}));
}

TEST(Index, TablesTheHeaderDoesNotNameAddNothing) {
  Fixture f;
  f.record({.table = 3, .slot = 1, .data = {}, .at = 3000});
  f.record({.table = 4, .slot = 1, .data = {}, .at = 3100});
  f.record({.table = 5, .slot = 1, .data = {}, .at = 3200});
  // Table 4's offset made 0 and table 5's negative (its bytes are still in
  // the file where it was): neither table is read.
  f.edit_header([](FileHeader& h) {
    h.group_index[4] = 0;
    h.group_index[5] = 0x80000000u + h.group_index[5];
  });
  Indexed file(f.build(), true);
  EXPECT_EQ(entries(file.index()), (std::vector<Entry>{{3000, 0, 3, 1}}));
}

TEST(Index, EveryOneOfTheSixteenTimes128SlotsOccupied) {
  Fixture f;
  // Tables in table order, then records placed from the end backwards, so
  // that the file order is the reverse of the table order.
  for (int t = 0; t < TABLE_COUNT; ++t) f.table(t);
  const std::uint32_t first = static_cast<std::uint32_t>(FILE_HEADER_SIZE + TABLE_COUNT * GROUP_TABLE_SIZE);
  for (int t = 0; t < TABLE_COUNT; ++t) {
    for (int s = 0; s < SLOT_COUNT; ++s) {
      const std::uint32_t k = static_cast<std::uint32_t>((TABLE_COUNT * SLOT_COUNT - 1) - (t * SLOT_COUNT + s));
      f.record({.table = t, .slot = s, .data = {}, .at = first + 20 * k});
    }
  }
  Indexed file(f.build(), true);
  const RecordIndex& index = file.index();
  ASSERT_EQ(index.size(), 2048u);
  std::set<std::pair<int, int>> seen;
  for (std::size_t k = 0; k < index.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(index[k].offset, first + 20 * k);
    // The last record in the file is table 0, slot 0.
    EXPECT_EQ(index[k].table * SLOT_COUNT + index[k].slot, 2047 - static_cast<int>(k));
    seen.insert({index[k].table, index[k].slot});
  }
  EXPECT_EQ(seen.size(), 2048u);
}

// A table at the end of the file whose read delivers fewer than 776 bytes:
// only the slots read in full are entered, and nothing left from the table
// read before it is taken for its slots.
struct ShortTableCase {
  const char* name;
  std::size_t bytes_of_table;  // how much of table 1 the file still holds
  int slots_entered;
};

class ShortTableRead : public ::testing::TestWithParam<ShortTableCase> {};

TEST_P(ShortTableRead, EntersOnlySlotsReadInFull) {
  const ShortTableCase& c = GetParam();
  Fixture f;
  // Table 0 before it, full in every slot.
  f.table(0, 116);
  for (int s = 0; s < SLOT_COUNT; ++s) {
    f.record({.table = 0, .slot = s, .data = {}, .at = static_cast<std::uint32_t>(1000 + 20 * s)});
  }
  // Table 1 last in the file, also full in every slot.
  const std::uint32_t table1 = 10000;
  f.table(1, table1);
  for (int s = 0; s < SLOT_COUNT; ++s) {
    f.record({.table = 1, .slot = s, .data = {}, .at = static_cast<std::uint32_t>(5000 + 20 * s)});
  }
  f.damage(test::truncate_to(table1 + c.bytes_of_table));
  Indexed file(f.build(), false);

  int from_table0 = 0;
  std::vector<int> table1_slots;
  for (const IndexEntry& e : file.index()) {
    if (e.table == 0) {
      ++from_table0;
    } else {
      ASSERT_EQ(e.table, 1);
      EXPECT_EQ(e.offset, 5000u + 20u * e.slot);
      table1_slots.push_back(e.slot);
    }
  }
  EXPECT_EQ(from_table0, 128);
  std::vector<int> expected;
  for (int s = 0; s < c.slots_entered; ++s) expected.push_back(s);
  EXPECT_EQ(table1_slots, expected);
}

const ShortTableCase kShortTableCases[] = {
    {"NothingRead", 0, 0},
    {"HalfASlot", 3, 0},
    {"OneSlot", 6, 1},
    {"ThreeSlotsAndTwoBytes", 20, 3},
    {"AllSlotsButNoReservedWord", 768, 128},
    {"AllButTheLastCrcByte", 775, 128},
};

INSTANTIATE_TEST_SUITE_P(Index, ShortTableRead, ::testing::ValuesIn(kShortTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Index, TableOffsetPastTheEndOfTheFileEntersNothing) {
  Fixture f;
  f.record({.table = 0, .slot = 1, .data = {}, .at = 2000});
  f.edit_header([](FileHeader& h) { h.group_index[2] = 0x7FFFFF00u; });
  Indexed file(f.build(), true);
  EXPECT_EQ(entries(file.index()), (std::vector<Entry>{{2000, 0, 0, 1}}));
}

}  // namespace
}  // namespace kalvero
