#include "report/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/decode_support.h"
#include "support/fixture.h"
#include "support/memory_fs.h"
#include "support/recording_printer.h"

namespace kalvero::test {
namespace {

std::string check(const std::vector<std::uint8_t>& bytes) {
  MemoryFileSystem fs;
  fs.files["/mem/c"] = bytes;
  std::unique_ptr<File> f = fs.open("/mem/c", OpenMode::ReadOnly);
  StringSink sink;
  {
    Output out(&sink);
    TextPrinter printer(out);
    check_file(printer, *f, bytes.size());
  }
  EXPECT_EQ(fs.files["/mem/c"], bytes) << "the check changed the file";
  return sink.text;
}

std::string hex8(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08x", v);
  return b;
}

std::string at(std::uint32_t offset) {
  char b[16];
  std::snprintf(b, sizeof b, "  %-7u  ", offset);
  return b;
}

// Three live records, out of table order in the file, and one deleted one
// that only the chain holds.
Fixture base() {
  Fixture f;
  f.record({.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7)});  // Address Book, Content Column Info
  f.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});   // Options, Quick Icon
  f.record({.table = 0, .slot = 9, .data = std::vector<std::uint8_t>(12, 5), .status = 0xFFFF, .in_slot = false});
  f.record({.table = 3, .slot = 10, .data = std::vector<std::uint8_t>(30, 3)});  // Mobile Mailbox, Generic Column Info
  return f;
}

TEST(Check, ACleanFileHasNoProblems) {
  EXPECT_EQ(check(base().build()), "");
  EXPECT_EQ(check(Fixture().build()), "");
}

// The problem codes the check hands on for the bytes, in its order.
std::vector<ProblemCode> codes_of(const std::vector<std::uint8_t>& bytes) {
  MemoryFileSystem fs;
  fs.files["/mem/c"] = bytes;
  std::unique_ptr<File> f = fs.open("/mem/c", OpenMode::ReadOnly);
  RecordingPrinter printer;
  check_file(printer, *f, bytes.size());
  std::vector<ProblemCode> codes;
  for (const Problem& p : printer.problems) codes.push_back(p.code);
  return codes;
}

// The base file with one record's description changed before it is laid out.
std::vector<std::uint8_t> with(int index, const std::function<void(FixtureRecord&)>& change) {
  std::vector<FixtureRecord> records = {
      {.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7)},
      {.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)},
      {.table = 0, .slot = 9, .data = std::vector<std::uint8_t>(12, 5), .status = 0xFFFF, .in_slot = false},
      {.table = 3, .slot = 10, .data = std::vector<std::uint8_t>(30, 3)}};
  change(records[static_cast<std::size_t>(index)]);
  Fixture g;
  for (const FixtureRecord& r : records) g.record(r);
  return g.build();
}

// Sixty records on one chain.
Fixture sixty() {
  Fixture f;
  for (int t = 1; t <= 6; ++t) {
    for (int s = 0; s < 10; ++s) f.record({.table = t, .slot = s, .data = std::vector<std::uint8_t>(8, 1)});
  }
  return f;
}

// Twenty records in table 1.
Fixture twenty() {
  Fixture f;
  for (int s = 0; s < 20; ++s) f.record({.table = 1, .slot = s, .data = std::vector<std::uint8_t>(8, 1)});
  return f;
}

const std::string kQuick = "record of table 0, slot 3 (Options, Quick Icon): ";

// A file with a problem in it and what the check says of it: the whole
// report, or (`whole` false) a line of it among others; and texts the report
// must not hold.
struct Found {
  std::vector<std::uint8_t> bytes;
  std::string text;
  bool whole = true;
  std::vector<std::string> absent = {};
};

struct ProblemCase {
  const char* name;
  ProblemCode code;
  Found (*make)();
};

// A loop of the chain from its last record back to the record `back`.
Found loop_back_to(std::size_t back) {
  const std::uint32_t r3 = base().record_offset(3), to = base().record_offset(back);
  return {with(3, [&](FixtureRecord& s) { s.next = to; }),
          at(r3) + "chain: next " + std::to_string(to) + " returns to a record already on the chain\n"};
}

