// Restoring a deleted record with /u /g /t: a deletion of every record of
// the example file undone byte for byte; the copy that comes back of several;
// each refusal, with the file left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/format.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/memory_fs.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::Fixture;
using test::kBanner;
using test::run_in_process;
using test::RunResult;

std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + 11 * i);
  return v;
}

// A field of a whole file, which must hold it.
std::uint32_t le32(const std::vector<std::uint8_t>& f, std::size_t at) {
  EXPECT_LE(at + 4, f.size());
  return at + 4 <= f.size() ? get_u32(f.data() + at) : 0;
}
std::uint16_t le16(const std::vector<std::uint8_t>& f, std::size_t at) {
  EXPECT_LE(at + 2, f.size());
  return at + 2 <= f.size() ? get_u16(f.data() + at) : 0;
}

std::vector<std::string> undelete_args(const std::string& group, const std::string& type, const std::string& path) {
  return {"/u", "/g", group, "/t", type, path};
}

class UndeleteTest : public ::testing::Test {
 public:
  std::string write(const std::vector<std::uint8_t>& bytes) {
    original = bytes;
    return path = dir.write("dorvel.cfg", original);
  }
  std::vector<std::uint8_t> file() const { return test::read_file(path); }

  test::TempDir dir;
  std::string path;
  std::vector<std::uint8_t> original;
};

// --- Round trips --------------------------------------------------------------

// Every record of the example file, deleted by its table and slot numbers and
// restored: the file is the example's again, byte for byte.
TEST_F(UndeleteTest, EveryRecordOfTheExampleDeletedAndRestoredGivesTheFileBack) {
  const std::vector<std::uint8_t> example = test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg");
  int restored = 0;
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t table_at = le32(example, 24 + 4 * static_cast<std::size_t>(t));
    for (int s = 0; s < SLOT_COUNT; ++s) {
      const std::uint32_t offset = le32(example, table_at + 6 * static_cast<std::size_t>(s));
      if (offset == 0) continue;
      SCOPED_TRACE("table " + std::to_string(t) + ", slot " + std::to_string(s));
      write(example);
      const std::string g = std::to_string(t), ty = std::to_string(s);
      ASSERT_EQ(run_in_process({"/d", "/g", g, "/t", ty, path}).status, 0);
      ASSERT_NE(file(), example);
      const RunResult r = run_in_process(undelete_args(g, ty, path));
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find(" restored from offset " + std::to_string(offset) + ".\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(file(), example);
      EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
      ++restored;
    }
  }
  EXPECT_EQ(restored, 70);  // the two records deleted already come back below
}

// The records deleted already in the example come back too, and with both
// back nothing is left deleted: the header counts none and names none.
TEST_F(UndeleteTest, TheExamplesDeletedRecordsComeBackAndTheCheckFindsNothing) {
  write(test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"));
  ASSERT_EQ(le32(original, 20), 12848u);
  RunResult r = run_in_process(undelete_args("Search", "Content Column Info", path));
  EXPECT_EQ(r.out, kBanner + "Record ID 16418, group \"Search\", type \"Content Column Info\" restored from offset "
                             "12848.\n");
  const std::vector<std::uint8_t> first = file();
  EXPECT_EQ(le32(first, 20), 16294u);  // the next deleted record on the chain
  EXPECT_EQ(le32(first, 8), 158u - 120);
  r = run_in_process(undelete_args("6", "49", path));
  EXPECT_EQ(r.out, kBanner + "Record ID 24625, group \"Message\", type \"Header Window Position\" restored from "
                             "offset 16294.\n");
  EXPECT_EQ(le32(file(), 20), 0u);
  EXPECT_EQ(le32(file(), 8), 0u);
  EXPECT_EQ(run_in_process({"/c", path}).status, 0);
}

// --- Which copy comes back ------------------------------------------------------

// Three deleted copies of Options, Font on the chain, one of them with the
// highest version; a tie goes to the last met. first_deleted names the
// first copy, so it moves on to the next deleted record on the chain.
TEST_F(UndeleteTest, TheHighestVersionComesBackAndOnATieTheLastMet) {
  struct Case {
    const char* name;
    std::uint16_t versions[3];
    std::size_t comes_back;  // which of the three copies
  };
  const Case cases[] = {{"HighestInTheMiddle", {2, 5, 3}, 1}, {"TieOfTheFirstTwo", {4, 4, 1}, 1}, {"AllAlike", {1, 1, 1}, 2},
                        {"HighestFirst", {5, 1, 2}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.record({.table = 1, .slot = 1, .data = bytes_of(30, 0x41)});  // Mailbox, Generic Window Position
    for (std::size_t i = 0; i < 3; ++i) {
      f.record({.table = 0, .slot = 0, .data = bytes_of(40 + 10 * i, static_cast<std::uint8_t>(0x10 * i)),
                .status = 0xFFFF, .version = c.versions[i], .in_slot = false});
    }
    f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});  // Options, Quick Icon
    write(f.build());
    const std::uint32_t at = f.record_offset(1 + c.comes_back);
    const RunResult r = run_in_process(undelete_args("Options", "Font", path));
    EXPECT_EQ(r.out, kBanner + "Record ID 0, group \"Options\", type \"Font\" restored from offset " +
                         std::to_string(at) + ".\n");
    const std::vector<std::uint8_t> now = file();
    const std::uint32_t table0 = f.table_offset(0);
    EXPECT_EQ(le32(now, table0), at);
    EXPECT_EQ(std::size_t{le16(now, table0 + 4)}, 40 + 10 * c.comes_back);
    EXPECT_EQ(le16(now, at + 6), 0u);
    EXPECT_EQ(std::size_t{le32(now, 8)}, le32(original, 8) - 20 - (40 + 10 * c.comes_back));
    EXPECT_EQ(le32(now, 20), f.record_offset(c.comes_back == 0 ? 2 : 1));
    // Only the status word, the table and the header changed.
    for (std::size_t i = 0; i < now.size(); ++i) {
      const bool planned = i < FILE_HEADER_SIZE || (i >= table0 && i < table0 + GROUP_TABLE_SIZE) || i == at + 6 ||
                           i == at + 7;
      if (!planned) {
        ASSERT_EQ(now[i], original[i]) << "byte " << i;
      }
    }
  }
}

