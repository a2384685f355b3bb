// The store access layer: the opening checks, the header and tables it
// holds with their validity rules, and lookups by identifier; none of it
// ever writes, not even for a table the file lacks.
//
// Every file operation goes through a counting file system, so a test can
// say exactly which reads and writes a call made, and compare the whole file
// afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "store/store.h"
#include "support/faulty_fs.h"
#include "support/fixture.h"

namespace kalvero {
namespace {

using test::FaultyFileSystem;
using test::FileOp;
using test::Fixture;

std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
  return v;
}

// The first 116 bytes of a file, zero-padded when it is shorter.
FileHeader::Bytes header_bytes(const std::vector<std::uint8_t>& f, std::size_t size = FILE_HEADER_SIZE) {
  FileHeader::Bytes b{};
  std::copy_n(f.begin(), std::min({size, f.size(), b.size()}), b.begin());
  return b;
}

// Table 0 with records in slots 0 and 5, table 1 with a record in slot 1.
// The header's next_table_offset holds a value the store must never use.
Fixture standard_fixture() {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = bytes_of(10, 0x10)});
  f.record({.table = 0, .slot = 5, .data = bytes_of(7, 0x40)});
  f.record({.table = 1, .slot = 1, .data = bytes_of(30, 0x70)});
  f.edit_header([](FileHeader& h) { h.next_table_offset = 0x00ABCDEF; });
  return f;
}

class StoreTest : public ::testing::Test {
 protected:
  void write(const std::vector<std::uint8_t>& bytes) {
    original = bytes;
    path = dir.write("dorvel.cfg", bytes);
  }
  // Opens through the store and forgets the operations of the open itself.
  std::unique_ptr<File> open(OpenMode mode) {
    std::unique_ptr<File> h = store.store_open(mode);
    fs.reset_counts();
    return h;
  }
  std::vector<std::uint8_t> file() const { return test::read_file(path); }
  // The operations since the last reset, as "read 116 at 0" and so on.
  std::vector<std::string> events() const {
    std::vector<std::string> v;
    for (const test::FileEvent& e : fs.events()) v.push_back(e.describe());
    return v;
  }
  std::vector<std::string> take_events() {
    std::vector<std::string> v = events();
    fs.reset_counts();
    return v;
  }

  test::TempDir dir;
  FaultyFileSystem fs;
  std::string path = (dir.path() / "dorvel.cfg").string();
  Store store{fs, path};
  std::vector<std::uint8_t> original;
};

// --- Opening -------------------------------------------------------------

struct OpenCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool accepted;
};

std::vector<std::uint8_t> valid_file() { return standard_fixture().build(); }
std::vector<std::uint8_t> with(Fixture f, test::Damage d) { return f.damage(std::move(d)).build(); }

