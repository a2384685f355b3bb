#include "report/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/decode_support.h"
#include "support/fixture.h"
#include "support/memory_fs.h"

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

TEST(Check, AHeaderThatCannotBeTrustedStopsTheCheck) {
  EXPECT_EQ(check(base().damage(truncate_to(100)).build()),
            "  0        header: file is 100 bytes, shorter than the 116-byte header\n");
  EXPECT_EQ(check(base().damage(resealed_signature(0x4344)).build()),
            "  0        header: signature 0x4344, expected 0x4346 (\"FC\")\n");
  EXPECT_EQ(check(base().damage(resealed_version(2003)).build()), "  2        header: version 2003, expected 2002\n");
}

TEST(Check, HeaderCrc) {
  const std::vector<std::uint8_t> good = base().build();
  const std::vector<std::uint8_t> bad = base().damage(wrong_header_crc()).build();
  EXPECT_EQ(check(bad), "  112      header: CRC " + hex8(get_u32(bad.data() + 112)) + ", expected " +
                            hex8(get_u32(good.data() + 112)) + "\n");
}

TEST(Check, Tables) {
  Fixture f = base();
  const std::uint32_t t2 = f.table_offset(2);
  const std::vector<std::uint8_t> good = f.build();
  const std::vector<std::uint8_t> bad = Fixture(f).damage(wrong_table_crc(t2)).build();
  EXPECT_EQ(check(bad), at(t2) + "table 2 (Address Book): CRC " + hex8(get_u32(bad.data() + t2 + 772)) +
                            ", expected " + hex8(get_u32(good.data() + t2 + 772)) + "\n");

  const auto size = static_cast<std::uint32_t>(good.size());
  EXPECT_EQ(check(Fixture(f).edit_header([&](FileHeader& h) { h.group_index[5] = size - 100; }).build()),
            at(size - 100) + "table 5 (Rules): 776 bytes at " + std::to_string(size - 100) +
                " run past the end of the file at " + std::to_string(size) + "\n");

  // Table 5 laid over the data of the first record.
  const std::uint32_t r0 = f.record_offset(0);
  Fixture over = base();
  over.table(5, r0 + 30);
  const std::vector<std::uint8_t> o = over.build();
  const std::string text = check(o);
  EXPECT_NE(text.find(at(r0 + 30) + "table 5 (Rules): overlaps record of table 2, slot 34 (Address Book, Content Column Info)\n"),
            std::string::npos)
      << text;
}

TEST(Check, Records) {
  const Fixture f = base();
  const std::uint32_t r0 = f.record_offset(0), r3 = f.record_offset(3);
  const std::string quick = "record of table 0, slot 3 (Options, Quick Icon): ";
  const std::string mobile = "record of table 3, slot 10 (Mobile Mailbox, Generic Column Info): ";

  // An Options record filed under a foreign identifier.
  Fixture ids;
  ids.record({.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7)});
  ids.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .record_id = 0x1003});
  EXPECT_EQ(check(ids.build()), at(ids.record_offset(1)) + quick + "record ID 0x00001003, expected 0x00000003\n");
  // Bits the table and slot leave unused count as well.
  Fixture high;
  high.record({.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7)});
  high.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .record_id = 0x00010003});
  EXPECT_EQ(check(high.build()), at(high.record_offset(1)) + quick + "record ID 0x00010003, expected 0x00000003\n");

  Fixture deleted;
  deleted.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .status = 0xFFFF});
  const std::uint32_t d0 = deleted.record_offset(0);
  EXPECT_EQ(check(deleted.build()),
            at(d0) + quick + "status 0xffff, expected 0 (a live slot names a deleted record)\n");

  Fixture crc;
  crc.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .crc = 0x0badf00d});
  const std::vector<std::uint8_t> one(24, 1);
  EXPECT_EQ(check(crc.build()), at(crc.record_offset(0)) + quick + "data CRC 0x0badf00d, expected " +
                                    hex8(crc32_update(one.data(), one.size(), 0)) + "\n");

  Fixture empty;
  empty.record({.table = 0, .slot = 3, .data = {}});
  EXPECT_EQ(check(empty.build()), at(empty.record_offset(0)) + quick + "length 0 in its slot\n");

  // The last record cut short: it runs past the end of the file.
  const std::vector<std::uint8_t> full = f.build();
  const auto cut = static_cast<std::uint32_t>(full.size() - 5);
  EXPECT_EQ(check(Fixture(f).damage(truncate_to(cut)).build()),
            at(r3) + mobile + "50 bytes at " + std::to_string(r3) + " run past the end of the file at " +
                std::to_string(cut) + "\n");

  // Two slots naming one record.
  EXPECT_EQ(check(Fixture(f).edit_table(2, [&](GroupTable& g) { g.slots[35] = g.slots[34]; }).build()),
            at(r0) + "record of table 2, slot 35 (Address Book, Content Search Column Info): same offset as record of "
                     "table 2, slot 34 (Address Book, Content Column Info)\n");
}

