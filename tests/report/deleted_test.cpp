#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/format.h"
#include "support/huge_fs.h"
#include "support/report_text.h"

namespace kalvero::test {
namespace {

const std::string kDeletedHead =
    "Deleted Records:\n\n"
    "  Position  Record ID          Status  Next     Prevous  Length \n"
    "  --------  -----------------  ------  -------  -------  -------\n";

// Deleted records lie on the chain but in no slot; live records hold Options
// slots whose records print no data lines (Phone Prefix, Forms Path, and a
// Post Office Name at an offset that cannot be read).
FixtureRecord deleted(std::uint32_t at, std::uint32_t id, std::uint16_t status = 0xFFFF) {
  return {.table = 0, .slot = 1, .data = {}, .at = at, .status = status, .record_id = id, .in_slot = false};
}
FixtureRecord live(std::uint32_t at, int slot = 31) { return {.table = 0, .slot = slot, .data = {}, .at = at}; }

// A full dump whose deleted records each take their block length by another
// rule: up to their next link (5500), up to the next live record (5600 with
// next 0; 6000 with a next beyond that record), up to the end of the file
// past the last live record (8000, whatever its next says, 70000 bytes). The
// live record at 2^31 compares as negative and ends no block.
TEST(Deleted, FullDumpWithEachBlockLengthRule) {
  Fixture f;
  f.table(0, 116);
  FixtureRecord d1 = deleted(5500, 0x1008);
  d1.next = 5620;
  FixtureRecord d2 = deleted(5600, 0x2005, 1);
  d2.next = 0;
  FixtureRecord d3 = deleted(6000, 0x12345678u);
  d3.next = 7050;
  FixtureRecord d5 = deleted(8000, 0xF07F, 0x8000);
  d5.next = 5620;
  f.record(d1).record(d2).record(live(5900, 31)).record(d3).record(live(7000, 36)).record(d5);
  f.edit_table(0, [](GroupTable& t) { t.slots[30] = {0x80000000u, 0}; });
  f.damage(put_byte(77999, 0));  // the file is 78000 bytes long
  const std::vector<std::uint8_t> bytes = f.build();
  FixtureFile file(bytes);
  const RunResult r = file.run({"/s"});

  const std::string header =
      "Header Record\n"
      "  Header Record Length: 116\n"
      "    Pos     Len   Item               Value\n"
      "    ______  ____  _________________  _____\n"
      "    0       2     Signature          FC\n"
      "    2       2     Version            2002\n"
      "    4       4     Number of Recs     6\n"
      "    8       4     Size of Deleted    80\n"
      "    12      4     Offset to first    5500\n"
      "    16      4     Offset to last     8000\n"
      "    20      4     Offset to Deleted  5500\n"
      "\n"
      "    Group Index Table\n"
      "    Pos     Len   Group              Value\n"
      "    ______  ____  _________________  _____\n"
      "    24      4     Options            116      Length=-116\n"
      "    28      4     Mailbox            0        Length=0\n"
      "    32      4     Address Book       0        Length=0\n"
      "    36      4     Address Dialog     0        Length=0\n"
      "    40      4     Search             0        Length=0\n"
      "    44      4     Rules              0        Length=0\n"
      "    48      4     Message            0        Length=0\n"
      "    52      4     Store              0        Length=0\n"
      "    56      4     Private Dir        0        Length=0\n"
      "    60      4     Rule Editor        0        Length=0\n"
      "    64      4     Rule Find Msg      0        Length=0\n"
      "    68      4     Rule Conditions    0        Length=0\n"
      "    72      4     Rule Actions       0        Length=0\n"
      "    76      4     Subject Dialog     0        Length=0\n"
      "    80      4     Rule Notify        0        Length=0\n"
      "    84      4     List               0        Length=5500\n"
      "\n"
      "    88      4     Next Table Offset  0\n"
      "    92      20    Unused\n"
      "    112     4     CRC Value          " +
      std::to_string(get_u32(bytes.data() + 112)) +
      "\n"
      "    ___\n"
      "    116\n\f";
  const std::string tables =
      "Options Record Information\n"
      "  Options Record Length: -116\n" +
      kSlotHeading + slot_lines(116, 128, options_slot_name, {{30, 0x80000000u, 0}, {31, 5900, 0}, {36, 7000, 0}}) +
      reserved_line(884, 0) + crc_line(888, get_u32(bytes.data() + 116 + 772)) + kTableEnd +
      "Mailbox Record / Mobile Directory Dialog Record\n"
      "  Mailbox Record Length: 0\n\f"
      "Address Book Record / Mobile Address Book Record\n"
      "  Address Book Record Length: 0\n\f"
      "Address Dialog Record / Mobile Mailbox Record\n"
      "  Address Dialog Record Length: 0\n\f"
      "Search Record / Mobile Address Dialog Record\n"
      "  Search Record Length: 0\n\f"
      "Rules Record / Mobile Search Record\n"
      "  Rules Record Length: 0\n\f"
      "Message Record / Mobile Store Record\n"
      "  Message Record Length: 0\n\f"
      "Store Record Information\n"
      "  Store Record Length: 0\n\f"
      "Private Dir Record Information\n"
      "  Private Dir Record Length: 0\n\f"
      "Rule Editor Record Information\n"
      "  Rule Editor Record Length: 0\n\f"
      "Rule Find Msg Record Information\n"
      "  Rule Find Msg Record Length: 0\n\f"
      "Rule Conditions Record Information\n"
      "  Rule Conditions Record Length: 0\n\f"
      "Rule Actions Record Information\n"
      "  Rule Actions Record Length: 0\n\f"
      "Subject Dialog Record Information\n"
      "  Subject Dialog Record Length: 0\n\f"
      "Rule Notify Record Information\n"
      "  Rule Notify Record Length: 0\n\f"
      "List Record Information\n"
      "  List Record Length: 5500\n\f";
  const std::string listing = listing_text(
      "Options                  Post Office Name                  2147483648  0   +20" + kRunsPastEnd + "\n"
      "Options                  Phone Prefix                      5900    0   +20\n"
      "Options                  Forms Path                        7000    0   +20\n");
  const std::string records =
      record_past_end_text("Options (Post Office Name)", 0x80000000u, 78000) +
      record_text({.title = "Options (Phone Prefix)", .at = 5900, .id = 31, .next = 6000, .prev = 5600}) +
      record_text({.title = "Options (Forms Path)", .at = 7000, .id = 36, .next = 8000, .prev = 6000});
  const std::string deleted_report =
      kDeletedHead +
      "  8000      61567    (0xf07f)  0x8000  5620     7000     70000\n"
      "  6000      305419896  (0x12345678)  0xffff  7050     5900     1000\n"
      "  5600      8197     (0x2005)  0x0001  0        5500     300\n"
      "  5500      4104     (0x1008)  0xffff  5620     0        120\n"
      "\f";

  EXPECT_EQ(r.out, file.lead() + header + tables + listing + records + deleted_report);
  EXPECT_EQ(r.status, 0);
}

// The walk of the chain, case by case: what follows the last record dump.
struct WalkCase {
  const char* name;
  std::function<void(Fixture&)> build;
  std::string report;
};

class DeletedWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DeletedWalk, ListsWhatTheBackwardWalkMeets) {
  const WalkCase& c = GetParam();
  Fixture f;
  f.table(0, 116);
  c.build(f);
  FixtureFile file(f.build());
  const RunResult r = file.run({"/s"});
  ASSERT_GT(r.out.size(), c.report.size());
  // The report ends the output and follows the last trailer's form feed.
  EXPECT_EQ(r.out.substr(r.out.size() - c.report.size()), c.report);
  EXPECT_EQ(r.out[r.out.size() - c.report.size() - 1], '\f');
  EXPECT_EQ(r.status, 0);
}

const WalkCase kWalkCases[] = {
    {"NoDeletedMarkHidesDeletedStatus",
     [](Fixture& f) {
       f.record(live(1000)).record(deleted(1100, 0x1008, 1));
       f.edit_header([](FileHeader& h) { h.first_deleted = 0; });
     },
     "No Deleted Records.\n\n\f"},
    {"NoRecordsToCount",
     [](Fixture& f) {
       f.record(deleted(1000, 0x1008)).record(live(1100));
       f.edit_header([](FileHeader& h) { h.record_count = 0; });
     },
     kDeletedHead + "\f"},
    {"ChainAllInUse",
     [](Fixture& f) {
       f.record(live(1000)).record(live(1100, 36));
       f.edit_header([](FileHeader& h) { h.first_deleted = 1000; });
     },
     kDeletedHead + "\f"},
    // C (live) -> B -> A -> C: each record listed once, however large the
    // count.
    {"LoopBackToTheLastRecord",
     [](Fixture& f) {
       FixtureRecord a = deleted(1000, 0x1008);
       a.prev = 1400;
       f.record(a).record(deleted(1200, 0x2005)).record(live(1400));
       f.edit_header([](FileHeader& h) { h.record_count = 50; });
     },
     kDeletedHead +
         "  1200      8197     (0x2005)  0xffff  1400     1000     200\n"
         "  1000      4104     (0x1008)  0xffff  1200     1400     200\n"
         "\f"},
    // C -> B -> A -> B.
    {"LoopBackIntoTheChain",
     [](Fixture& f) {
       FixtureRecord a = deleted(1000, 0x1008);
       a.prev = 1200;
       f.record(a).record(deleted(1200, 0x2005)).record(live(1400));
       f.edit_header([](FileHeader& h) { h.record_count = 1000; });
     },
     kDeletedHead +
         "  1200      8197     (0x2005)  0xffff  1400     1000     200\n"
         "  1000      4104     (0x1008)  0xffff  1200     1200     200\n"
         "\f"},
    // A deleted record after the last live one, linked to itself: its block
    // runs to the end of the file.
    {"RecordLinkedToItself",
     [](Fixture& f) {
       FixtureRecord c = deleted(1400, 0x1008);
       c.prev = 1400;
       f.record(live(1000)).record(c);
       f.edit_header([](FileHeader& h) { h.record_count = 9; });
     },
     kDeletedHead + "  1400      4104     (0x1008)  0xffff  0        1400     20\n\f"},
    // Only record_count links are visited: the first of three is not. With
    // no live record after them, both blocks run to the end of the file.
    {"CountBoundsTheWalk",
     [](Fixture& f) {
       f.record(deleted(1000, 0x100)).record(deleted(1100, 0x200)).record(deleted(1200, 0x300));
       f.edit_header([](FileHeader& h) { h.record_count = 2; });
     },
     kDeletedHead +
         "  1200      768      (0x0300)  0xffff  0        1100     20\n"
         "  1100      512      (0x0200)  0xffff  1200     1000     120\n"
         "\f"},
    // A next link before the record's own position ends its block there:
    // the difference is taken in 32 bits and shown unsigned.
    {"NextBeforeItsOwnPosition",
     [](Fixture& f) {
       FixtureRecord d = deleted(1200, 0x1008);
       d.next = 1000;
       f.record(d).record(live(1400));
     },
     kDeletedHead + "  1200      4104     (0x1008)  0xffff  1000     0        4294967096\n\f"},
    // The live record's prev names a header of which only 10 bytes are in
    // the file, with a deleted status among them: the walk ends there.
    {"HeaderCutShortEndsTheWalk",
     [](Fixture& f) {
       FixtureRecord c = live(1000);
       c.prev = 1020;
       f.record(c);
       f.damage(put_u16_at(1026, 0xFFFF));
       f.damage(put_u16_at(1028, 0));
       f.edit_header([](FileHeader& h) {
         h.first_deleted = 1020;
         h.record_count = 5;
       });
     },
     kDeletedHead + "\f"},
    {"LastRecordPastTheEnd",
     [](Fixture& f) {
       f.record(deleted(1000, 0x1008)).record(live(1100));
       f.edit_header([](FileHeader& h) { h.last_record = 99999; });
     },
     kDeletedHead + "\f"},
    {"LastRecordNegative",
     [](Fixture& f) {
       f.record(deleted(1000, 0x1008)).record(live(1100));
       f.edit_header([](FileHeader& h) { h.last_record = 0x80000000u + 1000; });
     },
     kDeletedHead + "\f"},
};

INSTANTIATE_TEST_SUITE_P(Deleted, DeletedWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a file that runs past 2^31, the walk still ends at a position of 2^31
// or more: a header there is never read.
TEST(Deleted, WalkEndsAtANegativePosition) {
  Fixture f;
  f.table(0, 116);
  FixtureRecord c = live(1000);
  c.prev = 0x80000000u;
  f.record(c);
  f.edit_header([](FileHeader& h) {
    h.first_deleted = 0x80000000u;
    h.record_count = 3;
  });
  FixtureFile file(f.build());
  HugeFileSystem huge;
  const RunResult r = file.run({"/s"}, &huge);
  const std::string tail = "================================================================================\n\f" + kDeletedHead + "\f";
  ASSERT_GT(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

TEST(Deleted, FileWithoutRecordsEndsWithTheReport) {
  FixtureFile file(Fixture().build());
  const RunResult r = file.run({"/s"});
  const std::string tail = listing_text("") + "No Deleted Records.\n\n\f";
  ASSERT_GT(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.status, 0);
}

TEST(Deleted, BuiltProgramPrintsTheSameReport) {
  Fixture f;
  f.table(0, 116);
  FixtureRecord a = deleted(1000, 0x1008);
  a.prev = 1400;
  f.record(a).record(deleted(1200, 0x2005)).record(live(1400));
  f.edit_header([](FileHeader& h) { h.record_count = 50; });
  FixtureFile file(f.build());
  const RunResult in_process = file.run({"/s"});
  const RunResult built = file.run_built({"/s"});
  EXPECT_EQ(built.out, in_process.out);
  EXPECT_EQ(built.status, 0);
  EXPECT_NE(built.out.find(kDeletedHead + "  1200 "), std::string::npos);
}

}  // namespace
}  // namespace kalvero::test