// Every problem the check knows, each in a file that has it. A header that
// cannot be trusted stops the check; the rest are found among the others.
const ProblemCase kProblemCases[] = {
    {"HeaderShort", ProblemCode::HeaderShort,
     [] {
       return Found{base().damage(truncate_to(100)).build(),
                    "  0        header: file is 100 bytes, shorter than the 116-byte header\n"};
     }},
    {"HeaderSignature", ProblemCode::HeaderSignature,
     [] {
       return Found{base().damage(resealed_signature(0x4344)).build(),
                    "  0        header: signature 0x4344, expected 0x4346 (\"FC\")\n"};
     }},
    {"HeaderVersion", ProblemCode::HeaderVersion,
     [] {
       return Found{base().damage(resealed_version(2003)).build(), "  2        header: version 2003, expected 2002\n"};
     }},
    {"HeaderCrc", ProblemCode::HeaderCrc,
     [] {
       const std::vector<std::uint8_t> good = base().build();
       const std::vector<std::uint8_t> bad = base().damage(wrong_header_crc()).build();
       return Found{bad, "  112      header: CRC " + hex8(get_u32(bad.data() + 112)) + ", expected " +
                             hex8(get_u32(good.data() + 112)) + "\n"};
     }},
    {"TableCrc", ProblemCode::TableCrc,
     [] {
       const std::uint32_t t2 = base().table_offset(2);
       const std::vector<std::uint8_t> good = base().build();
       const std::vector<std::uint8_t> bad = base().damage(wrong_table_crc(t2)).build();
       return Found{bad, at(t2) + "table 2 (Address Book): CRC " + hex8(get_u32(bad.data() + t2 + 772)) +
                             ", expected " + hex8(get_u32(good.data() + t2 + 772)) + "\n"};
     }},
    {"TableOutsideFile", ProblemCode::TableOutsideFile,
     [] {
       const auto size = static_cast<std::uint32_t>(base().build().size());
       return Found{base().edit_header([&](FileHeader& h) { h.group_index[5] = size - 100; }).build(),
                    at(size - 100) + "table 5 (Rules): 776 bytes at " + std::to_string(size - 100) +
                        " run past the end of the file at " + std::to_string(size) + "\n"};
     }},
    {"TableOverARecord", ProblemCode::Overlap,
     [] {
       // Table 5 laid over the data of the first record.
       const std::uint32_t r0 = base().record_offset(0);
       return Found{base().table(5, r0 + 30).build(),
                    at(r0 + 30) +
                        "table 5 (Rules): overlaps record of table 2, slot 34 (Address Book, Content Column Info)\n",
                    false};
     }},
    {"RecordLongerThanItsSlotOverlapsTheNext", ProblemCode::Overlap,
     [] {
       // The first record's slot claims 30 bytes more, over the next record;
       // its CRC is made to match the longer span so the overlap is the only
       // fault.
       const std::vector<std::uint8_t> bytes = base().build();
       const std::uint32_t r0 = base().record_offset(0), r1 = base().record_offset(1);
       const std::uint32_t crc = crc32_update(bytes.data() + r0 + 20, 70, 0);
       return Found{with(0, [&](FixtureRecord& s) {
                      s.crc = crc;
                      s.slot_length = 70;
                    }),
                    at(r1) + kQuick + "overlaps record of table 2, slot 34 (Address Book, Content Column Info)\n"};
     }},
    {"ZeroLength", ProblemCode::ZeroLength,
     [] {
       Fixture empty;
       empty.record({.table = 0, .slot = 3, .data = {}});
       return Found{empty.build(), at(empty.record_offset(0)) + kQuick + "length 0 in its slot\n"};
     }},
    {"LastRecordCutShort", ProblemCode::RecordOutsideFile,
     [] {
       // The last record runs past the end of the file.
       const std::uint32_t r3 = base().record_offset(3);
       const auto cut = static_cast<std::uint32_t>(base().build().size() - 5);
       return Found{base().damage(truncate_to(cut)).build(),
                    at(r3) + "record of table 3, slot 10 (Mobile Mailbox, Generic Column Info): 50 bytes at " +
                        std::to_string(r3) + " run past the end of the file at " + std::to_string(cut) + "\n"};
     }},
    {"OneRecordPastTheEndIsNamedOnItsOwn", ProblemCode::RecordOutsideFile,
     [] {
       return Found{twenty().edit_table(1, [](GroupTable& g) { g.slots[40] = {900000, 8}; }).build(),
                    "28 bytes at 900000 run past the end of the file at ", false};
     }},
    {"RecordIdForeign", ProblemCode::RecordId,
     [] {
       // An Options record filed under a foreign identifier.
       Fixture ids;
       ids.record({.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7)});
       ids.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .record_id = 0x1003});
       return Found{ids.build(), at(ids.record_offset(1)) + kQuick + "record ID 0x00001003, expected 0x00000003\n"};
     }},
    {"RecordIdUnusedBits", ProblemCode::RecordId,
     [] {
       // Bits the table and slot leave unused count as well.
       Fixture high;
       high.record({.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7)});
       high.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .record_id = 0x00010003});
       return Found{high.build(), at(high.record_offset(1)) + kQuick + "record ID 0x00010003, expected 0x00000003\n"};
     }},
    {"RecordDeletedInSlot", ProblemCode::RecordDeletedInSlot,
     [] {
       Fixture deleted;
       deleted.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .status = 0xFFFF});
       return Found{deleted.build(), at(deleted.record_offset(0)) + kQuick +
                                         "status 0xffff, expected 0 (a live slot names a deleted record)\n"};
     }},
    {"RecordDataCrc", ProblemCode::RecordDataCrc,
     [] {
       Fixture crc;
       crc.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .crc = 0x0badf00d});
       const std::vector<std::uint8_t> one(24, 1);
       return Found{crc.build(), at(crc.record_offset(0)) + kQuick + "data CRC 0x0badf00d, expected " +
                                     hex8(crc32_update(one.data(), one.size(), 0)) + "\n"};
     }},
    {"SameOffset", ProblemCode::SameOffset,
     [] {
       // Two slots naming one record.
       return Found{base().edit_table(2, [&](GroupTable& g) { g.slots[35] = g.slots[34]; }).build(),
                    at(base().record_offset(0)) +
                        "record of table 2, slot 35 (Address Book, Content Search Column Info): same offset as record "
                        "of table 2, slot 34 (Address Book, Content Column Info)\n"};
     }},
    {"NotOnChain", ProblemCode::NotOnChain,
     [] {
       return Found{with(1, [](FixtureRecord& s) { s.on_chain = false; }),
                    at(base().record_offset(1)) + kQuick + "not on the chain\n"};
     }},
    {"ChainFirstOutside", ProblemCode::ChainFirstOutside,
     [] {
       return Found{Fixture().edit_header([](FileHeader& h) { h.first_record = 999999; }).build(),
                    "  0        chain: first record 999999 lies outside the file\n"};
     }},
    {"ChainNextOutside", ProblemCode::ChainNextOutside,
     [] {
       return Found{with(3, [](FixtureRecord& s) { s.next = 999999; }),
                    at(base().record_offset(3)) + "chain: next 999999 lies outside the file\n"};
     }},
    {"ChainPrev", ProblemCode::ChainPrev,
     [] {
       const std::uint32_t r0 = base().record_offset(0), r1 = base().record_offset(1);
       return Found{with(2, [&](FixtureRecord& s) { s.prev = r0; }),
                    at(base().record_offset(2)) + "chain: prev " + std::to_string(r0) + ", expected " +
                        std::to_string(r1) + "\n"};
     }},
    // Loops of every shape: into the middle, back to the first, onto itself.
    {"ChainLoopIntoTheMiddle", ProblemCode::ChainLoop, [] { return loop_back_to(1); }},
    {"ChainLoopToTheFirst", ProblemCode::ChainLoop, [] { return loop_back_to(0); }},
    {"ChainLoopOntoItself", ProblemCode::ChainLoop, [] { return loop_back_to(3); }},
    {"ChainEnd", ProblemCode::ChainEnd,
     [] {
       const std::uint32_t r2 = base().record_offset(2), r3 = base().record_offset(3);
       return Found{base().edit_header([&](FileHeader& h) { h.last_record = r2; }).build(),
                    "  0        chain: ends at " + std::to_string(r3) + ", expected the last record " +
                        std::to_string(r2) + "\n"};
     }},
    {"ChainCount", ProblemCode::ChainCount,
     [] {
       return Found{base().edit_header([](FileHeader& h) { h.record_count = 9; }).build(),
                    "  0        chain: 4 records on the chain, expected the record count 9\n"};
     }},
    {"ChainOrphan", ProblemCode::ChainOrphan,
     [] {
       return Found{with(1, [](FixtureRecord& s) { s.in_slot = false; }),
                    at(base().record_offset(1)) + "chain: live record ID 3 (0x0003) that no slot names (orphaned)\n"};
     }},
    // One broken link is named once, with where the walk from each end stops;
    // the records behind the break are reached going back, so none of them
    // is "not on the chain".
    {"ChainBroken", ProblemCode::ChainBroken,
     [] {
       const std::uint32_t r9 = sixty().record_offset(9), r10 = sixty().record_offset(10);
       return Found{sixty().damage(put_u32_at(r9 + 8, 999999)).build(),
                    "  0        chain: 10 records on the chain, expected the record count 60\n" + at(r9) +
                        "chain: next 999999 lies outside the file\n" + at(r9) + "chain: broken after the record at " +
                        std::to_string(r9) + "; going back from the last record comes as far as the record at " +
                        std::to_string(r10) + "\n"};
     }},
    {"ChainBrokenNoWayBack", ProblemCode::ChainBrokenNoWayBack,
     [] {
       // The walk back cannot start either.
       const std::uint32_t r9 = sixty().record_offset(9);
       return Found{sixty()
                        .damage(put_u32_at(r9 + 8, 999999))
                        .edit_header([](FileHeader& h) { h.last_record = 999999; })
                        .build(),
                    "chain: broken after the record at " + std::to_string(r9) +
                        "; going back from the last record reaches no record\n",
                    false};
     }},
    {"FirstDeletedNone", ProblemCode::FirstDeletedNone,
     [] {
       Fixture none;
       none.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
       return Found{none.edit_header([](FileHeader& h) { h.first_deleted = 500; }).build(),
                    "  0        header: first deleted 500, expected 0 (no record on the chain is deleted)\n"};
     }},
    {"FirstDeletedMissing", ProblemCode::FirstDeletedMissing,
     [] {
       return Found{base().edit_header([](FileHeader& h) { h.first_deleted = 0; }).build(),
                    "  0        header: first deleted 0, expected a deleted record such as " +
                        std::to_string(base().record_offset(2)) + "\n"};
     }},
    {"FirstDeletedLive", ProblemCode::FirstDeletedLive,
     [] {
       const std::uint32_t r1 = base().record_offset(1);
       return Found{base().edit_header([&](FileHeader& h) { h.first_deleted = r1; }).build(),
                    "  0        header: first deleted " + std::to_string(r1) +
                        " names no deleted record on the chain\n"};
     }},
    // The deleted record of the base file counts 20 + 12 bytes.
    {"DeletedSize", ProblemCode::DeletedSize,
     [] {
       return Found{base().edit_header([](FileHeader& h) { h.deleted_size = 0xFFFFFFF0u; }).build(),
                    "  8        header: deleted size 4294967280, expected 32 (the deleted records on the chain)\n"};
     }},
    // A deleted record whose data CRC verifies at no length counts its whole
    // block, here up to the next record 8 bytes past its data.
    {"DeletedSizeOfABlockNoLengthProves", ProblemCode::DeletedSize,
     [] {
       Fixture f;
       f.table(3);  // laid out before the records
       f.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
       f.record({.table = 0, .slot = 9, .data = std::vector<std::uint8_t>(12, 5), .status = 0xFFFF,
                 .crc = 0x0BADF00Du, .in_slot = false});
       const std::uint32_t next = f.record_offset(1) + 40;
       f.record({.table = 3, .slot = 10, .data = std::vector<std::uint8_t>(30, 3), .at = next});
       return Found{f.build(), "  8        header: deleted size 32, expected 40 (the deleted records on the chain)\n"};
     }},
    // A file cut short: one line says where it ends and how much lies past
    // it; no line for each record past the end, nor "not on the chain" for
    // them.
    {"FileCutShort", ProblemCode::FileCutShort,
     [] {
       const std::uint32_t cut = twenty().record_offset(5) + 3;
       return Found{twenty().damage(truncate_to(cut)).build(),
                    at(cut) + "file: ends at offset " + std::to_string(cut) +
                        ": 0 table(s) and 15 record(s) run past its end\n",
                    false,
                    {"run past the end of the file", "not on the chain"}};
     }},
    // A file of full length whose slots name offsets far past its end: each
    // record is named on its own, with its "not on the chain" line.
    {"SlotsPastTheEnd", ProblemCode::RecordOutsideFile,
     [] {
       Fixture f = base();
       const std::string size = std::to_string(f.build().size());
       f.edit_table(0, [](GroupTable& t) { t.slots[3].offset = 123456789; });
       f.edit_table(2, [](GroupTable& t) { t.slots[34].offset = 223456789; });
       const std::string quick = "  123456789  record of table 0, slot 3 (Options, Quick Icon): ";
       const std::string column = "  223456789  record of table 2, slot 34 (Address Book, Content Column Info): ";
       return Found{f.build(),
                    quick + "44 bytes at 123456789 run past the end of the file at " + size + "\n" + quick +
                        "not on the chain\n" + column + "60 bytes at 223456789 run past the end of the file at " +
                        size + "\n" + column + "not on the chain\n",
                    false,
                    {"run past its end"}};
     }},
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class CheckFinds : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CheckFinds, TheProblemAndSaysWhereItLies) {
  const ProblemCase& c = GetParam();
  const Found found = c.make();
  const std::string text = check(found.bytes);
  if (found.whole) {
    EXPECT_EQ(text, found.text);
  } else {
    EXPECT_NE(text.find(found.text), std::string::npos) << text;
  }
  for (const std::string& absent : found.absent) EXPECT_EQ(text.find(absent), std::string::npos) << text;
  // The line is the problem's own: a report of one line is that problem alone.
  const std::vector<ProblemCode> codes = codes_of(found.bytes);
  if (found.whole && std::count(found.text.begin(), found.text.end(), '\n') == 1) {
    EXPECT_EQ(codes, std::vector<ProblemCode>{c.code});
  } else {
    EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end()) << problem_text(c.code).code;
  }
}

