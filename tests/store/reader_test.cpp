// The one reader of the file's structures: what it gives for a structure
// read in full, cut short by the end of the file or by a failing read, and
// that an offset naming no position is never read at all. Every read goes
// through a counting file system, so a test says exactly which reads were
// made.
#include "store/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/faulty_fs.h"
#include "support/fixture.h"

namespace kalvero {
namespace {

using test::FaultyFileSystem;
using test::FileOp;
using test::Fixture;

std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + 7 * i);
  return v;
}

// Table 0 with two records; the second lies last in the file.
Fixture two_records() {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = bytes_of(10, 0x10)});
  f.record({.table = 0, .slot = 5, .data = bytes_of(40, 0x40)});
  return f;
}

// Whether `got` holds the file's bytes from `at` as far as `n`, and zeros
// after them.
template <typename Bytes>
::testing::AssertionResult holds(const Bytes& got, const std::vector<std::uint8_t>& file, std::size_t at,
                                 std::size_t n) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::uint8_t expected = i < n ? file.at(at + i) : 0;
    if (got[i] != expected) return ::testing::AssertionFailure() << "byte " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

class ReaderTest : public ::testing::Test {
 protected:
  File* open(const std::vector<std::uint8_t>& bytes) {
    file = bytes;
    handle = fs.open(dir.write("dorvel.cfg", bytes), OpenMode::ReadOnly);
    fs.reset_counts();
    return handle.get();
  }
  // The reads since the last call, as "read 116 at 0".
  std::vector<std::string> reads() {
    std::vector<std::string> v;
    for (const test::FileEvent& e : fs.events()) v.push_back(e.describe());
    fs.reset_counts();
    return v;
  }

  test::TempDir dir;
  FaultyFileSystem fs;
  std::unique_ptr<File> handle;
  std::vector<std::uint8_t> file;
};

TEST_F(ReaderTest, TheFileHeaderAndItsCrc) {
  File* f = open(two_records().build());
  FileHeaderRead r = read_file_header(f);
  EXPECT_EQ(reads(), std::vector<std::string>{"read 116 at 0"});
  EXPECT_TRUE(r.whole());
  EXPECT_TRUE(holds(r.bytes, file, 0, FILE_HEADER_SIZE));
  EXPECT_EQ(r.header.encode(), r.bytes);
  EXPECT_EQ(r.verdict, CrcVerdict::Matches);
  EXPECT_EQ(r.crc, r.header.crc);

  f = open(two_records().damage(test::wrong_header_crc()).build());
  r = read_file_header(f);
  EXPECT_EQ(r.verdict, CrcVerdict::Differs);
  EXPECT_EQ(r.header.crc, get_u32(file.data() + 112));
  EXPECT_EQ(r.crc, crc32_update(file.data(), 112, 0));

  // Cut short: what is there, zeros after it, and no verdict.
  f = open(two_records().damage(test::truncate_to(50)).build());
  r = read_file_header(f);
  EXPECT_EQ(r.got, 50u);
  EXPECT_TRUE(holds(r.bytes, file, 0, 50));
  EXPECT_EQ(r.verdict, CrcVerdict::Unread);
  EXPECT_EQ(r.crc, 0u);

  EXPECT_EQ(read_file_header(nullptr).got, 0u);
}

TEST_F(ReaderTest, ATableReadInFullHasItsCrcVerdict) {
  const Fixture f = two_records();
  const std::uint32_t t0 = f.table_offset(0);
  TableRead r = read_table(open(f.build()), t0);
  EXPECT_EQ(reads(), std::vector<std::string>{"read 776 at " + std::to_string(t0)});
  EXPECT_TRUE(r.whole());
  EXPECT_TRUE(holds(r.bytes, file, t0, GROUP_TABLE_SIZE));
  EXPECT_EQ(r.table.encode(), r.bytes);
  EXPECT_EQ(r.verdict, CrcVerdict::Matches);
  EXPECT_EQ(r.table.slots[5].offset, f.record_offset(1));

  r = read_table(open(Fixture(f).damage(test::wrong_table_crc(t0)).build()), t0);
  EXPECT_EQ(r.verdict, CrcVerdict::Differs);
  EXPECT_EQ(r.table.crc, get_u32(file.data() + t0 + 772));
  EXPECT_EQ(r.crc, crc32_update(file.data() + t0, 772, 0));
}

// A table the end of the file cuts: the slots read in full are those whose
// six bytes all came, and there is no verdict even when only the CRC is
// missing.
TEST_F(ReaderTest, ATableCutShortTrustsTheSlotsReadInFull) {
  const Fixture f = two_records();
  const std::uint32_t t0 = f.table_offset(0);
  for (const std::size_t inside : {0u, 5u, 6u, 11u, 12u, 767u, 768u, 771u, 775u}) {
    SCOPED_TRACE(inside);
    const TableRead r = read_table(open(Fixture(f).damage(test::truncate_to(t0 + inside)).build()), t0);
    EXPECT_EQ(r.got, inside);
    EXPECT_TRUE(holds(r.bytes, file, t0, inside));
    EXPECT_EQ(r.table.encode(), r.bytes);
    EXPECT_EQ(r.verdict, CrcVerdict::Unread);
    for (int s = 0; s < SLOT_COUNT; ++s) ASSERT_EQ(r.slot_read(s), 6u * s + 6 <= inside) << "slot " << s;
  }
  const TableRead r = read_table(open(f.build()), t0);
  EXPECT_FALSE(r.slot_read(-1));
  EXPECT_FALSE(r.slot_read(SLOT_COUNT + 1));
}