// The length a slot gets is the largest that the data CRC proves: a block
// longer than the record (here up to the end of the file, past bytes the
// record never held) still gives the record's own length.
TEST_F(UndeleteTest, TheLengthIsTheLongestTheDataCrcProves) {
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});
  f.record({.table = 0, .slot = 0, .data = bytes_of(40, 0x05), .status = 0xFFFF, .in_slot = false});
  f.damage([](std::vector<std::uint8_t>& b) { b.insert(b.end(), 30, 0x5A); });
  write(f.build());
  const RunResult r = run_in_process(undelete_args("0", "0", path));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(le16(file(), f.table_offset(0) + 4), 40u);
  EXPECT_EQ(le32(file(), 8), 0u);
}

// --- The deleted size -----------------------------------------------------------

// The example with its Size of Deleted set to 0xFFFFFFF0, the header's CRC
// made right. /d stops the field at 0xFFFFFFFF and /u takes Save Path's 70
// bytes from that, so the round trip does not hold on a file the check does
// not find clean; once plain /r has set the field from the chain (the
// example again), /d then /u gives the file back.
TEST_F(UndeleteTest, ADeletedSizeTheCheckFindsWrongIsNoRoundTripUntilTheRepairSetsIt) {
  const std::vector<std::uint8_t> example = test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg");
  std::vector<std::uint8_t> damaged = example;
  put_u32(damaged.data() + 8, 0xFFFFFFF0u);
  put_u32(damaged.data() + 112, crc32_update(damaged.data(), 112, 0));
  write(damaged);
  ASSERT_EQ(run_in_process({"/d", "/g", "Options", "/t", "Save Path", path}).status, 0);
  EXPECT_EQ(le32(file(), 8), 0xFFFFFFFFu);
  ASSERT_EQ(run_in_process(undelete_args("Options", "Save Path", path)).status, 0);
  EXPECT_EQ(le32(file(), 8), 0xFFFFFFFFu - 70);
  const RunResult check = run_in_process({"/c", path});
  EXPECT_NE(check.out.find("header: deleted size 4294967225, expected 158 (the deleted records on the chain)\n"),
            std::string::npos)
      << check.out;

  const RunResult repair = run_in_process({"/r", path});
  EXPECT_EQ(repair.status, 1) << repair.out;
  EXPECT_EQ(file(), example);
  ASSERT_EQ(run_in_process({"/d", "/g", "Options", "/t", "Save Path", path}).status, 0);
  EXPECT_EQ(le32(file(), 8), 158u + 70);
  ASSERT_EQ(run_in_process(undelete_args("Options", "Save Path", path)).status, 0);
  EXPECT_EQ(file(), example);
}