TEST(Check, ARecordLongerThanItsSlotOverlapsTheNext) {
  // The first record's slot claims 30 bytes more, over the next record; its
  // CRC is made to match the longer span so the overlap is the only fault.
  const std::vector<std::uint8_t> bytes = base().build();
  const std::uint32_t r0 = base().record_offset(0), r1 = base().record_offset(1);
  const std::uint32_t crc = crc32_update(bytes.data() + r0 + 20, 70, 0);
  Fixture f;
  f.record({.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7), .crc = crc, .slot_length = 70});
  f.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
  f.record({.table = 0, .slot = 9, .data = std::vector<std::uint8_t>(12, 5), .status = 0xFFFF, .in_slot = false});
  f.record({.table = 3, .slot = 10, .data = std::vector<std::uint8_t>(30, 3)});
  EXPECT_EQ(check(f.build()), at(r1) +
                                  "record of table 0, slot 3 (Options, Quick Icon): overlaps record of table 2, "
                                  "slot 34 (Address Book, Content Column Info)\n");
}

TEST(Check, TheChain) {
  const Fixture f = base();
  const std::uint32_t r0 = f.record_offset(0), r1 = f.record_offset(1), r2 = f.record_offset(2),
                      r3 = f.record_offset(3);
  auto with = [&](int index, auto change) {
    Fixture g;
    std::vector<RecordSpec> specs = {
        {.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7)},
        {.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)},
        {.table = 0, .slot = 9, .data = std::vector<std::uint8_t>(12, 5), .status = 0xFFFF, .in_slot = false},
        {.table = 3, .slot = 10, .data = std::vector<std::uint8_t>(30, 3)}};
    change(specs[static_cast<std::size_t>(index)]);
    for (auto& s : specs) g.record(s);
    return g.build();
  };
  EXPECT_EQ(check(with(2, [&](RecordSpec& s) { s.prev = r0; })),
            at(r2) + "chain: prev " + std::to_string(r0) + ", expected " + std::to_string(r1) + "\n");
  EXPECT_EQ(check(with(3, [&](RecordSpec& s) { s.next = 999999; })), at(r3) + "chain: next 999999 lies outside the file\n");
  // Loops of every shape: into the middle, back to the first, onto itself.
  for (const std::uint32_t back : {r1, r0, r3}) {
    EXPECT_EQ(check(with(3, [&](RecordSpec& s) { s.next = back; })),
              at(r3) + "chain: next " + std::to_string(back) + " returns to a record already on the chain\n");
  }
  EXPECT_EQ(check(Fixture(f).edit_header([&](FileHeader& h) { h.last_record = r2; }).build()),
            "  0        chain: ends at " + std::to_string(r3) + ", expected the last record " + std::to_string(r2) + "\n");
  EXPECT_EQ(check(Fixture(f).edit_header([](FileHeader& h) { h.record_count = 9; }).build()),
            "  0        chain: 4 records on the chain, expected the record count 9\n");
  EXPECT_EQ(check(with(1, [](RecordSpec& s) { s.on_chain = false; })),
            at(r1) + "record of table 0, slot 3 (Options, Quick Icon): not on the chain\n");
  EXPECT_EQ(check(with(1, [](RecordSpec& s) { s.in_slot = false; })),
            at(r1) + "chain: live record ID 3 (0x0003) that no slot names (orphaned)\n");
  EXPECT_EQ(check(Fixture().edit_header([](FileHeader& h) { h.first_record = 999999; }).build()),
            "  0        chain: first record 999999 lies outside the file\n");
}

