#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "support/fixture.h"
#include "support/memory_fs.h"
#include "store/proven.h"

namespace kalvero {
using namespace test;
namespace {

const std::string kExample = KALVERO_SOURCE_DIR "/examples/dorvel.cfg";
// Where the example keeps table 0, and Options, Save Path (its slot 15: 50
// data bytes after the header at 12532).
constexpr std::size_t kTable0 = 116;
constexpr std::uint32_t kSavePath = 12532;

std::vector<ProvenRecord> proven_in(const std::vector<std::uint8_t>& bytes) {
  MemoryFileSystem fs;
  fs.files["/mem/dorvel.cfg"] = bytes;
  std::unique_ptr<File> file = fs.open("/mem/dorvel.cfg", OpenMode::ReadOnly);
  return find_proven_records(*file, bytes.size());
}

std::set<std::uint32_t> offsets(const std::vector<ProvenRecord>& records) {
  std::set<std::uint32_t> at;
  for (const ProvenRecord& r : records) at.insert(r.offset);
  return at;
}

const ProvenRecord* at(const std::vector<ProvenRecord>& records, std::uint32_t offset) {
  const auto it = std::find_if(records.begin(), records.end(), [&](const ProvenRecord& r) { return r.offset == offset; });
  return it == records.end() ? nullptr : &*it;
}

// The example proves every record its slots name, at the slot's length, and
// its two deleted records at the lengths their data prove (18 and 100: the
// 158 bytes of its Size of Deleted, with their headers).
TEST(ProvenRecords, TheExampleProvesEveryRecordItHolds) {
  const std::vector<ProvenRecord> proven = proven_in(read_file(kExample));
  std::size_t named = 0;
  std::multiset<std::uint16_t> deleted;
  for (const ProvenRecord& r : proven) {
    if (r.named()) {
      EXPECT_TRUE(r.at_slot_length) << r.offset;
      EXPECT_TRUE(r.live()) << r.offset;
      ++named;
    } else {
      EXPECT_FALSE(r.live()) << r.offset;
      deleted.insert(r.length);
    }
  }
  EXPECT_EQ(named, 70u);
  EXPECT_EQ(deleted, (std::multiset<std::uint16_t>{18, 100}));
}

// Damage that leaves every record where it was leaves every one proven, and
// what the damage puts in their way proves nothing.
TEST(ProvenRecords, DamageAroundTheRecordsTakesNoneAwayAndAddsNone) {
  const std::vector<std::uint8_t> example = read_file(kExample);
  const std::set<std::uint32_t> before = offsets(proven_in(example));
  struct Case {
    const char* what;
    Damage damage;
  };
  const Case cases[] = {
      // A next link 22 bytes into Options, Font's data, where 20 bytes read as
      // a live record header of ID 108 with links 0.
      {"a link into a record's data", put_u32_at(13282, 14689)},
      // A table's block over the records from 15808 on.
      {"a table over records", put_u32_at(24 + 4 * 13, 15808)},
      // Two tables named at one offset.
      {"two entries name one table", put_u32_at(24 + 4 * 14, 1668)},
      // A slot's offset 7 bytes into its own record: the record is met on
      // the chain, and keeps its length.
      {"a slot's offset inside its record", put_u32_at(kTable0 + 6 * 2, 15570)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = example;
    c.damage(bytes);
    EXPECT_EQ(offsets(proven_in(bytes)), before);
  }
}

// Printer Device Names is met on the chain once its slot points 7 bytes into
// it: it is proven through the chain, with the length its data prove, and
// still belongs to the slot of its ID.
TEST(ProvenRecords, ARecordMetOnTheChainKeepsTheLengthItsDataProve) {
  std::vector<std::uint8_t> bytes = read_file(kExample);
  put_u32_at(kTable0 + 6 * 2, 15570)(bytes);
  const std::vector<ProvenRecord> proven = proven_in(bytes);
  const ProvenRecord* names = at(proven, 15563);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->length, 40);
  EXPECT_FALSE(names->at_slot_length);
  EXPECT_EQ(at(proven, 15570), nullptr);
}

// Zero data under a CRC of 0 pass at any length: a slot that names them
// proves them (a date of 0/0/1900 is a record), the chain alone does not.
TEST(ProvenRecords, ZeroDataAreProvenOnlyThroughTheirSlot) {
  std::vector<std::uint8_t> bytes = read_file(kExample);
  std::fill(bytes.begin() + kSavePath + 20, bytes.begin() + kSavePath + 70, std::uint8_t{0});
  put_u32_at(kSavePath + 16, 0)(bytes);
  const std::vector<ProvenRecord> proven = proven_in(bytes);
  const ProvenRecord* named = at(proven, kSavePath);
  ASSERT_NE(named, nullptr);
  EXPECT_TRUE(named->at_slot_length);
  EXPECT_EQ(named->length, 50);

  put_u32_at(kTable0 + 6 * 15, 0)(bytes);
  EXPECT_EQ(at(proven_in(bytes), kSavePath), nullptr);
}

// A whole record copied into another's data, its CRC made right, and a link
// that leads to it: it lies inside a proven record, and is none.
TEST(ProvenRecords, ARecordInsideAProvenRecordsDataIsNone) {
  std::vector<std::uint8_t> bytes = read_file(kExample);
  constexpr std::uint32_t kFont = 14647, kPrinterDeviceNames = 15563, kInside = kFont + 20 + 30;
  std::copy_n(bytes.begin() + kPrinterDeviceNames, 60, bytes.begin() + kInside);
  put_u32_at(kFont + 16, crc32_update(bytes.data() + kFont + 20, 150, 0))(bytes);
  put_u32_at(13282, kInside)(bytes);  // Spell Check's next link
  const std::vector<ProvenRecord> proven = proven_in(bytes);
  EXPECT_NE(at(proven, kFont), nullptr);
  EXPECT_EQ(at(proven, kInside), nullptr);
}

// Twenty zero bytes are no record, wherever a link leads.
TEST(ProvenRecords, ZeroHeaderBytesAreNoRecord) {
  std::vector<std::uint8_t> bytes = read_file(kExample);
  const std::size_t end = bytes.size();
  bytes.resize(end + 40, 0);
  put_u32_at(16, static_cast<std::uint32_t>(end))(bytes);  // the chain's last record
  EXPECT_EQ(at(proven_in(bytes), static_cast<std::uint32_t>(end)), nullptr);
}

}  // namespace
}  // namespace kalvero