INSTANTIATE_TEST_SUITE_P(Check, CheckFinds, ::testing::ValuesIn(kProblemCases),
                         [](const ::testing::TestParamInfo<ProblemCase>& i) { return std::string(i.param.name); });

// The deleted size is held to the chain only where the chain is whole, and
// not where the deleted records' blocks overlap so far that finding their
// lengths would read far more than the file (300 of them, each up to the
// end of the file, 64 KiB on); a deleted record whose data prove their
// length counts that length, however long its block.
TEST(Check, TheDeletedSizeOnlyOnAWholeChain) {
  const auto wrong = [](FileHeader& h) { h.deleted_size = 7; };
  Fixture gap;
  gap.table(3);
  gap.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
  gap.record({.table = 0, .slot = 9, .data = std::vector<std::uint8_t>(12, 5), .status = 0xFFFF, .in_slot = false});
  gap.record({.table = 3, .slot = 10, .data = std::vector<std::uint8_t>(30, 3), .at = gap.record_offset(1) + 40});
  Fixture overlapping;
  overlapping.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
  for (int i = 0; i < 300; ++i) {
    overlapping.record({.table = 0, .slot = 9, .data = {}, .status = 0xFFFF, .in_slot = false});
  }
  overlapping.damage([](std::vector<std::uint8_t>& b) { b.resize(b.size() + 70000, 0); });
  const std::uint32_t r2 = base().record_offset(2);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool found;
  } cases[] = {
      {"AWholeChain", base().edit_header(wrong).build(), true},
      {"ACountThatDiffers", base().edit_header(wrong).edit_header([](FileHeader& h) { h.record_count = 9; }).build(),
       false},
      {"AnEndThatDiffers", base().edit_header(wrong).edit_header([&](FileHeader& h) { h.last_record = r2; }).build(),
       false},
      {"ABrokenChain", with(3, [](FixtureRecord& s) { s.next = 999999; }), false},
      {"ABlockLongerThanTheData", gap.build(), false},
      {"BlocksThatOverlapFarPastTheFilesSize", overlapping.build(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ProblemCode> codes = codes_of(c.bytes);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ProblemCode::DeletedSize), c.found ? 1 : 0);
  }
}