TEST_F(ReaderTest, OffsetsThatNameNoPositionAreNeverRead) {
  File* f = open(two_records().build());
  for (const std::uint32_t at : {0u, 0x80000000u, 0xFFFFFF00u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(at);
    const TableRead t = read_table(f, at);
    EXPECT_EQ(t.got, 0u);
    EXPECT_EQ(t.verdict, CrcVerdict::Unread);
    EXPECT_EQ(t.bytes, GroupTable::Bytes{});
    const RecordRead r = read_record(f, at, 30);
    EXPECT_EQ(r.header_got, 0u);
    EXPECT_EQ(r.header_bytes, RecordHeader::Bytes{});
    EXPECT_EQ(r.data_size, 0u);
    EXPECT_NE(r.data, nullptr);
    EXPECT_EQ(read_record_header(f, at).header_got, 0u);
    EXPECT_TRUE(reads().empty());
  }
  EXPECT_EQ(read_record(nullptr, 200, 10).data_size, 0u);
}

// A record as far as it can be read: cut by the end of the file in its data
// or in its header, asked for with a length longer than the file holds, of
// length 0, or cut by a read that fails midway.
struct RecordCase {
  const char* name;
  int cut;                 // bytes of the last record left in the file; -1: none cut
  std::uint16_t length;    // asked for
  bool data_read_fails;    // the read of the data comes up short
  std::size_t header_got;
  std::uint32_t data_size;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class ReaderRecord : public ReaderTest, public ::testing::WithParamInterface<RecordCase> {
 protected:
  // The file of the case, open, its second read made to fail where the case
  // says; `at` the record's offset.
  File* open_case(const RecordCase& c, std::uint32_t& at) {
    Fixture f = two_records();
    at = f.record_offset(1);
    if (c.cut >= 0) f.damage(test::truncate_to(at + static_cast<std::uint32_t>(c.cut)));
    File* h = open(f.build());
    if (c.data_read_fails) fs.fail_nth_of(FileOp::ReadAt, 2);
    return h;
  }
};

TEST_P(ReaderRecord, GivesTheHeaderTheBytesAndTheDataThatCame) {
  const RecordCase& c = GetParam();
  std::uint32_t at = 0;
  File* h = open_case(c, at);
  const RecordRead r = read_record(h, at, c.length);
  std::vector<std::string> expected = {"read 20 at " + std::to_string(at)};
  if (c.length > 0) {
    expected.push_back("read " + std::to_string(c.length) + " at " + std::to_string(at + 20) +
                       (c.data_read_fails ? " (failed)" : ""));
  }
  EXPECT_EQ(reads(), expected);
  EXPECT_EQ(r.header_got, c.header_got);
  EXPECT_EQ(r.header_whole(), c.header_got == RECORD_HEADER_SIZE);
  EXPECT_TRUE(holds(r.header_bytes, file, at, c.header_got));
  EXPECT_EQ(r.header.encode(), r.header_bytes);
  ASSERT_EQ(r.data_size, c.data_size);
  ASSERT_NE(r.data, nullptr);
  EXPECT_TRUE(holds(r.data_bytes(), file, at + 20, c.data_size));
  if (c.header_got == RECORD_HEADER_SIZE) {
    EXPECT_EQ(r.header.record_id, 5u);
  }
  // The header alone is the same read.
  const RecordHeaderRead alone = read_record_header(h, at);
  EXPECT_EQ(alone.header_bytes, r.header_bytes);
  EXPECT_EQ(alone.header_got, r.header_got);
}

// The check's read of the same record: the same header, as many data bytes,
// and their CRC in place of them.
TEST_P(ReaderRecord, TheChecksReadGivesTheCrcOfTheSameData) {
  const RecordCase& c = GetParam();
  std::uint32_t at = 0;
  File* h = open_case(c, at);
  const RecordCrcRead r = read_record_crc(h, at, c.length);
  EXPECT_EQ(r.header_got, c.header_got);
  EXPECT_TRUE(holds(r.header_bytes, file, at, c.header_got));
  EXPECT_EQ(r.header.encode(), r.header_bytes);
  ASSERT_EQ(r.data_size, c.data_size);
  const std::uint8_t* data = file.data() + std::min<std::size_t>(file.size(), at + 20);
  EXPECT_EQ(r.data_crc, crc32_update(data, c.data_size, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Store, ReaderRecord,
    ::testing::Values(RecordCase{"Whole", -1, 40, false, 20, 40},
                      RecordCase{"LengthZero", -1, 0, false, 20, 0},
                      RecordCase{"LongerThanTheFile", -1, 300, false, 20, 40},
                      RecordCase{"CutInItsData", 23, 40, false, 20, 3},
                      RecordCase{"CutAfterItsHeader", 20, 40, false, 20, 0},
                      RecordCase{"CutInItsHeader", 7, 40, false, 7, 0},
                      RecordCase{"DataReadFailing", -1, 40, true, 20, 20}),
    [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kalvero