class StoreOpen : public StoreTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(StoreOpen, AcceptsOnlySignatureFCAndVersion2002) {
  write(GetParam().bytes);
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    SCOPED_TRACE(mode == OpenMode::ReadOnly ? "read-only" : "read-write");
    fs.reset_counts();
    std::unique_ptr<File> h = store.store_open(mode);
    EXPECT_EQ(h != nullptr, GetParam().accepted);
    if (h) {
      // The handle is left just past the version.
      EXPECT_EQ(h->tell(), std::optional<std::uint64_t>(4));
      EXPECT_EQ(fs.count(FileOp::Close), 0u);
      h->close();
    } else {
      // A rejected file's handle is closed, not just dropped.
      EXPECT_EQ(fs.count(FileOp::Close), 1u);
    }
    EXPECT_EQ(fs.count(FileOp::Write), 0u);
  }
  fs.reset_counts();
  EXPECT_EQ(store.store_probe(), GetParam().accepted);
  EXPECT_EQ(fs.count(FileOp::Close), 1u);  // the probe's handle is closed either way
  EXPECT_EQ(file(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreOpen,
    ::testing::Values(OpenCase{"Valid", valid_file(), true},
                      OpenCase{"Version2003", with(standard_fixture(), test::resealed_version(2003)), false},
                      OpenCase{"Version2001", with(standard_fixture(), test::resealed_version(2001)), false},
                      OpenCase{"SignatureReversed", with(standard_fixture(), test::resealed_signature(0x4643)), false},
                      // Only the first four bytes are checked on opening.
                      OpenCase{"FourBytesOnly", {'F', 'C', 0xD2, 0x07}, true},
                      OpenCase{"ThreeBytes", {'F', 'C', 0xD2}, false}, OpenCase{"OneByte", {'F'}, false},
                      OpenCase{"Empty", {}, false}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

TEST_F(StoreTest, MissingFileIsNotOpenedNorCreated) {
  EXPECT_EQ(store.store_open(OpenMode::ReadWrite), nullptr);
  EXPECT_EQ(store.store_open(OpenMode::ReadOnly), nullptr);
  EXPECT_FALSE(store.store_probe());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StoreTest, FailedOpenIsRejected) {
  write(valid_file());
  fs.fail_open(OpenMode::ReadWrite);
  EXPECT_EQ(store.store_open(OpenMode::ReadWrite), nullptr);
  EXPECT_NE(store.store_open(OpenMode::ReadOnly), nullptr);
}

TEST_F(StoreTest, Version2003IsAcceptedByLoadHeaderAlone) {
  write(with(standard_fixture(), test::resealed_version(2003)));
  ASSERT_EQ(store.store_open(OpenMode::ReadOnly), nullptr);
  std::unique_ptr<File> h = fs.open(path, OpenMode::ReadOnly);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(store.load_header(h.get()));
  EXPECT_TRUE(store.header_valid());
  EXPECT_EQ(store.header().version, 2003);
}

TEST_F(StoreTest, LoadHeaderRefusesVersionBelow2002AndWrongSignature) {
  for (const auto& damage : {test::resealed_version(2001), test::resealed_signature(0x4643)}) {
    write(with(standard_fixture(), damage));
    Store fresh(fs, path);
    std::unique_ptr<File> h = fs.open(path, OpenMode::ReadOnly);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(fresh.load_header(h.get()));
    EXPECT_FALSE(fresh.header_valid());
    // The store holds the bytes read all the same.
    EXPECT_EQ(fresh.header().encode(), header_bytes(original));
  }
}

// --- The caches ----------------------------------------------------------

TEST_F(StoreTest, HeaderAndTablesAreReadOnceThenServedFromTheCache) {
  const Fixture f = standard_fixture();
  write(f.build());
  std::unique_ptr<File> h = open(OpenMode::ReadOnly);
  ASSERT_NE(h, nullptr);
  const std::string t0 = std::to_string(f.table_offset(0)), t1 = std::to_string(f.table_offset(1));

  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  ASSERT_TRUE(store.find_record(h.get(), 0, &offset, &length));
  EXPECT_EQ(offset, f.record_offset(0));
  EXPECT_EQ(length, 10);
  EXPECT_EQ(take_events(), (std::vector<std::string>{"read 116 at 0", "read 776 at " + t0}));

  // Table 0 again, another slot of it, and the header: no file access at all.
  EXPECT_TRUE(store.find_record(h.get(), 0, nullptr, nullptr));
  ASSERT_TRUE(store.find_record(h.get(), 5, &offset, &length));
  EXPECT_EQ(offset, f.record_offset(1));
  EXPECT_EQ(length, 7);
  EXPECT_TRUE(store.load_header(h.get()));
  const std::optional<GroupTable> held = store.group_table(h.get(), 0);
  ASSERT_TRUE(held);
  const GroupTable::Bytes held_bytes = held->encode();
  EXPECT_TRUE(std::equal(held_bytes.begin(), held_bytes.end(), original.begin() + f.table_offset(0)));
  EXPECT_TRUE(take_events().empty());

  // A second table is read on its own; the header is not read again.
  ASSERT_TRUE(store.find_record(h.get(), 4096 + 1, &offset, &length));
  EXPECT_EQ(offset, f.record_offset(2));
  EXPECT_EQ(take_events(), (std::vector<std::string>{"read 776 at " + t1}));

  // A record header is read from the file every time.
  const std::optional<RecordHeader> read = store.record_header(h.get(), 4096 + 1);
  ASSERT_TRUE(read);
  const RecordHeader& r = *read;
  EXPECT_EQ(r.record_id, 4096u + 1);
  EXPECT_EQ(r.prev, f.record_offset(1));
  EXPECT_EQ(take_events(), (std::vector<std::string>{"read 20 at " + std::to_string(f.record_offset(2))}));
}

TEST_F(StoreTest, CacheServesLookupsEvenAfterTheFileChanges) {
  // A run never switches files, so what was read stays what is answered.
  write(standard_fixture().build());
  std::unique_ptr<File> h = open(OpenMode::ReadOnly);
  ASSERT_TRUE(store.find_record(h.get(), 5, nullptr, nullptr));
  dir.write("dorvel.cfg", std::vector<std::uint8_t>(original.size(), 0xEE));
  EXPECT_TRUE(store.find_record(h.get(), 5, nullptr, nullptr));
  EXPECT_FALSE(store.find_record(h.get(), 6, nullptr, nullptr));
  EXPECT_EQ(fs.count(FileOp::ReadAt), 2u);  // the header and table 0, once each
}

TEST_F(StoreTest, HeaderFailingItsCrcIsReadAgainOnEveryCallAndNeverCached) {
  write(with(standard_fixture(), test::wrong_header_crc()));
  std::unique_ptr<File> h = open(OpenMode::ReadWrite);
  ASSERT_NE(h, nullptr);
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    EXPECT_FALSE(store.find_record(h.get(), 0, nullptr, nullptr));
    EXPECT_EQ(take_events(), (std::vector<std::string>{"read 116 at 0"}));
    EXPECT_FALSE(store.header_valid());
  }
  // The reports still see the bytes as read.
  EXPECT_EQ(store.header().encode(), header_bytes(original));
  // Nothing is appended or rewritten for the table the file lacks, even on a
  // read-write handle.
  EXPECT_FALSE(store.find_record(h.get(), 2 * 4096, nullptr, nullptr));
  EXPECT_EQ(fs.count(FileOp::Write), 0u);
  h->close();
  EXPECT_EQ(file(), original);
}

TEST_F(StoreTest, TableFailingItsCrcIsReadAgainAndNeverCached) {
  const Fixture f = standard_fixture();
  write(with(f, test::wrong_table_crc(f.table_offset(0))));
  std::unique_ptr<File> h = open(OpenMode::ReadWrite);
  ASSERT_NE(h, nullptr);
  const std::string t0 = std::to_string(f.table_offset(0));
  EXPECT_FALSE(store.find_record(h.get(), 0, nullptr, nullptr));
  EXPECT_EQ(take_events(), (std::vector<std::string>{"read 116 at 0", "read 776 at " + t0}));
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    EXPECT_FALSE(store.find_record(h.get(), 5, nullptr, nullptr));
    EXPECT_EQ(take_events(), (std::vector<std::string>{"read 776 at " + t0}));
  }
  // Table 1 is sound and found.
  EXPECT_TRUE(store.find_record(h.get(), 4096 + 1, nullptr, nullptr));
  h->close();
  EXPECT_EQ(file(), original);
}

TEST_F(StoreTest, FailedReadsAreNotHeldAndAreTriedAgain) {
  const Fixture f = standard_fixture();
  write(f.build());
  std::unique_ptr<File> h = open(OpenMode::ReadOnly);
  const std::string t0 = std::to_string(f.table_offset(0));
  fs.fail_nth_of(FileOp::ReadAt, 2);  // the read of table 0 comes up short
  EXPECT_FALSE(store.find_record(h.get(), 0, nullptr, nullptr));
  EXPECT_TRUE(fs.fault_hit());
  EXPECT_TRUE(store.header_valid());
  take_events();
  EXPECT_TRUE(store.find_record(h.get(), 0, nullptr, nullptr));
  EXPECT_EQ(take_events(), (std::vector<std::string>{"read 776 at " + t0}));
  EXPECT_TRUE(store.find_record(h.get(), 5, nullptr, nullptr));
  EXPECT_TRUE(take_events().empty());

  // A header read that comes up short: nothing is held either.
  Store fresh(fs, path);
  fs.fail_nth_of(FileOp::ReadAt, 1);
  EXPECT_FALSE(fresh.load_header(h.get()));
  EXPECT_FALSE(fresh.header_valid());
  EXPECT_TRUE(fresh.load_header(h.get()));
  EXPECT_EQ(take_events(), (std::vector<std::string>{"read 116 at 0 (failed)", "read 116 at 0"}));
}

// --- Short files ---------------------------------------------------------

class StoreShortFile : public StoreTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(StoreShortFile, HeaderCacheHoldsTheBytesThatExistAndZeros) {
  const std::size_t size = GetParam();
  write(with(standard_fixture(), test::truncate_to(size)));
  std::unique_ptr<File> h = open(OpenMode::ReadWrite);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(store.load_header(h.get()));
  EXPECT_FALSE(store.header_valid());
  EXPECT_EQ(store.header().encode(), header_bytes(original, size));
  // Every lookup is absent, and nothing is written.
  EXPECT_FALSE(store.find_record(h.get(), 0, nullptr, nullptr));
  EXPECT_FALSE(store.find_record(h.get(), 4096 * 7, nullptr, nullptr));
  EXPECT_EQ(fs.count(FileOp::Write), 0u);
  h->close();
  EXPECT_EQ(file(), original);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreShortFile, ::testing::Values(4, 5, 50, 112, 115),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                           return "Bytes" + std::to_string(i.param);
                         });