TEST(Check, EveryProblemHasACase) {
  std::vector<bool> covered(kProblemCodeCount, false);
  for (const ProblemCase& c : kProblemCases) covered[static_cast<std::size_t>(c.code)] = true;
  for (std::size_t code = 0; code < kProblemCodeCount; ++code) {
    EXPECT_TRUE(covered[code]) << "no case finds " << problem_text(static_cast<ProblemCode>(code)).code;
  }
}

TEST(Check, ProblemsComeInFileOrderAndAHostileChainEnds) {
  // Every record's prev is wrong and the header's CRC too: the lines come
  // in ascending offset, the header's first.
  Fixture f = base();
  const std::uint32_t r1 = f.record_offset(1);
  const std::string text = check(Fixture(f).edit_table(0, [](GroupTable& g) { g.slots[3].length = 0; })
                                     .damage(wrong_header_crc())
                                     .damage(put_u32_at(r1 + 12, 77))
                                     .build());
  std::vector<unsigned long> offsets;
  for (std::size_t p = 0; p < text.size(); p = text.find('\n', p) + 1) offsets.push_back(std::stoul(text.substr(p, 9)));
  ASSERT_GE(offsets.size(), 3u) << text;
  EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end())) << text;

  // A chain that steps one byte at a time through a file of repeated
  // headers ends, each position visited once.
  std::vector<std::uint8_t> bytes = Fixture().build();
  bytes.resize(20000, 0);
  for (std::uint32_t p = 200; p + 20 <= 20000; p += 20) put_u32(bytes.data() + p + 8, p + 20);
  put_u32(bytes.data() + 12, 200);
  put_u32(bytes.data() + 112, crc32_update(bytes.data(), 112, 0));
  const std::string chain = check(bytes);
  EXPECT_NE(chain.find("chain: 990 records on the chain, expected the record count 0"), std::string::npos) << chain.substr(0, 500);

  // The same chain with its last header linking back to its 500th: the walk
  // stops where it first comes back, after 990 distinct positions.
  put_u32(bytes.data() + 200 + 989 * 20 + 8, 200 + 499 * 20);
  const std::string loop = check(bytes);
  EXPECT_NE(loop.find(at(200 + 989 * 20) + "chain: next " + std::to_string(200 + 499 * 20) +
                      " returns to a record already on the chain"),
            std::string::npos)
      << loop.substr(0, 500);
  EXPECT_NE(loop.find("chain: 990 records on the chain"), std::string::npos) << loop.substr(0, 500);
}

}  // namespace
}  // namespace kalvero::test