// A restore takes away what the check counts of the record: zero data under
// a CRC of 0 with zero bytes after them prove the whole block, which is the
// length the slot gets back and what leaves the deleted size.
TEST_F(UndeleteTest, ARestoreTakesAwayWhatTheCheckCounts) {
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});
  f.record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(40, 0), .status = 0xFFFF, .in_slot = false});
  const std::uint32_t next = f.record_offset(1) + 20 + 40 + 16;  // 16 zero bytes between
  f.record({.table = 0, .slot = 5, .data = bytes_of(12, 0x41), .at = next});
  f.edit_header([](FileHeader& h) { h.deleted_size = 20 + 56 + 100; });
  write(f.build());
  const RunResult r = run_in_process(undelete_args("0", "0", path));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(le16(file(), f.table_offset(0) + 4), 56u);
  EXPECT_EQ(le32(file(), 8), 100u);
}

// --- Refusals -------------------------------------------------------------------

// A file with Options, Font deleted (its data 40 bytes) and the records
// around it; the cases change it.
Fixture with_font_deleted(std::function<void(Fixture&)> more = nullptr, std::optional<std::uint32_t> crc = {}) {
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});  // Options, Quick Icon
  f.record({.table = 0, .slot = 0, .data = bytes_of(40, 0x05), .status = 0xFFFF, .crc = crc, .in_slot = false});
  f.record({.table = 1, .slot = 1, .data = bytes_of(30, 0x41)});  // Mailbox, Generic Window Position
  if (more) more(f);
  return f;
}
constexpr std::size_t kDeleted = 1;

struct RefusalCase {
  const char* name;
  std::function<Fixture()> fixture;
  std::vector<std::string> address;  // /g and /t
  std::string line;                  // after "Unable to restore record ID ..., group ..., type ... : "
  std::string outcome;
};

class UndeleteRefused : public UndeleteTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UndeleteRefused, SaysWhyAndWritesNothing) {
  const RefusalCase& c = GetParam();
  const Fixture f = c.fixture();
  write(f.build());
  std::string line = c.line;
  const std::string at = std::to_string(f.record_offset(kDeleted));
  for (std::size_t p; (p = line.find("@")) != std::string::npos;) line.replace(p, 1, at);
  const RunResult r = run_in_process(undelete_args(c.address[0], c.address[1], path));
  EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
  EXPECT_NE(r.out.find("Unable to restore record ID "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.find(" : ") + 3), line);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), original);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));

  const RunResult j = run_in_process({"/j", "/u", "/g", c.address[0], "/t", c.address[1], path});
  ASSERT_EQ(test::json_document_problem(j.out), "") << j.out;
  const test::Json doc = test::Json::parse(j.out);
  EXPECT_EQ(doc["command"], "undelete");
  EXPECT_EQ(doc["result"]["outcome"], c.outcome);
  EXPECT_EQ(doc["result"]["exit"], 1);
  EXPECT_EQ(file(), original);
}

std::uint32_t data_crc(std::size_t n, std::uint8_t first) {
  const std::vector<std::uint8_t> d = bytes_of(n, first);
  return crc32_update(d.data(), d.size(), 0);
}