// Sixty records on one chain. One broken link is named once, with where the
// walk from each end stops; the records behind the break are reached going
// back, so none of them is "not on the chain".
TEST(Check, OneBrokenLinkIsOneBreak) {
  Fixture f;
  for (int t = 1; t <= 6; ++t) {
    for (int s = 0; s < 10; ++s) f.record({.table = t, .slot = s, .data = std::vector<std::uint8_t>(8, 1)});
  }
  const std::uint32_t r9 = f.record_offset(9), r10 = f.record_offset(10);
  const std::string broken = check(Fixture(f).damage(put_u32_at(r9 + 8, 999999)).build());
  EXPECT_EQ(broken, "  0        chain: 10 records on the chain, expected the record count 60\n" + at(r9) +
                        "chain: next 999999 lies outside the file\n" + at(r9) + "chain: broken after the record at " +
                        std::to_string(r9) + "; going back from the last record comes as far as the record at " +
                        std::to_string(r10) + "\n");
  // When the walk back cannot start either, the line says so.
  const std::string both = check(Fixture(f)
                                     .damage(put_u32_at(r9 + 8, 999999))
                                     .edit_header([](FileHeader& h) { h.last_record = 999999; })
                                     .build());
  EXPECT_NE(both.find("chain: broken after the record at " + std::to_string(r9) +
                      "; going back from the last record reaches no record\n"),
            std::string::npos)
      << both;
}

// A file cut short: one line says where it ends and how much lies past it;
// no line for each record past the end, nor "not on the chain" for them.
TEST(Check, AFileCutShortIsOneLine) {
  Fixture f;
  for (int s = 0; s < 20; ++s) f.record({.table = 1, .slot = s, .data = std::vector<std::uint8_t>(8, 1)});
  const std::uint32_t cut = f.record_offset(5) + 3;
  const std::string text = check(Fixture(f).damage(truncate_to(cut)).build());
  EXPECT_NE(text.find(at(cut) + "file: ends at offset " + std::to_string(cut) + ": 0 table(s) and 15 record(s) run past its end\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("run past the end of the file"), std::string::npos) << text;
  EXPECT_EQ(text.find("not on the chain"), std::string::npos) << text;
  // One record past the end is named on its own.
  const std::string one = check(Fixture(f).edit_table(1, [](GroupTable& g) { g.slots[40] = {900000, 8}; }).build());
  EXPECT_NE(one.find("28 bytes at 900000 run past the end of the file at "), std::string::npos) << one;
}

TEST(Check, DeletedRecordBookkeeping) {
  const Fixture f = base();
  const std::uint32_t r1 = f.record_offset(1), r2 = f.record_offset(2);
  EXPECT_EQ(check(Fixture(f).edit_header([](FileHeader& h) { h.first_deleted = 0; }).build()),
            "  0        header: first deleted 0, expected a deleted record such as " + std::to_string(r2) + "\n");
  EXPECT_EQ(check(Fixture(f).edit_header([&](FileHeader& h) { h.first_deleted = r1; }).build()),
            "  0        header: first deleted " + std::to_string(r1) + " names no deleted record on the chain\n");
  Fixture none;
  none.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
  EXPECT_EQ(check(none.edit_header([](FileHeader& h) { h.first_deleted = 500; }).build()),
            "  0        header: first deleted 500, expected 0 (no record on the chain is deleted)\n");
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
