/*
 * Runs the structure report (/s) on files built in memory and compares its text with expected text
 * put together piece by piece. The report goes from the header to the sixteen tables in index
 * order, then the listing by offset, the records it lists, and the deleted records. Lengths in it
 * are differences between neighbouring offsets, not stored sizes, so they can be negative. Files
 * cut short at chosen bytes show which lines still appear and where the report says that the file
 * ends. Stored CRC values are read back from the built bytes, and helpers lay out the long slot
 * tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/format.h"
#include "support/report_text.h"

namespace kalvero::test {
namespace {

// A table is 128 slots of 6 bytes (768), a reserved word at 768 and its CRC at 772, 776 bytes in
// all. The read goes through a bare pointer, so bytes must hold the table up to its end.
std::uint32_t table_crc(const std::vector<std::uint8_t>& bytes, std::uint32_t at) {
  return get_u32(bytes.data() + at + 772);
}
// The CRC is the last word of the 116-byte header, so bytes must hold the whole header.
std::uint32_t header_crc(const std::vector<std::uint8_t>& bytes) { return get_u32(bytes.data() + 112); }

// A file over 32 KB with a present Options table, tables the header does
// not name (offset 0, or negative), a table far out at 40000 and a last
// table cut short by the end of the file.
constexpr std::uint32_t kStoreTable = 40000;
// Lies behind the last record, which ends at 41000 + 20 + 2 = 41022, so cutting this table leaves
// every record whole.
constexpr std::uint32_t kListTable = 41100;
// Records are chained in the order they are filed here, 900, 41000, 33000, 34000, while the report
// lists them by offset. The two orders differ on purpose, so that next and prev cannot be confused
// with the neighbours in the listing.
Fixture structure_fixture() {
  Fixture f;
  f.table(0, 116).table(7, kStoreTable).table(15, kListTable);
  f.record({.table = 0, .slot = 31, .data = {'a', 'b', 'c'}, .at = 900});  // Phone Prefix: no data lines
  f.record({.table = 7, .slot = 7, .data = {0, 0}, .at = 41000});           // view kind 7: no data lines
  f.record({.table = 15, .slot = 2, .data = {}, .at = 33000});              // Generic Column Info, no data
  f.record({.table = 15, .slot = 20, .data = {}, .at = 34000});             // its slot lies past the cut
  f.edit_header([](FileHeader& h) {
    // The value also changes the lengths around it: Mailbox becomes -256 - 0 = -256 and Address
    // Book 0 - (-256) = 256.
    h.group_index[2] = 0xFFFFFF00u;  // -256
    // Where table 15 would end if it were whole: 41100 + 776.
    h.next_table_offset = 41876;
  });
  f.edit_table(0, [](GroupTable& t) {
    // A slot's length is 16 bits wide and shown signed: 40000 - 65536 = -25536.
    t.slots[40] = {0, 40000};  // empty: not listed, its length shown as stored
    t.reserved = 0xFFFFFFFEu;  // shown signed
  });
  // Table 15 keeps 100 bytes: 16 slots in full and 4 bytes of slot 16.
  f.damage(truncate_to(kListTable + 100));
  return f;
}

TEST(Structure, FullDumpOfPresentAbsentAndShortTables) {
  // These bytes already end at 41200. The CRC words of tables 0 and 7 are inside them, but that of
  // table 15 would be at 41872, so table_crc must not be called for it.
  const std::vector<std::uint8_t> bytes = structure_fixture().build();
  FixtureFile file(bytes);
  const RunResult r = file.run({"/s"});

  // Each Length is the next row's offset minus this row's, absent tables counting as 0: Message
  // gives 40000 - 0 and Store 0 - 40000. The last row has no next table and takes the first
  // record's offset instead, 900 - 41100 = -40200.
  const std::string header =
      "Header Record\n"
      "  Header Record Length: 116\n"
      "    Pos     Len   Item               Value\n"
      "    ______  ____  _________________  _____\n"
      "    0       2     Signature          FC\n"
      "    2       2     Version            2002\n"
      "    4       4     Number of Recs     4\n"
      "    8       4     Size of Deleted    0\n"
      "    12      4     Offset to first    900\n"
      "    16      4     Offset to last     34000\n"
      "    20      4     Offset to Deleted  0\n"
      "\n"
      "    Group Index Table\n"
      "    Pos     Len   Group              Value\n"
      "    ______  ____  _________________  _____\n"
      "    24      4     Options            116      Length=-116\n"
      "    28      4     Mailbox            0        Length=-256\n"
      "    32      4     Address Book       -256     Length=256\n"
      "    36      4     Address Dialog     0        Length=0\n"
      "    40      4     Search             0        Length=0\n"
      "    44      4     Rules              0        Length=0\n"
      "    48      4     Message            0        Length=40000\n"
      "    52      4     Store              40000    Length=-40000\n"
      "    56      4     Private Dir        0        Length=0\n"
      "    60      4     Rule Editor        0        Length=0\n"
      "    64      4     Rule Find Msg      0        Length=0\n"
      "    68      4     Rule Conditions    0        Length=0\n"
      "    72      4     Rule Actions       0        Length=0\n"
      "    76      4     Subject Dialog     0        Length=0\n"
      "    80      4     Rule Notify        0        Length=41100\n"
      "    84      4     List               41100    Length=-40200\n"
      "\n"
      "    88      4     Next Table Offset  41876\n"
      "    92      20    Unused\n"
      "    112     4     CRC Value          " +
      std::to_string(header_crc(bytes)) +
      "\n"
      "    ___\n"
      "    116\n\f";

  // Each entry in braces is a slot number with the offset and length to show; the slots not named
  // show 0 for both. Slot 40 has to be given although it is empty, because its stored length is
  // still printed.
  const std::string options_table =
      "Options Record Information\n"
      "  Options Record Length: -116\n" +
      kSlotHeading + slot_lines(116, 128, options_slot_name, {{31, 900, 3}, {40, 0, -25536}}) +
      reserved_line(884, -2) + crc_line(888, table_crc(bytes, 116)) + kTableEnd;
  // A table whose offset is 0 or negative gets only its title and length, then a form feed. The
  // titles of tables 1 to 6 carry a second, mobile group name; the other tables have the plain
  // "Record Information" title.
  const std::string absent_tables =
      "Mailbox Record / Mobile Directory Dialog Record\n"
      "  Mailbox Record Length: -256\n\f"
      "Address Book Record / Mobile Address Book Record\n"
      "  Address Book Record Length: 256\n\f"
      "Address Dialog Record / Mobile Mailbox Record\n"
      "  Address Dialog Record Length: 0\n\f"
      "Search Record / Mobile Address Dialog Record\n"
      "  Search Record Length: 0\n\f"
      "Rules Record / Mobile Search Record\n"
      "  Rules Record Length: 0\n\f"
      "Message Record / Mobile Store Record\n"
      "  Message Record Length: 40000\n\f";
  // An offset above 32767 must not be taken for a negative one: 40000 counts as a present table,
  // and its reserved word follows at 40000 + 768.
  const std::string store_table =
      "Store Record Information\n"
      "  Store Record Length: -40000\n" +
      kSlotHeading + slot_lines(kStoreTable, 128, single_table_slot_name, {{7, 41000, 2}}) +
      reserved_line(40768, 0) + crc_line(40772, table_crc(bytes, kStoreTable)) + kTableEnd;
  const std::string more_absent_tables =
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
      "  Rule Notify Record Length: 41100\n\f";
  // Only the 16 slots read in full; no Reserved or CRC line, but the line
  // that says where the file ends.
  const std::string list_table =
      "List Record Information\n"
      "  List Record Length: -40200\n" +
      kSlotHeading + slot_lines(kListTable, 16, single_table_slot_name, {{2, 33000, 0}}) +
      ends_in_table(41200, 16) + kTableEnd;

  // Slot 20 of table 15 would start at 41100 + 20 * 6 = 41220, past the cut at 41200. The record
  // at 34000 therefore has no row here and no section below, though the header still counts it and
  // the record at 33000 still links to it.
  const std::string listing = listing_text(
      "Options                  Phone Prefix                      900     3   +20\n"
      "List                     Generic Column Info               33000   0   +20\n"
      "Store                    (null)                            41000   2   +20\n");

  // "abc" carries the CRC 0xCA6598D0; an empty or all-zero data block 0.
  const std::string records =
      record_text({.title = "Options (Phone Prefix)", .at = 900, .id = 31, .next = 41000, .crc = 0xCA6598D0u}) +
      record_text({.title = "List (Generic Column Info)", .at = 33000, .id = 15 * 4096 + 2, .next = 34000,
                   .prev = 41000}) +
      record_text({.title = "Store ((null))", .at = 41000, .id = 7 * 4096 + 7, .next = 33000, .prev = 900});

  // One comparison of the whole output also fixes the order of the parts and leaves no room for
  // extra lines.
  EXPECT_EQ(r.out, file.lead() + header + options_table + absent_tables + store_table + more_absent_tables +
                       list_table + listing + records + "No Deleted Records.\n\n\f");
  EXPECT_EQ(r.status, 0);

  // The name and position rules, held against lines written out in full.
  for (const char* line : {
           "    302     4+2   Phone Prefix                          900     3\n",
           "    332     4+2   Forms Path                            0       0\n",
           "    338     4+2   (null)                                0       0\n",
           "    356     4+2   (null)                                0       -25536\n",
           "    40042   4+2   (null)                                41000   2\n",
           "    40054   4+2   (null)                                0       0\n",
           "    40096   4+2   Container Pane Info                   0       0\n",
           "    40516   4+2   Fake Search Collapsed Row             0       0\n",
           "    40768   4     Reserved                              0\n",
           "    41190   4+2   (null)                                0       0\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
}

// Tables 1 to 6 name every slot with its view type, mobile slots included,
// while the listing and the title name a mobile record by its mobile group.
TEST(Structure, PairedTableNamesEverySlotWithItsViewType) {
  // Only tables 3 and 6 are present, each with one record in a mobile slot. The tables span 116 to
  // 891 and 2000 to 2775, leaving room between them for the records at 1000 and 1100.
  Fixture f;
  f.table(3, 116);
  f.table(6, 2000);
  f.record({.table = 3, .slot = 42, .data = {}, .at = 1000});
  f.record({.table = 6, .slot = 94, .data = {}, .at = 1100});
  const std::vector<std::uint8_t> bytes = f.build();
  FixtureFile file(bytes);
  const RunResult r = file.run({"/s"});

  // With no table after it, the List row again falls back on the first record: 1000 - 0 = 1000,
  // although the List table itself is absent.
  const std::string header =
      "Header Record\n"
      "  Header Record Length: 116\n"
      "    Pos     Len   Item               Value\n"
      "    ______  ____  _________________  _____\n"
      "    0       2     Signature          FC\n"
      "    2       2     Version            2002\n"
      "    4       4     Number of Recs     2\n"
      "    8       4     Size of Deleted    0\n"
      "    12      4     Offset to first    1000\n"
      "    16      4     Offset to last     1100\n"
      "    20      4     Offset to Deleted  0\n"
      "\n"
      "    Group Index Table\n"
      "    Pos     Len   Group              Value\n"
      "    ______  ____  _________________  _____\n"
      "    24      4     Options            0        Length=0\n"
      "    28      4     Mailbox            0        Length=0\n"
      "    32      4     Address Book       0        Length=116\n"
      "    36      4     Address Dialog     116      Length=-116\n"
      "    40      4     Search             0        Length=0\n"
      "    44      4     Rules              0        Length=2000\n"
      "    48      4     Message            2000     Length=-2000\n"
      "    52      4     Store              0        Length=0\n"
      "    56      4     Private Dir        0        Length=0\n"
      "    60      4     Rule Editor        0        Length=0\n"
      "    64      4     Rule Find Msg      0        Length=0\n"
      "    68      4     Rule Conditions    0        Length=0\n"
      "    72      4     Rule Actions       0        Length=0\n"
      "    76      4     Subject Dialog     0        Length=0\n"
      "    80      4     Rule Notify        0        Length=0\n"
      "    84      4     List               0        Length=1000\n"
      "\n"
      "    88      4     Next Table Offset  0\n"
      "    92      20    Unused\n"
      "    112     4     CRC Value          " +
      std::to_string(header_crc(bytes)) +
      "\n"
      "    ___\n"
      "    116\n\f";
  // An absent table can still show a length: Address Book gets 116 and Rules 2000 from the table
  // that follows each of them. What decides whether slots are printed is the table's own offset,
  // not this number.
  const std::string tables =
      "Options Record Information\n"
      "  Options Record Length: 0\n\f"
      "Mailbox Record / Mobile Directory Dialog Record\n"
      "  Mailbox Record Length: 0\n\f"
      "Address Book Record / Mobile Address Book Record\n"
      "  Address Book Record Length: 116\n\f"
      "Address Dialog Record / Mobile Mailbox Record\n"
      "  Address Dialog Record Length: -116\n" +
      kSlotHeading + slot_lines(116, 128, paired_table_slot_name, {{42, 1000, 0}}) + reserved_line(884, 0) +
      crc_line(888, table_crc(bytes, 116)) + kTableEnd +
      "Search Record / Mobile Address Dialog Record\n"
      "  Search Record Length: 0\n\f"
      "Rules Record / Mobile Search Record\n"
      "  Rules Record Length: 2000\n\f"
      "Message Record / Mobile Store Record\n"
      "  Message Record Length: -2000\n" +
      kSlotHeading + slot_lines(2000, 128, paired_table_slot_name, {{94, 1100, 0}}) + reserved_line(2768, 0) +
      crc_line(2772, table_crc(bytes, 2000)) + kTableEnd +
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
      "  List Record Length: 1000\n\f";
  // The type names here are the plain ones. The same slot 42 reads "Content Mobile Column Info" in
  // the dump of table 3, and slot 94 "Fake Mobile Srch Coll. Row" in that of table 6.
  const std::string listing =
      listing_text("Mobile Mailbox           Content Column Info               1000    0   +20\n"
                   "Mobile Store             Fake Search Collapsed Row         1100    0   +20\n");
  // A record ID is table * 4096 + slot, so slot 42 of table 3 is 12330. The links left out are 0:
  // the first record has no prev and the last no next.
  const std::string records =
      record_text({.title = "Mobile Mailbox (Content Column Info)", .at = 1000, .id = 3 * 4096 + 42, .next = 1100}) +
      record_text({.title = "Mobile Store (Fake Search Collapsed Row)", .at = 1100, .id = 6 * 4096 + 94, .prev = 1000});

  EXPECT_EQ(r.out, file.lead() + header + tables + listing + records + "No Deleted Records.\n\n\f");
  EXPECT_EQ(r.status, 0);
  // Slots 7 and 8 of table 3 (116 + 42 = 158, 116 + 48 = 164) hold the step from a slot without a
  // name to the first mobile one; 878 is slot 127, the last.
  for (const char* line : {
           "    158     4+2   (null)                                0       0\n",
           "    164     4+2   Generic Mobile Pane Info              0       0\n",
           "    368     4+2   Content Mobile Column Info            1000    0\n",
           "    878     4+2   (null)                                0       0\n",
           "    2048    4+2   Generic Mobile Pane Info              0       0\n",
           "    2090    4+2   (null)                                0       0\n",
           "    2564    4+2   Fake Mobile Srch Coll. Row            1100    0\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
}

// Sixteen tables back to back after the header, the first record right
// after them: every table is 776 bytes long by both reckonings.
TEST(Structure, TablesBackToBackAre776Long) {
  Fixture f;
  for (int t = 0; t < TABLE_COUNT; ++t) f.table(t);
  f.record({.table = 4, .slot = 7, .data = {}});
  const std::vector<std::uint8_t> bytes = f.build();
  // The last table's length depends on this: its end is reckoned from the first record, 12532 -
  // 11756 = 776. A gap before the record would make the List row differ from the others.
  ASSERT_EQ(f.record_offset(0), 116u + 16u * 776u);
  FixtureFile file(bytes);
  const RunResult r = file.run({"/s"});
  for (int t = 0; t < TABLE_COUNT; ++t) {
    SCOPED_TRACE(t);
    const std::uint32_t at = 116 + 776 * t;
    // Index rows start at 24 and are 4 bytes apart, so the last one is at 84 and two columns are
    // enough; the largest table offset, 11756, fills the five.
    const std::string index_line = "    " + pad(24 + 4 * t, 2) + "      4     " + pad(group_names[t], 17) + "  " +
                                   pad(at, 5) + "    Length=776\n";
    EXPECT_NE(r.out.find(index_line), std::string::npos) << index_line;
    // The slot heading is part of the searched text because only a present table has it; the
    // length line alone would also match an absent one.
    const std::string length_line = std::string("\n  ") + group_names[t] + " Record Length: 776\n" + kSlotHeading;
    EXPECT_NE(r.out.find(length_line), std::string::npos) << length_line;
    EXPECT_NE(r.out.find(reserved_line(at + 768, 0) + crc_line(at + 772, table_crc(bytes, at)) + kTableEnd),
              std::string::npos);
  }
}

// A table cut short at each boundary of its layout: the slots read in full,
// the Reserved and CRC lines only when their bytes were read, and always the
// closing total. A table that begins where the file ends says it lies past
// the end.
struct ShortTableCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Counted from the start of the table, not of the file.
  std::size_t bytes_kept;
  // Whole slots only, bytes_kept / 6 and at most 128: 5 bytes give none, 6 give one, 771 still
  // give 128.
  int slots_shown;
  // True from 772 bytes on, when all four bytes of the reserved word are there.
  bool reserved_shown;
  // True only for the full 776 bytes.
  bool crc_shown;
};

class ShortTableSection : public ::testing::TestWithParam<ShortTableCase> {};

// Slots 0 and 127 are filled, the first and the last, so the cases show both ends of the slot
// list. The table lies behind both records, so a cut inside it leaves them whole.
TEST_P(ShortTableSection, ShowsWhatWasReadInFull) {
  const ShortTableCase& c = GetParam();
  constexpr std::uint32_t at = 2000;
  Fixture f;
  f.table(12, at);
  f.record({.table = 12, .slot = 0, .data = {}, .at = 1000});
  f.record({.table = 12, .slot = 127, .data = {}, .at = 1100});
  f.edit_table(12, [](GroupTable& t) { t.reserved = 77; });
  // Taken before the cut, while the CRC word at 2772 is still in the bytes; after it the read
  // would go past their end in each case but the whole one.
  const std::uint32_t crc = table_crc(f.build(), at);
  f.damage(truncate_to(at + c.bytes_kept));
  FixtureFile file(f.build());
  const RunResult r = file.run({"/s"});

  std::vector<Filled> filled;
  if (c.slots_shown > 0) filled.push_back({0, 1000, 0});
  if (c.slots_shown > 127) filled.push_back({127, 1100, 0});
  // The length stays -2000 whatever is cut, because it comes from the header: table 13 is absent,
  // so 0 - 2000.
  std::string section = "Rule Actions Record Information\n  Rule Actions Record Length: -2000\n" + kSlotHeading +
                        slot_lines(at, c.slots_shown, single_table_slot_name, filled);
  if (c.reserved_shown) section += reserved_line(at + 768, 77);
  if (c.crc_shown) section += crc_line(at + 772, crc);
  // With nothing kept the file is exactly 2000 bytes long, and a table starting at that offset
  // already counts as past the end. From one byte on, the other message gives the end and the
  // number of whole slots.
  if (c.bytes_kept == 0) {
    section += "  *** The table at offset 2000 lies past the end of the file at 2000. ***\n";
  } else if (c.bytes_kept < 776) {
    section += ends_in_table(at + c.bytes_kept, c.slots_shown);
  }
  section += kTableEnd;
  const std::size_t start = r.out.find("Rule Actions Record Information\n");
  // Without a match, substr would be called with npos and throw, so the test has to stop here.
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(r.out.substr(start, section.size()), section);
  // The comparison above covers only as many characters as expected, so extra lines after the
  // closing total would go unnoticed; the next table's title has to follow at once. The 30
  // characters cut that title inside its last word.
  EXPECT_EQ(r.out.substr(start + section.size(), 30), "Subject Dialog Record Informat");

  // The listing holds what the index took from the slots read.
  std::string rows;
  // Both records are intact in the file, yet each has a row only if its slot was read: with 5
  // bytes kept the listing is empty, and the record at 1100 appears from 768 bytes on.
  if (c.slots_shown > 0) rows += "Rule Actions             Generic Pane Info                 1000    0   +20\n";
  if (c.slots_shown > 127) rows += "Rule Actions             (null)                            1100    0   +20\n";
  // Searching from the last table's length line onwards ties the listing to its place right after
  // the tables. The 1000 there is the first record's offset minus the absent table's 0.
  EXPECT_NE(r.out.find("List Record Length: 1000\n\f" + listing_text(rows)), std::string::npos);
}

// The cases stand in pairs around each boundary, one with part of a field and one with the field
// complete, so a reader that shows a half-read field fails in one of them.
const ShortTableCase kShortTableCases[] = {
    {"NothingRead", 0, 0, false, false},
    {"PartOfTheFirstSlot", 5, 0, false, false},
    {"FirstSlot", 6, 1, false, false},
    {"AllSlots", 768, 128, false, false},
    {"PartOfTheReservedWord", 771, 128, false, false},
    {"ReservedWord", 772, 128, true, false},
    {"PartOfTheCrc", 775, 128, true, false},
    {"Whole", 776, 128, true, true},
};

INSTANTIATE_TEST_SUITE_P(Structure, ShortTableSection, ::testing::ValuesIn(kShortTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that ends inside its header says so under the title; the fields
// past the end show 0 and the report goes on to its end.
TEST(Structure, AFileCutInsideItsHeaderSaysWhereItEnds) {
  Fixture f;
  f.table(0, 116);
  // Ten bytes hold the signature, the version and the record count, and end inside the field at 8.
  // The table index is gone too, so the Options table at 116 is no longer named.
  f.damage(truncate_to(10));
  FixtureFile file(f.build());
  const RunResult r = file.run({"/s"});
  EXPECT_NE(r.out.find(file.lead() + "Header Record\n" + ends_in_header(10) + "  Header Record Length: 116\n"),
            std::string::npos)
      << r.out;
  // The field at 12 lies wholly behind the cut, so its 0 is not a value read from the file.
  EXPECT_NE(r.out.find("    12      4     Offset to first    0\n"), std::string::npos);
  // Each part of the report closes with a form feed, so one as the last character shows that the
  // output did not stop in the middle of a part.
  EXPECT_EQ(r.out.back(), '\f');
}

}  // namespace
}  // namespace kalvero::test