std::string hex8(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08x", v);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Store, UndeleteRefused,
    ::testing::Values(
        RefusalCase{"TableNotInTheFile", [] { return with_font_deleted(); }, {"Rules", "Generic Pane Info"},
                    "table 5 is not in the file; nothing was changed.\n", "not-found"},
        RefusalCase{"HeaderCrc",
                    [] { return with_font_deleted([](Fixture& f) { f.damage(test::wrong_header_crc()); }); },
                    {"Options", "Font"}, "the file header or its table fails its CRC; run /c.\n", "crc-fails"},
        RefusalCase{"TableCrc",
                    [] {
                      return with_font_deleted([](Fixture& f) { f.damage(test::wrong_table_crc(f.table_offset(0))); });
                    },
                    {"Options", "Font"}, "the file header or its table fails its CRC; run /c.\n", "crc-fails"},
        RefusalCase{"SlotTaken", [] { return with_font_deleted(); }, {"Options", "Quick Icon"},
                    "a live record holds its slot.\n", "slot-taken"},
        RefusalCase{"NoDeletedCopy", [] { return with_font_deleted(); }, {"Mailbox", "Generic Pane Info"},
                    "no deleted record of it lies on the chain.\n", "no-deleted-copy"},
        // A deleted copy off the chain, and a live record of another ID on it,
        // are no copies.
        RefusalCase{"CopyOffTheChain",
                    [] {
                      Fixture f;
                      f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});
                      f.record({.table = 0, .slot = 0, .data = bytes_of(40, 0x05), .status = 0xFFFF,
                                .in_slot = false, .on_chain = false});
                      return f;
                    },
                    {"Options", "Font"}, "no deleted record of it lies on the chain.\n", "no-deleted-copy"},
        // A live record whose data runs on into the deleted one's.
        RefusalCase{"OverlapsALiveRecord",
                    [] {
                      Fixture f;
                      f.record({.table = 0, .slot = 3, .data = bytes_of(40, 0x31), .at = 990});
                      f.record({.table = 0, .slot = 0, .data = bytes_of(40, 0x05), .at = 1000, .status = 0xFFFF,
                                .in_slot = false});
                      return f;
                    },
                    {"Options", "Font"}, "the deleted record at offset 1000 overlaps another structure; nothing "
                                         "was changed.\n", "overlaps"},
        // A table that lies inside the deleted record's data.
        RefusalCase{"OverlapsATable",
                    [] { return with_font_deleted([](Fixture& f) { f.table(5, f.record_offset(kDeleted) + 30); }); },
                    {"Options", "Font"}, "the deleted record at offset @ overlaps another structure; nothing was "
                                         "changed.\n", "overlaps"},
        // Its block ends at its next link, which lies behind it: no file
        // holds such a block.
        RefusalCase{"BlockOutsideTheFile",
                    [] {
                      Fixture f;
                      f.table(0).table(1);
                      f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});
                      f.record({.table = 0, .slot = 0, .data = bytes_of(40, 0x05), .status = 0xFFFF,
                                .next = f.record_offset(0), .in_slot = false});
                      f.record({.table = 1, .slot = 1, .data = bytes_of(30, 0x41)});
                      return f;
                    },
                    {"Options", "Font"}, "the deleted record at offset @ overlaps another structure; nothing was "
                                         "changed.\n", "overlaps"},
        RefusalCase{"DataCrc", [] { return with_font_deleted(nullptr, 0x12345678u); }, {"Options", "Font"},
                    "the deleted record at offset @ fails its data CRC (" + hex8(data_crc(40, 0x05)) +
                        ", expected 0x12345678); nothing was changed.\n",
                    "crc-fails"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// --- Reports ----------------------------------------------------------------------

// The document of a restore names the record as a deletion's does, with the
// offset and length it comes back with; the dump marks as restorable only
// the copy /u would restore.
TEST_F(UndeleteTest, TheDocumentsNameTheRestoredRecordAndTheRestorableCopy) {
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});
  f.record({.table = 0, .slot = 0, .data = bytes_of(40, 0x05), .status = 0xFFFF, .version = 1, .in_slot = false});
  f.record({.table = 0, .slot = 0, .data = bytes_of(20, 0x07), .status = 0xFFFF, .version = 2, .in_slot = false});
  f.record({.table = 0, .slot = 5, .data = bytes_of(20, 0x09), .status = 0xFFFF, .crc = 7, .in_slot = false});
  write(f.build());
  const RunResult dump = run_in_process({"/j", "/s", path});
  ASSERT_EQ(test::json_document_problem(dump.out), "") << dump.out;
  std::vector<std::pair<std::uint64_t, bool>> marked;
  const test::Json dumped = test::Json::parse(dump.out);
  for (const auto& d : dumped["deleted"]) {
    marked.emplace_back(d["position"].get<std::uint64_t>(), d["restorable"].get<bool>());
  }
  const std::vector<std::pair<std::uint64_t, bool>> expected = {
      {f.record_offset(3), false}, {f.record_offset(2), true}, {f.record_offset(1), false}};
  EXPECT_EQ(marked, expected);

  const RunResult r = run_in_process({"/j", "/u", "/g", "Options", "/t", "Font", path});
  ASSERT_EQ(test::json_document_problem(r.out), "") << r.out;
  const test::Json doc = test::Json::parse(r.out);
  EXPECT_EQ(doc["command"], "undelete");
  EXPECT_EQ(doc["record"], test::Json::parse(R"({"table":0,"slot":0,"group":"Options","type":"Font","offset":)" +
                                             std::to_string(f.record_offset(2)) + R"(,"length":20})"));
  EXPECT_EQ(doc["result"]["outcome"], "restored");
  EXPECT_EQ(doc["result"]["exit"], 0);
}

// A restore whose report cannot be written says on standard error that the
// record was restored, so that a script does not try again.
#if !defined(_WIN32)
TEST_F(UndeleteTest, AnOutputLostAfterARestoreSaysTheRecordWasRestored) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  write(with_font_deleted().build());
  const RunResult r = run_in_process({"/u", "/g", "Options", "/t", "Font", "/o", "/dev/full", path});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "KALVERO: cannot write the output (No space left on device); the record was restored.\n");
  EXPECT_NE(file(), original);
}
#endif

}  // namespace
}  // namespace kalvero