TEST_F(StoreTest, ShorterRereadLeavesNoBytesOfTheEarlierRead) {
  // The first read gets a whole header that fails its CRC; when the file has
  // shrunk by the next read, the cache must not mix in the older bytes.
  write(with(standard_fixture(), test::wrong_header_crc()));
  std::unique_ptr<File> h = open(OpenMode::ReadOnly);
  ASSERT_FALSE(store.load_header(h.get()));
  h->close();
  std::filesystem::resize_file(path, 40);
  h = fs.open(path, OpenMode::ReadOnly);
  EXPECT_FALSE(store.load_header(h.get()));
  EXPECT_EQ(store.header().encode(), header_bytes(original, 40));
}

// --- Lookups -------------------------------------------------------------

TEST_F(StoreTest, SlotNumbersFrom128AreAbsent) {
  // Table 1 holds slots 0, 1 and 127; 4096 + 128 must not wrap onto slot 0.
  Fixture f;
  f.record({.table = 1, .slot = 0, .data = bytes_of(4, 1)});
  f.record({.table = 1, .slot = 1, .data = bytes_of(5, 1)});
  f.record({.table = 1, .slot = 127, .data = bytes_of(6, 1)});
  write(f.build());
  std::unique_ptr<File> h = open(OpenMode::ReadOnly);
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  ASSERT_TRUE(store.find_record(h.get(), 4096 + 127, &offset, &length));
  EXPECT_EQ(offset, f.record_offset(2));
  EXPECT_EQ(length, 6);
  for (RecordId id : {4096u + 128, 4096u + 129, 4096u + 255}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(store.find_record(h.get(), id, &offset, &length));
    EXPECT_FALSE(store.record_header(h.get(), id));
  }
  // Bits 8 to 11 and the high half name nothing: these are slot 1 of table 1.
  for (RecordId id : {0x1F01u, 0x00011001u, 0xFFFF1001u}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(store.find_record(h.get(), id, &offset, &length));
    EXPECT_EQ(offset, f.record_offset(1));
  }
}

