#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/format.h"
#include "support/decode_support.h"
#include "support/huge_fs.h"
#include "support/report_text.h"

namespace kalvero::test {
namespace {

// An Options record at 500 holding an MEID of -1, shown with /s /g /t.
Fixture meid_at_500() {
  Fixture f;
  // The header takes 500 to 519, so the four data bytes begin at 520. Read as a signed 32-bit
  // number, FF FF FF FF is -1.
  f.record({.table = 0, .slot = 24, .data = {0xFF, 0xFF, 0xFF, 0xFF}, .at = 500});
  return f;
}

std::string meid_at_500_text(const std::string& path) {
  return kBanner + "Viewing: " + path + "\n"
         "\n"
         "\n"
         "================================================================================\n"
         "                           Options (Last Rule MEID)\n"
         "================================================================================\n"
         "HEADER RECORD\n"
         "  OFFSET   LENGTH   DESCRIPTION             VALUE\n"
         "  ______   ______   ___________             ____________________\n"
         "  500      4        Record ID               24  (0x0018)\n"
         "  504      2        Version                 1\n"
         "  506      2        Status                  0\n"
         "  508      4        Next Record             0\n"
         "  512      4        Prev Record             0\n"
         "  516      4        CRC                     3736805603\n"
         "================================================================================\n"
         "DATA RECORD\n"
         "  OFFSET   LENGTH   DESCRIPTION             VALUE\n"
         "  ______   ______   ___________             ____________________\n"
         "  520      4        MEID                    -1\n"
         "================================================================================\n"
         "\f";
}

TEST(Dump, SelectedRecordAt500) {
  FixtureFile file(meid_at_500().build());
  const RunResult r = file.run({"/s", "/g", "Options", "/t", "Last Rule MEID"});
  EXPECT_EQ(r.out, meid_at_500_text(file.path()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The names are given in lower case, yet the expected text is the same as above. Names therefore
// have to match without regard to case, and the title has to come from the program's own spelling,
// not from the arguments.
TEST(Dump, BuiltProgramShowsTheSameRecord) {
  FixtureFile file(meid_at_500().build());
  const RunResult r = file.run_built({"/s", "/g", "options", "/t", "last rule meid"});
  EXPECT_EQ(r.out, meid_at_500_text(file.path()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// One file holding a record of each dispatch class (off the chain, so their
// links are 0), selected one at a time; and selections the file lacks.
Fixture selection_fixture() {
  Fixture f;
  // An empty data area keeps the expected text down to the header block: the decoder gets no bytes
  // and prints no lines, and a CRC started from 0 over nothing stays 0.
  f.record({.table = 0, .slot = 0, .data = {}, .at = 10000, .on_chain = false});    // Font
  f.record({.table = 0, .slot = 6, .data = {}, .at = 10100, .on_chain = false});    // Mail Option
  f.record({.table = 1, .slot = 8, .data = {}, .at = 10200, .on_chain = false});    // mobile Pane Info
  f.record({.table = 9, .slot = 35, .data = {0x55}, .at = 10300, .on_chain = false});  // Search Column Info
  // The stored identifier 0x12345678 disagrees with the place of the record, 4 x 4096 + 65 =
  // 16449. The record must still be found by table and slot, and its header shown as stored. The
  // next link of 4000000000 does not fit a signed 32-bit number, so printing it as signed would
  // fail the case.
  f.record({.table = 4,
            .slot = 65,
            .data = {},
            .at = 10400,
            .status = 3,
            .version = 7,
            .record_id = 0x12345678u,
            .next = 4000000000u,
            .prev = 123,
            .crc = 0xDEADBEEFu,
            .on_chain = false});                                                     // Window Position
  // Slots 34 and 42 differ by 8, the mobile bit, and are the same kind of record. Having 34 in
  // table 3 and 42 in table 2 lets the cases below ask for the mobile twin that table 3 lacks.
  f.record({.table = 3, .slot = 34, .data = {}, .at = 10500, .on_chain = false});   // Column Info
  f.record({.table = 2, .slot = 42, .data = {}, .at = 10600, .on_chain = false});   // mobile Column Info
  return f;
}

// One run on the file of selection_fixture. A status of 0 goes with a record shown, 1 with a
// selection that was not found.
struct SelectionCase {
  const char* name;
  std::vector<std::string> args;
  std::string expected;  // after the "Viewing" line
  int status;
};

// Expected text for a record whose other header fields have their defaults. The default crc of 0
// suits records without data; a record with data needs its CRC passed in, as the one-byte record
// of table 9 does.
std::string shown(std::string title, std::uint32_t at, std::uint32_t id, std::uint32_t crc = 0) {
  return record_text({.title = std::move(title), .at = at, .id = id, .crc = crc});
}

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, ShowsTheRecordOrSaysItIsNotThere) {
  const SelectionCase& c = GetParam();
  FixtureFile file(selection_fixture().build());
  const RunResult r = file.run(c.args);
  // The path differs from run to run, so the opening lines come from file.lead() and the case
  // table holds just what follows them.
  EXPECT_EQ(r.out, file.lead() + c.expected);
  EXPECT_EQ(r.status, c.status);
}

// A plain group and a mobile group can share a table, told apart by the mobile bit of the slot:
// Address Dialog and Mobile Mailbox are both table 3. The "not found" texts give the identifier
// worked out from the selection, since there is no record to read it from: Mailbox with slot 34 is
// 4096 + 34 = 4130, Mobile Mailbox with slot 42 is 3 x 4096 + 42 = 12330, and Mobile Store with
// slot 94 is 6 x 4096 + 94 = 24670.
const SelectionCase kSelectionCases[] = {
    {"OptionsFont", {"/s", "/g", "Options", "/t", "Font"}, shown("Options (Font)", 10000, 0), 0},
    {"OptionsControlList", {"/s", "/g", "Options", "/t", "Mail Option"}, shown("Options (Mail Option)", 10100, 6), 0},
    {"MobilePaneInfo",
     {"/s", "/g", "Mobile Directory Dialog", "/t", "Generic Pane Info"},
     shown("Mobile Directory Dialog (Generic Pane Info)", 10200, 4096 + 8),
     0},
    // One data byte: too short for any field of a column list.
    {"TableNineSlot35",
     {"/s", "/g", "Rule Editor", "/t", "Content Search Column Info"},
     shown("Rule Editor (Content Search Column Info)", 10300, 9 * 4096 + 35, 0x1B01A57Bu),
     0},
    {"HeaderFieldsAsStored",
     {"/s", "/g", "Search", "/t", "Item Window Position"},
     record_text({.title = "Search (Item Window Position)",
                  .at = 10400,
                  .id = 0x12345678u,
                  .version = 7,
                  .status = 3,
                  .next = 4000000000u,
                  .prev = 123,
                  .crc = 0xDEADBEEFu}),
     0},
    {"PlainColumnInfo",
     {"/s", "/g", "Address Dialog", "/t", "Content Column Info"},
     shown("Address Dialog (Content Column Info)", 10500, 3 * 4096 + 34),
     0},
    {"MobileColumnInfo",
     {"/s", "/g", "Mobile Address Book", "/t", "Content Column Info"},
     shown("Mobile Address Book (Content Column Info)", 10600, 2 * 4096 + 42),
     0},
    {"AbsentViewRecord",
     {"/s", "/g", "Mailbox", "/t", "Content Column Info"},
     "Record ID 4130, group \"Mailbox\", type \"Content Column Info\" not found.\n",
     1},
    // Table 3 holds slot 34 but not the mobile slot 42.
    {"AbsentMobileRecord",
     {"/s", "/g", "Mobile Mailbox", "/t", "Content Column Info"},
     "Record ID 12330, group \"Mobile Mailbox\", type \"Content Column Info\" not found.\n",
     1},
    // Table 6 is not in the file at all.
    {"AbsentMobileRecordOfAbsentTable",
     {"/s", "/g", "Mobile Store", "/t", "Fake Search Collapsed Row"},
     "Record ID 24670, group \"Mobile Store\", type \"Fake Search Collapsed Row\" not found.\n",
     1},
    {"AbsentOptionsRecord",
     {"/s", "/g", "Options", "/t", "Quick Icon"},
     "Record ID 3, group \"Options\", type \"Quick Icon\" not found.\n",
     1},
};

// The name field becomes the last part of the test's name. GoogleTest accepts letters, digits and
// underscores there and needs the names to be distinct within the suite, so a new case must keep
// to that.
INSTANTIATE_TEST_SUITE_P(Dump, Selection, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Dump, TitlesAreCentredIn78Columns) {
  FixtureFile file(selection_fixture().build());
  // 14 characters: 32 blanks; 21 characters: 28 blanks.
  const RunResult font = file.run({"/s", "/g", "Options", "/t", "Font"});
  // The "=" at both ends ties the match to the rule lines above and below, so one blank too many
  // or too few fails. The indent is (78 - length) / 2 rounded down: 64 / 2 = 32 here, and 57 / 2
  // gives 28 for the odd length below.
  EXPECT_NE(font.out.find("=\n                                Options (Font)\n="), std::string::npos);
  const RunResult mail = file.run({"/s", "/g", "Options", "/t", "Mail Option"});
  EXPECT_NE(mail.out.find("=\n                            Options (Mail Option)\n="), std::string::npos);
}

TEST(Dump, BuiltProgramReportsAnAbsentRecordWithStatusOne) {
  FixtureFile file(selection_fixture().build());
  const RunResult r = file.run_built({"/s", "/g", "Mobile Mailbox", "/t", "Content Column Info"});
  EXPECT_EQ(r.out, file.lead() + "Record ID 12330, group \"Mobile Mailbox\", type \"Content Column Info\" not found.\n");
  EXPECT_EQ(r.status, 1);
}

// With no table to look in, the identifier in the message can come from the names alone: table 5,
// slot 0 gives 5 x 4096 = 20480.
TEST(Dump, FileWithoutRecordsReportsTheSelectionNotFound) {
  FixtureFile file(Fixture().build());
  const RunResult r = file.run({"/s", "/g", "Rules", "/t", "Generic Pane Info"});
  EXPECT_EQ(r.out, file.lead() + "Record ID 20480, group \"Rules\", type \"Generic Pane Info\" not found.\n");
  EXPECT_EQ(r.status, 1);
}

// Records that cannot be read in full: header bytes not read show as 0, the
// decoder sees only the data bytes read, and nothing is read at an offset of
// 2^31 or more. A record whose header begins where the file ends or past it
// shows only that it lies past the end.
struct UnreadableCase {
  const char* name;
  // Receives a fixture that already has table 0 at 116. It either adds a record and cuts the file,
  // or points slot 28 at a place where the file has nothing.
  std::function<void(Fixture&)> build;
  std::string expected;
};

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(Unreadable, ShowsOnlyWhatWasRead) {
  const UnreadableCase& c = GetParam();
  Fixture f;
  // Table 0 takes 776 bytes from 116, so a file with no records ends at 116 + 776 = 892. That is
  // the file size expected in the cases that edit the slot alone.
  f.table(0, 116);
  c.build(f);
  FixtureFile file(f.build());
  const RunResult r = file.run({"/s", "/g", "Options", "/t", "Empty Trash Date"});
  EXPECT_EQ(r.out, file.lead() + c.expected);
  // Missing bytes are reported in the text and leave the status at 0. Status 1 is for a selection
  // whose slot is empty or whose table is absent.
  EXPECT_EQ(r.status, 0);
}

// The date 10/7/1996 and its CRC.
const std::vector<std::uint8_t> kDate = {7, 10, 96, 0};
// Covers the four date bytes together. Cases that cut the data still expect this value, because
// the dump shows the CRC stored in the header and does not work it out again from the bytes it
// read.
constexpr std::uint32_t kDateCrc = 4122859208u;

// The cuts step back through one record at 2000, whose header is 2000 to 2019 and whose data is
// 2020 to 2023. The last three cases leave the file whole and give slot 28 an offset beyond its
// 892 bytes, including offsets with the top bit set. The date bytes 7, 10, 96 are day, month and
// years since 1900; read as a little-endian number they are 0x600a07.
const UnreadableCase kUnreadableCases[] = {
    {"WholeRecord",
     [](Fixture& f) { f.record({.table = 0, .slot = 28, .data = kDate, .at = 2000}); },
     record_text({.title = "Options (Empty Trash Date)",
                  .at = 2000,
                  .id = 28,
                  .crc = kDateCrc,
                  .data_lines = "  2020     4        Date                    10/7/1996   (0x600a07)\n"})},
    // Three of the four data bytes are in the file: too few for the date.
    {"DataCutShort",
     [](Fixture& f) {
       f.record({.table = 0, .slot = 28, .data = kDate, .at = 2000});
       // A file of 2023 bytes ends with offset 2022, so the data bytes at 2020, 2021 and 2022
       // remain. The header is complete and is shown in full.
       f.damage(truncate_to(2023));
     },
     record_text({.title = "Options (Empty Trash Date)",
                  .at = 2000,
                  .id = 28,
                  .crc = kDateCrc,
                  .data_cut = ends_in_record_data(2023, 3, 4)})},
    // Ten header bytes are in the file: the identifier, version, status and
    // the low half of the next link.
    {"HeaderCutShort",
     [](Fixture& f) {
       // The two halves of the next link differ so that the result tells which one was read.
       // Little-endian order puts 0x1234 first, at 2008 and 2009, and the unread upper half shows
       // as 0.
       f.record({.table = 0, .slot = 28, .data = kDate, .at = 2000, .version = 9, .next = 0xABCD1234u});
       // Ten bytes are identifier 4, version 2, status 2 and half of the next link. None of the
       // data is left, so the expected text reports two cuts, one in the header and one in the
       // data with 0 of 4 bytes.
       f.damage(truncate_to(2010));
     },
     record_text({.title = "Options (Empty Trash Date)",
                  .at = 2000,
                  .id = 28,
                  .version = 9,
                  .next = 0x1234,
                  .header_cut = ends_in_record_header(2010),
                  .data_cut = ends_in_record_data(2010, 0, 4)})},
    // One header byte is in the file.
    {"HeaderCutAfterItsFirstByte",
     [](Fixture& f) {
       f.record({.table = 0, .slot = 28, .data = kDate, .at = 2000});
       // The byte kept is the low byte of the identifier. As 28 fits in one byte, the identifier
       // still shows as 28, while the version, stored as 1, drops to 0.
       f.damage(truncate_to(2001));
     },
     record_text({.title = "Options (Empty Trash Date)",
                  .at = 2000,
                  .id = 28,
                  .version = 0,
                  .header_cut = ends_in_record_header(2001),
                  .data_cut = ends_in_record_data(2001, 0, 4)})},
    {"HeaderWhereTheFileEnds",
     [](Fixture& f) {
       f.record({.table = 0, .slot = 28, .data = kDate, .at = 2000});
       // The last offset in the file is now 1999, so not one header byte is left. One byte more,
       // as in the case above, gives a header block; here a single line takes the place of both
       // the header and the data block.
       f.damage(truncate_to(2000));
     },
     "\n" + kRule80 + "                          Options (Empty Trash Date)\n" + kRule80 +
         "  *** The record at offset 2000 lies past the end of the file at 2000. ***\n" + kRule80 + "\f"},
    {"SlotPastTheEnd",
     [](Fixture& f) { f.edit_table(0, [](GroupTable& t) { t.slots[28] = {50000, 4}; }); },
     record_past_end_text("Options (Empty Trash Date)", 50000, 892)},
    {"SlotOffsetNegative",
     [](Fixture& f) { f.edit_table(0, [](GroupTable& t) { t.slots[28] = {0x80000000u, 4}; }); },
     record_past_end_text("Options (Empty Trash Date)", 0x80000000u, 892)},
    {"SlotOffsetAtTheTop",
     [](Fixture& f) { f.edit_table(0, [](GroupTable& t) { t.slots[28] = {0xFFFFFFF0u, 65535}; }); },
     record_past_end_text("Options (Empty Trash Date)", 0xFFFFFFF0u, 892)},
};

INSTANTIATE_TEST_SUITE_P(Dump, Unreadable, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a file that runs past 4 GiB, a header at 2^32 - 16 lies inside it.
TEST(Dump, HeaderPositionsStay32BitValues) {
  Fixture f;
  f.table(0, 116);
  // The same offset as in SlotOffsetAtTheTop above. There the file is short and the record lies
  // past its end; here the file system passed to the run makes the file long enough to contain it,
  // so a header block is expected.
  f.edit_table(0, [](GroupTable& t) { t.slots[28] = {0xFFFFFFF0u, 4}; });
  FixtureFile file(f.build());
  HugeFileSystem huge;
  const RunResult r = file.run({"/s", "/g", "Options", "/t", "Empty Trash Date"}, &huge);
  // 0xFFFFFFF0 is 4294967280, and the CRC field lies 16 bytes on, at exactly 2^32, which wraps to
  // 0 in 32 bits. The values are 0 because a header at 2^31 or more is not read.
  EXPECT_NE(r.out.find("  ______   ______   ___________             ____________________\n"
                       "  4294967280  4        Record ID               0  (0x0000)\n"
                       "  4294967284  2        Version                 0\n"
                       "  4294967286  2        Status                  0\n"
                       "  4294967288  4        Next Record             0\n"
                       "  4294967292  4        Prev Record             0\n"
                       "  0        4        CRC                     0\n"),
            std::string::npos)
      << r.out;
}

// In a file that runs past 2^31, a header at 2^31 or more is not read, while
// the data of a header just below 2^31 is read at the plain sum, past it.
TEST(Dump, NothingIsReadAtANegativeOffset) {
  Fixture f;
  f.table(0, 116);
  f.edit_table(0, [](GroupTable& t) { t.slots[28] = {0x80000000u, 4}; });
  FixtureFile file(f.build());
  HugeFileSystem huge;
  const RunResult r = file.run({"/s", "/g", "Options", "/t", "Empty Trash Date"}, &huge);
  // The file reaches past this offset, so there is no line about the end of the file, and no date
  // line either, as no data was read. Had the header been read, its fields would show the file's
  // bytes instead of 0; the version is set to 0 because an unread field does not show the usual 1.
  EXPECT_EQ(r.out, file.lead() + record_text({.title = "Options (Empty Trash Date)",
                                               .at = 0x80000000u,
                                               .id = 0,
                                               .version = 0}));
}

TEST(Dump, DataPast2To31OfAHeaderBelowItIsRead) {
  Fixture f;
  f.table(0, 116);
  // 0x7FFFFFF0 is 2147483632, 16 below 2^31. The CRC field therefore starts at 2^31 exactly and
  // the data at 2147483652. Both must be read, since what counts is where the header begins.
  f.edit_table(0, [](GroupTable& t) { t.slots[28] = {0x7FFFFFF0u, 4}; });
  FixtureFile file(f.build());
  HugeFileSystem huge;
  const RunResult r = file.run({"/s", "/g", "Options", "/t", "Empty Trash Date"}, &huge);
  // Every byte there is 0x11.
  EXPECT_EQ(r.out, file.lead() + record_text({.title = "Options (Empty Trash Date)",
                                               .at = 0x7FFFFFF0u,
                                               .id = 0x11111111u,
                                               .version = 0x1111,
                                               .status = 0x1111,
                                               .next = 0x11111111u,
                                               .prev = 0x11111111u,
                                               .crc = 0x11111111u,
                                               .data_lines = "  2147483652  4        Date                    "
                                                             "17/17/1917   (0x11111111)\n"}));
}

// Records are read whole, up to 65535 data bytes, and the decoder is given
// exactly the bytes read: the font list decoder prints one entry per 50 bytes.
std::vector<std::uint8_t> pattern(std::size_t n) {
  // A linear congruential generator with a fixed start, so a given length yields the same bytes in
  // every run. The unsigned product wraps modulo 2^32 by design.
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 12345;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after very short
    // periods.
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

TEST(Dump, LongestRecordIsDecodedWhole) {
  // 65535 is the largest length a slot's 16-bit field can hold.
  const std::vector<std::uint8_t> data = pattern(65535);
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = data, .at = 2000});
  FixtureFile file(f.build());
  const RunResult r = file.run({"/s", "/g", "Options", "/t", "Font"});
  // The expected lines come from running the decoder directly on the same bytes, with 2020 = 2000
  // + 20 as the offset of the first one. The count and the position checked below make sure that
  // this reference text itself covers the whole record.
  const std::string lines = run_decoder(decode_font_list, data, 2020).text;
  // 1310 whole entries; the last one begins at 2020 + 1309 x 50.
  std::size_t entries = 0;
  // Searching again from at + 1 moves past the match just found; from at it would find the same
  // one for ever.
  for (std::size_t at = lines.find("Font Height"); at != std::string::npos; at = lines.find("Font Height", at + 1)) {
    ++entries;
  }
  // 65535 = 1310 x 50 + 35, and the 35 bytes left over add no further Font Height line.
  ASSERT_EQ(entries, 1310u);
  ASSERT_NE(lines.find("  67470    2        Font Height"), std::string::npos);
  EXPECT_EQ(r.out, file.lead() + record_text({.title = "Options (Font)",
                                               .at = 2000,
                                               .id = 0,
                                               .crc = crc32_update(data.data(), data.size(), 0),
                                               .data_lines = lines}));
}

TEST(Dump, DecoderSeesOnlyTheDataBytesInTheFile) {
  // The slot claims 120 bytes; the file ends 60 bytes into the data.
  std::vector<std::uint8_t> data = pattern(120);
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = data, .at = 2000});
  // Header 20 bytes and data 60 bytes: 2000 + 20 + 60 = 2080.
  f.damage(truncate_to(2080));
  FixtureFile file(f.build());
  const RunResult r = file.run({"/s", "/g", "Options", "/t", "Font"});
  const std::vector<std::uint8_t> read(data.begin(), data.begin() + 60);
  const std::string lines = run_decoder(decode_font_list, read, 2020).text;
  // One entry from 60 bytes; 120 bytes (the rest zero) would give two.
  std::vector<std::uint8_t> padded = read;
  padded.resize(120, 0);
  // Proves the comparison below can fail: if zero padding gave the same lines, a run that passed
  // unread bytes to the decoder would go unnoticed.
  ASSERT_NE(lines, run_decoder(decode_font_list, padded, 2020).text);
  // The CRC is taken over the full 120 bytes, as it was stored before the file was cut. The
  // data_cut values are the file size, the bytes read and the bytes the slot claims.
  EXPECT_EQ(r.out, file.lead() + record_text({.title = "Options (Font)",
                                               .at = 2000,
                                               .id = 0,
                                               .crc = crc32_update(data.data(), data.size(), 0),
                                               .data_lines = lines,
                                               .data_cut = ends_in_record_data(2080, 60, 120)}));
}

// The example cut at 500 bytes: the 37 records its first table names all
// begin past the end, and each dump says so in place of a block of zeros;
// so does every table after the first.
TEST(Dump, StructuresPastTheEndOfAFileCutShortSaySo) {
  std::vector<std::uint8_t> bytes = read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg");
  // Table 1 begins at 892, as the text below shows, so the cut falls before it. Slots are 6 bytes,
  // a 4-byte offset and a 2-byte length, so the 37 Options slots need 222 bytes and are still in
  // the file.
  bytes.resize(500);
  FixtureFile file(bytes);
  // Without /g and /t the run shows the whole file, tables as well as records.
  const RunResult r = file.run({"/s"});
  EXPECT_EQ(r.status, 0);
  std::size_t records = 0, tables = 0;
  for (std::size_t at = r.out.find("  *** The record at offset "); at != std::string::npos;
       at = r.out.find("  *** The record at offset ", at + 1)) {
    ++records;
  }
  for (std::size_t at = r.out.find("  *** The table at offset "); at != std::string::npos;
       at = r.out.find("  *** The table at offset ", at + 1)) {
    ++tables;
  }
  EXPECT_EQ(records, 37u);
  // Sixteen tables less the first one, which begins inside the 500 bytes.
  EXPECT_EQ(tables, 15u);
  // That wording belongs to a header that is partly in the file. Here the records begin past the
  // end, so it must not appear.
  EXPECT_EQ(r.out.find("inside this record's header"), std::string::npos);
  EXPECT_NE(r.out.find("\n"
                       "================================================================================\n"
                       "                             Options (Save Path)\n"
                       "================================================================================\n"
                       "  *** The record at offset 12532 lies past the end of the file at 500. ***\n"
                       "================================================================================\n"
                       "\f"),
            std::string::npos);
  // The table keeps its heading and its length of 776; the line about the end of the file stands
  // where its slots would be listed.
  EXPECT_NE(r.out.find("\fMailbox Record / Mobile Directory Dialog Record\n"
                       "  Mailbox Record Length: 776\n" +
                       kSlotHeading +
                       "  *** The table at offset 892 lies past the end of the file at 500. ***\n"
                       "    ___\n    776\n\f"),
            std::string::npos);
  // The one record shown on its own says the same.
  const RunResult one = file.run({"/s", "/g", "Options", "/t", "Save Path"});
  EXPECT_EQ(one.out, file.lead() + record_past_end_text("Options (Save Path)", 12532, 500));
  EXPECT_EQ(one.status, 0);
}

}  // namespace
}  // namespace kalvero::test