TEST_F(StoreTest, ZeroLengthSlotIsAbsentButItsRecordHeaderCanBeRead) {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = bytes_of(8, 1)});
  f.record({.table = 0, .slot = 3, .data = bytes_of(12, 1), .at = 1000, .version = 9, .slot_length = 0});
  write(f.build());
  std::unique_ptr<File> h = open(OpenMode::ReadOnly);
  std::uint32_t offset = 77;
  std::uint16_t length = 77;
  EXPECT_FALSE(store.find_record(h.get(), 3, &offset, &length));
  fs.reset_counts();
  const std::optional<RecordHeader> read = store.record_header(h.get(), 3);
  ASSERT_TRUE(read);
  const RecordHeader& r = *read;
  EXPECT_EQ(events(), (std::vector<std::string>{"read 20 at 1000"}));
  EXPECT_EQ(r.record_id, 3u);
  EXPECT_EQ(r.version, 9);
  EXPECT_EQ(r.prev, f.record_offset(0));
  EXPECT_EQ(r.crc, crc32_update(bytes_of(12, 1).data(), 12, 0));
}

TEST_F(StoreTest, EmptySlotAndUnreadableRecordHeader) {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = bytes_of(8, 1)});
  const std::uint32_t end = static_cast<std::uint32_t>(f.build().size());
  // Slot 1 points 10 bytes before the end: only half a record header is there.
  f.edit_table(0, [end](GroupTable& t) { t.slots[1] = {end - 10, 4}; });
  write(f.build());
  std::unique_ptr<File> h = open(OpenMode::ReadOnly);
  EXPECT_FALSE(store.record_header(h.get(), 2));  // offset 0
  EXPECT_TRUE(store.find_record(h.get(), 1, nullptr, nullptr));
  EXPECT_FALSE(store.record_header(h.get(), 1));
}

TEST_F(StoreTest, TableNumbersOutsideTheSixteenFail) {
  write(standard_fixture().build());
  std::unique_ptr<File> h = open(OpenMode::ReadWrite);
  for (int table : {-1, 16, 1000}) {
    SCOPED_TRACE(table);
    EXPECT_FALSE(store.group_table(h.get(), table));
  }
  EXPECT_EQ(fs.total(), 0u);
  EXPECT_FALSE(store.load_header(nullptr));
  EXPECT_FALSE(store.find_record(nullptr, 0, nullptr, nullptr));
}

// --- A table the file does not have --------------------------------------

class StoreMissingTable : public StoreTest, public ::testing::WithParamInterface<OpenMode> {};

TEST_P(StoreMissingTable, IsAbsentAndNothingIsWrittenNorCreated) {
  write(standard_fixture().build());  // no table 2
  std::unique_ptr<File> h = open(GetParam());
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(store.find_record(h.get(), 2 * 4096 + 3, nullptr, nullptr));
  EXPECT_EQ(take_events(), (std::vector<std::string>{"read 116 at 0"}));
  // Later lookups in that table read nothing at all.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    EXPECT_FALSE(store.find_record(h.get(), 2 * 4096, nullptr, nullptr));
    EXPECT_FALSE(store.group_table(h.get(), 2));
    EXPECT_EQ(store.header().group_index[2], 0u);
    EXPECT_EQ(fs.total(), 0u);
  }
  // The handle is fit for the reads that follow.
  EXPECT_TRUE(store.find_record(h.get(), 4096 + 1, nullptr, nullptr));
  const std::optional<RecordHeader> read = store.record_header(h.get(), 5);
  ASSERT_TRUE(read);
  const RecordHeader& r = *read;
  EXPECT_EQ(r.record_id, 5u);
  EXPECT_EQ(fs.count(FileOp::Write), 0u);
  h->close();
  EXPECT_EQ(file(), original);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreMissingTable, ::testing::Values(OpenMode::ReadOnly, OpenMode::ReadWrite),
                         [](const ::testing::TestParamInfo<OpenMode>& i) {
                           return i.param == OpenMode::ReadOnly ? "ReadOnly" : "ReadWrite";
                         });

TEST_F(StoreTest, NegativeGroupIndexEntryIsNoTableAndIsNotRead) {
  Fixture f = standard_fixture();
  f.edit_header([](FileHeader& h) { h.group_index[4] = 0xFFFFFF00u; });
  write(f.build());
  std::unique_ptr<File> h = open(OpenMode::ReadWrite);
  EXPECT_FALSE(store.find_record(h.get(), 4 * 4096, nullptr, nullptr));
  EXPECT_EQ(take_events(), (std::vector<std::string>{"read 116 at 0"}));
  EXPECT_FALSE(store.find_record(h.get(), 4 * 4096, nullptr, nullptr));
  EXPECT_EQ(fs.total(), 0u);
  h->close();
  EXPECT_EQ(file(), original);
}

// --- What a deletion wrote -------------------------------------------------

TEST_F(StoreTest, WhatAWriteLeftIsHeldAsReadUntilForgotten) {
  const Fixture f = standard_fixture();
  write(f.build());
  std::unique_ptr<File> h = open(OpenMode::ReadOnly);
  ASSERT_TRUE(store.find_record(h.get(), 4096 + 1, nullptr, nullptr));
  FileHeader header = store.header();
  header.deleted_size = 99;
  GroupTable table = *store.group_table(h.get(), 1);
  table.slots[1] = TypeSlot{};
  table.slots[9] = {1234, 56};
  store.written(header);
  store.written(1, table);
  take_events();

  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  EXPECT_FALSE(store.find_record(h.get(), 4096 + 1, nullptr, nullptr));
  ASSERT_TRUE(store.find_record(h.get(), 4096 + 9, &offset, &length));
  EXPECT_EQ(offset, 1234u);
  EXPECT_EQ(length, 56);
  EXPECT_TRUE(store.header_valid());
  EXPECT_EQ(store.header().deleted_size, 99u);
  EXPECT_TRUE(take_events().empty());

  // Forgotten, both are read again from the file, which never changed.
  store.forget(1);
  EXPECT_TRUE(store.find_record(h.get(), 4096 + 1, nullptr, nullptr));
  EXPECT_EQ(take_events(),
            (std::vector<std::string>{"read 116 at 0", "read 776 at " + std::to_string(f.table_offset(1))}));
  EXPECT_EQ(store.header().encode(), header_bytes(original));
}

}  // namespace
}  // namespace kalvero
