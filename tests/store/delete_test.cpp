// Deleting a record with /d /g /t: the whole file afterwards, byte for byte,
// the one line printed and the exit status; a fault in any single file
// operation of a deletion; files that cannot be opened or are damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/format.h"
#include "store/proven.h"
#include "support/faulty_fs.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::FaultyFileSystem;
using test::Fixture;
using test::run_in_process;
using test::RunResult;

using test::kBanner;

std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + 3 * i);
  return v;
}

// Little-endian field access on a whole file, written out here so the
// expected bytes do not lean on the code under test.
std::uint32_t le32(const std::vector<std::uint8_t>& f, std::size_t at) {
  return std::uint32_t{f.at(at)} | (std::uint32_t{f.at(at + 1)} << 8) | (std::uint32_t{f.at(at + 2)} << 16) |
         (std::uint32_t{f.at(at + 3)} << 24);
}
void set_le32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
void set_le16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
  f.at(at) = static_cast<std::uint8_t>(v);
  f.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// What a deletion of the record at `record_at`, filed in slot `slot` of the
// table at `table_at`, makes of the file: the record's status 0xFFFF, the
// header's first_deleted (only when it was 0) and deleted_size, the slot
// cleared, and the table's and the header's CRCs recomputed.
std::vector<std::uint8_t> deleted(std::vector<std::uint8_t> f, std::uint32_t table_at, int slot) {
  const std::size_t slot_at = table_at + 6 * static_cast<std::size_t>(slot);
  const std::uint32_t record_at = le32(f, slot_at);
  const std::uint16_t length = static_cast<std::uint16_t>(f.at(slot_at + 4) | (f.at(slot_at + 5) << 8));
  set_le16(f, record_at + 6, 0xFFFF);
  if (le32(f, 20) == 0) set_le32(f, 20, record_at);
  set_le32(f, 8, le32(f, 8) + length + 20);
  set_le32(f, slot_at, 0);
  set_le16(f, slot_at + 4, 0);
  set_le32(f, table_at + 772, crc32_update(f.data() + table_at, 772, 0));
  set_le32(f, 112, crc32_update(f.data(), 112, 0));
  return f;
}

// The records every deletion test works on. Besides each target there is a
// record where a wrong table or slot would land: table 3 slot 0 beside the
// mobile slot 8, table 2 slot 8 beside table 3's, table 1 slot 9 beside slot 1.
enum Rec { kFont, kQuickIcon, kWindowPos, kMobileWindowPos, kTable3Slot0, kTable3Slot8, kTable2Slot8 };

Fixture standard_fixture() {
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = bytes_of(100, 0x01)});   // Options, Font
  f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});    // Options, Quick Icon
  f.record({.table = 1, .slot = 1, .data = bytes_of(30, 0x51)});    // Mailbox, Generic Window Position
  f.record({.table = 1, .slot = 9, .data = bytes_of(16, 0x61)});    // Mailbox, Generic Mobile Window Pos
  f.record({.table = 3, .slot = 0, .data = bytes_of(10, 0x71)});    // Address Dialog, Generic Pane Info
  f.record({.table = 3, .slot = 8, .data = bytes_of(12, 0x81)});    // Address Dialog, Generic Mobile Pane Info
  f.record({.table = 2, .slot = 8, .data = bytes_of(6, 0x91)});     // Address Book, Generic Mobile Pane Info
  f.edit_header([](FileHeader& h) {
    h.next_table_offset = 0x01020304;
    h.unused[0] = 0xAA;
    h.unused[19] = 0x55;
  });
  f.edit_table(1, [](GroupTable& t) { t.reserved = 0xFFFFFFF0u; });
  return f;
}

// The same, with one record already deleted on the chain (first_deleted and
// deleted_size are set).
Fixture fixture_with_deleted_record() {
  Fixture f = standard_fixture();
  f.record({.table = 0, .slot = 7, .data = bytes_of(40, 0xA1), .status = 0xFFFF, .in_slot = false});
  return f;
}

// A record still in its slot whose status already says deleted.
Fixture fixture_with_odd_status() {
  Fixture f = standard_fixture();
  f.record({.table = 0, .slot = 11, .data = bytes_of(9, 0xB1), .status = 1});
  return f;
}

std::vector<std::string> delete_args(const std::string& group, const std::string& type, const std::string& path) {
  return {"/d", "/g", group, "/t", type, path};
}

class DeleteTest : public ::testing::Test {
 public:
  std::string write(const Fixture& f) {
    original = f.build();
    return path = dir.write("dorvel.cfg", original);
  }
  std::vector<std::uint8_t> file() const { return test::read_file(path); }

  test::TempDir dir;
  std::string path;
  std::vector<std::uint8_t> original;
};

// --- Deletions that complete ---------------------------------------------

struct DeleteCase {
  const char* name;
  Fixture (*fixture)();
  const char* group;
  const char* type;
  int table;  // where the target is filed
  int slot;
  std::string line;
};

class DeleteRecord : public DeleteTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteRecord, ChangesExactlyTheDeletionBytes) {
  const DeleteCase& c = GetParam();
  const Fixture f = c.fixture();
  write(f);
  const RunResult r = run_in_process(delete_args(c.group, c.type, path));
  EXPECT_EQ(r.out, kBanner + c.line);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::vector<std::uint8_t> expected = deleted(original, f.table_offset(c.table), c.slot);
  ASSERT_NE(le32(original, f.table_offset(c.table) + 6 * c.slot), 0u);  // the target is there to delete
  EXPECT_EQ(file(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Store, DeleteRecord,
    ::testing::Values(
        DeleteCase{"OptionsFont", standard_fixture, "Options", "Font", 0, 0,
                   "Record ID 0, group \"Options\", type \"Font\" deleted.\n"},
        DeleteCase{"OptionsQuickIcon", standard_fixture, "Options", "Quick Icon", 0, 3,
                   "Record ID 3, group \"Options\", type \"Quick Icon\" deleted.\n"},
        DeleteCase{"MailboxWindowPosition", standard_fixture, "Mailbox", "Generic Window Position", 1, 1,
                   "Record ID 4097, group \"Mailbox\", type \"Generic Window Position\" deleted.\n"},
        // A mobile group names the mobile slot (type + 8) of table group - 15,
        // and the message keeps the type name as given.
        DeleteCase{"MobileMailboxPaneInfo", standard_fixture, "Mobile Mailbox", "Generic Pane Info", 3, 8,
                   "Record ID 12296, group \"Mobile Mailbox\", type \"Generic Pane Info\" deleted.\n"},
        DeleteCase{"MobileDirectoryDialogWindowPosition", standard_fixture, "Mobile Directory Dialog",
                   "Generic Window Position", 1, 9,
                   "Record ID 4105, group \"Mobile Directory Dialog\", type \"Generic Window Position\" deleted.\n"},
        // first_deleted already names a record: it stays; deleted_size grows.
        DeleteCase{"AfterEarlierDeletionOptions", fixture_with_deleted_record, "Options", "Font", 0, 0,
                   "Record ID 0, group \"Options\", type \"Font\" deleted.\n"},
        DeleteCase{"AfterEarlierDeletionMobile", fixture_with_deleted_record, "Mobile Mailbox", "Generic Pane Info",
                   3, 8, "Record ID 12296, group \"Mobile Mailbox\", type \"Generic Pane Info\" deleted.\n"},
        // The status is not checked before deleting: 1 becomes 0xFFFF.
        DeleteCase{"StatusAlreadyNonZero", fixture_with_odd_status, "Options", "Notify Inbox", 0, 11,
                   "Record ID 11, group \"Options\", type \"Notify Inbox\" deleted.\n"}),
    [](const ::testing::TestParamInfo<DeleteCase>& i) { return std::string(i.param.name); });

TEST_F(DeleteTest, FirstThenSecondDeletionThenTheSameRecordAgain) {
  const Fixture f = standard_fixture();
  write(f);
  ASSERT_EQ(le32(original, 20), 0u);

  RunResult r = run_in_process(delete_args("Mailbox", "Generic Window Position", path));
  EXPECT_EQ(r.out, kBanner + "Record ID 4097, group \"Mailbox\", type \"Generic Window Position\" deleted.\n");
  EXPECT_EQ(r.status, 0);
  const std::vector<std::uint8_t> after_first = deleted(original, f.table_offset(1), 1);
  EXPECT_EQ(le32(after_first, 20), f.record_offset(kWindowPos));
  EXPECT_EQ(le32(after_first, 8), 30u + 20);
  ASSERT_EQ(file(), after_first);

  r = run_in_process(delete_args("Options", "Font", path));
  EXPECT_EQ(r.out, kBanner + "Record ID 0, group \"Options\", type \"Font\" deleted.\n");
  EXPECT_EQ(r.status, 0);
  const std::vector<std::uint8_t> after_second = deleted(after_first, f.table_offset(0), 0);
  EXPECT_EQ(le32(after_second, 20), f.record_offset(kWindowPos));  // still the first one deleted
  EXPECT_EQ(le32(after_second, 8), 30u + 20 + 100 + 20);
  ASSERT_EQ(file(), after_second);

  // The slot is empty now: not found, and nothing is written.
  r = run_in_process(delete_args("Options", "Font", path));
  EXPECT_EQ(r.out, kBanner + "Unable to delete record ID 0, group \"Options\", type \"Font\" : record not found.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), after_second);
}

TEST_F(DeleteTest, EmptySlotOfAnExistingTableIsNotFound) {
  write(standard_fixture());
  const RunResult r = run_in_process(delete_args("Mailbox", "Generic Pane Info", path));
  EXPECT_EQ(r.out, kBanner +
                       "Unable to delete record ID 4096, group \"Mailbox\", type \"Generic Pane Info\" : record not "
                       "found.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), original);
}

// A look-up never writes: a table the header does not name holds no record,
// and the file is not so much as opened for a write of its own.
TEST_F(DeleteTest, ARecordInATableTheFileLacksIsNotFoundAndNothingIsWritten) {
  write(standard_fixture());  // no table 5
  FaultyFileSystem fs;
  const RunResult r = run_in_process(delete_args("Rules", "Generic Pane Info", path), &fs);
  EXPECT_EQ(r.out, kBanner +
                       "Unable to delete record ID 20480, group \"Rules\", type \"Generic Pane Info\" : record not "
                       "found.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), original);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  EXPECT_EQ(fs.count(test::FileOp::Write), 0u);
  EXPECT_EQ(fs.count(test::FileOp::Create), 0u);
  EXPECT_EQ(fs.count(test::FileOp::Truncate), 0u);
}

// --- Files that cannot be opened for the deletion -------------------------

std::map<std::string, std::vector<std::uint8_t>> snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> m;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    m[e.path().filename().string()] = test::read_file(e.path().string());
  }
  return m;
}

// Whether this user opens a read-only file for writing all the same, as the
// superuser does (and Wine run by root).
bool writes_through_permissions() {
  static const bool through = [] {
    test::TempDir dir;
    const std::string path = dir.write("probe", {1});
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    std::unique_ptr<File> f = HostFileSystem().open(path, OpenMode::ReadWrite);
    const bool opened = f != nullptr;
    if (f) f->close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return opened;
  }();
  return through;
}

struct UnopenableCase {
  const char* name;
  std::function<void(DeleteTest&, FaultyFileSystem&)> prepare;
  std::string reason;  // on standard error after the path
};

class DeleteUnopenable : public DeleteTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(DeleteUnopenable, SaysFailedToOpenAndChangesNothing) {
  dir.write("other.cfg", standard_fixture().build());
  path = (dir.path() / "dorvel.cfg").string();
  FaultyFileSystem fs;
  GetParam().prepare(*this, fs);
  const auto before = snapshot(dir.path());
  const RunResult r = run_in_process(delete_args("Options", "Font", path), &fs);
  EXPECT_EQ(r.out, kBanner + "Failed to open " + path + "\n");
  EXPECT_EQ(r.err, "KALVERO: " + path + ": " + GetParam().reason + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(snapshot(dir.path()), before);
}

void write_damaged(DeleteTest& t, test::Damage d) {
  t.dir.write("dorvel.cfg", standard_fixture().damage(std::move(d)).build());
}

INSTANTIATE_TEST_SUITE_P(
    Store, DeleteUnopenable,
    ::testing::Values(
        UnopenableCase{"MissingFile", [](DeleteTest&, FaultyFileSystem&) {}, "No such file or directory"},
        UnopenableCase{"ReadOnlyFile",
                       [](DeleteTest& t, FaultyFileSystem& fs) {
                         t.dir.write("dorvel.cfg", standard_fixture().build());
                         std::filesystem::permissions(t.path, std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::group_read |
                                                                  std::filesystem::perms::others_read);
                         // The superuser (and Wine run by root) writes through
                         // any permission bits; then the refusal comes from the
                         // file system.
                         if (HostFileSystem().open(t.path, OpenMode::ReadWrite)) fs.fail_open(OpenMode::ReadWrite);
                       },
                       writes_through_permissions() ? "Input/output error" : "Permission denied"},
        UnopenableCase{"WrongSignature",
                       [](DeleteTest& t, FaultyFileSystem&) { write_damaged(t, test::resealed_signature(0x4643)); },
                       "not a Dorvel configuration file (signature 0x4643, version 2002)"},
        UnopenableCase{"Version2003",
                       [](DeleteTest& t, FaultyFileSystem&) { write_damaged(t, test::resealed_version(2003)); },
                       "not a Dorvel configuration file (signature 0x4346, version 2003)"},
        // Too short to hold a version: no version is made up.
        UnopenableCase{"ThreeBytes",
                       [](DeleteTest& t, FaultyFileSystem&) { write_damaged(t, test::truncate_to(3)); },
                       "not a Dorvel configuration file (only 3 bytes)"}),
    [](const ::testing::TestParamInfo<UnopenableCase>& i) { return std::string(i.param.name); });

// --- Damaged files --------------------------------------------------------

enum class Says { NotFound, NoSuchRecord, NotUpdated };

struct DamagedCase {
  const char* name;
  // Edits the standard fixture; `size` is its built size.
  std::function<void(Fixture&, std::uint32_t size)> damage;
  Says says;
};

class DeleteDamaged : public DeleteTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DeleteDamaged, LeavesTheFileByteIdentical) {
  Fixture f = standard_fixture();
  GetParam().damage(f, static_cast<std::uint32_t>(f.build().size()));
  write(f);
  const RunResult r = run_in_process(delete_args("Mailbox", "Generic Window Position", path));
  const std::string prefix = kBanner + "Unable to delete record ID 4097, group \"Mailbox\", type \"Generic Window Position\" : ";
  std::string reason;
  switch (GetParam().says) {
    case Says::NotFound: reason = "record not found.\n"; break;
    case Says::NoSuchRecord:
      reason = "its slot points at offset " + std::to_string(le32(original, f.table_offset(1) + 6)) +
               ", which holds no such record; nothing was changed.\n";
      break;
    case Says::NotUpdated: reason = "file could not be updated.\n"; break;
  }
  EXPECT_EQ(r.out, prefix + reason);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), original);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(
    Store, DeleteDamaged,
    ::testing::Values(
        DamagedCase{"BadHeaderCrc", [](Fixture& f, std::uint32_t) { f.damage(test::wrong_header_crc()); },
                    Says::NotFound},
        DamagedCase{"BadTableCrc",
                    [](Fixture& f, std::uint32_t) { f.damage(test::wrong_table_crc(f.table_offset(1))); },
                    Says::NotFound},
        DamagedCase{"TablePastTheEnd",
                    [](Fixture& f, std::uint32_t size) {
                      f.edit_header([size](FileHeader& h) { h.group_index[1] = size + 4000; });
                    },
                    Says::NotFound},
        DamagedCase{"TableCutShort",
                    [](Fixture& f, std::uint32_t size) {
                      f.edit_header([size](FileHeader& h) { h.group_index[1] = size - 700; });
                    },
                    Says::NotFound},
        DamagedCase{"NegativeGroupIndexEntry",
                    [](Fixture& f, std::uint32_t) {
                      f.edit_header([](FileHeader& h) { h.group_index[1] = 0x80000000u; });
                    },
                    Says::NotFound},
        // The slot names an offset where no whole record header lies.
        DamagedCase{"SlotPastTheEnd",
                    [](Fixture& f, std::uint32_t size) {
                      f.edit_table(1, [size](GroupTable& t) { t.slots[1].offset = size + 100; });
                    },
                    Says::NoSuchRecord},
        DamagedCase{"RecordHeaderCutShort",
                    [](Fixture& f, std::uint32_t size) {
                      f.edit_table(1, [size](GroupTable& t) { t.slots[1].offset = size - 10; });
                    },
                    Says::NoSuchRecord},
        DamagedCase{"SlotOffsetNegative",
                    [](Fixture& f, std::uint32_t) {
                      f.edit_table(1, [](GroupTable& t) { t.slots[1].offset = 0x80000010u; });
                    },
                    Says::NoSuchRecord},
        // A whole record on the chain, but another one: its record ID says so.
        DamagedCase{"SlotNamesAnotherRecord",
                    [](Fixture& f, std::uint32_t) {
                      const std::uint32_t other = f.record_offset(kQuickIcon);
                      f.edit_table(1, [other](GroupTable& t) { t.slots[1].offset = other; });
                    },
                    Says::NoSuchRecord},
        DamagedCase{"SlotIntoARecordsData",
                    [](Fixture& f, std::uint32_t) {
                      const std::uint32_t data = f.record_offset(kFont) + 20 + 30;
                      f.edit_table(1, [data](GroupTable& t) { t.slots[1].offset = data; });
                    },
                    Says::NoSuchRecord}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

// --- Slots that name no such record ---------------------------------------

// Twenty zero bytes are a record header with the ID of Options, Font (0) and
// a live status: a slot of that record pointing at zeros anywhere (in the
// file header, a table or a record's data) names a header that carries the
// right ID, and only the place and the chain tell that no record is there.
Fixture fixture_with_zeros() {
  Fixture f = standard_fixture();
  f.record({.table = 4, .slot = 2, .data = std::vector<std::uint8_t>(40, 0)});  // Search, Generic Column Info
  return f;
}
constexpr std::size_t kZeros = 7;

struct NoRecordCase {
  const char* name;
  std::uint32_t (*at)(const Fixture& f);  // where table 0, slot 0 points
};

class DeleteNoRecord : public DeleteTest, public ::testing::WithParamInterface<NoRecordCase> {};

TEST_P(DeleteNoRecord, WritesNothingAndSaysWhereTheSlotPoints) {
  Fixture f = fixture_with_zeros();
  const std::uint32_t at = GetParam().at(f);
  f.edit_table(0, [at](GroupTable& t) { t.slots[0].offset = at; });
  write(f);
  ASSERT_EQ(le32(original, at), 0u);  // the record ID the slot expects
  ASSERT_EQ(original.at(at + 6) | original.at(at + 7), 0);  // and a live status
  const std::string line = "Unable to delete record ID 0, group \"Options\", type \"Font\" : its slot points at offset " +
                           std::to_string(at) + ", which holds no such record; nothing was changed.\n";
  const RunResult r = run_in_process(delete_args("Options", "Font", path));
  EXPECT_EQ(r.out, kBanner + line);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), original);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));

  // The document names the record and where its slot points.
  const RunResult j = run_in_process({"/j", "/d", "/g", "Options", "/t", "Font", path});
  ASSERT_EQ(test::json_document_problem(j.out), "") << j.out;
  const test::Json doc = test::Json::parse(j.out);
  EXPECT_EQ(doc["record"], test::Json::parse(R"({"table":0,"slot":0,"group":"Options","type":"Font","offset":)" +
                                             std::to_string(at) + R"(,"length":100})"));
  EXPECT_EQ(doc["result"]["outcome"], "slot-names-no-record");
  EXPECT_EQ(doc["result"]["exit"], 1);
  EXPECT_EQ(file(), original);
}

INSTANTIATE_TEST_SUITE_P(
    Store, DeleteNoRecord,
    ::testing::Values(
        NoRecordCase{"IntoTheFileHeader", [](const Fixture&) -> std::uint32_t { return 48; }},  // absent tables' entries
        NoRecordCase{"IntoATable", [](const Fixture& f) { return f.table_offset(2) + 6; }},  // empty slots
        // Clear of the header and the tables: only the chain tells.
        NoRecordCase{"IntoARecordsData", [](const Fixture& f) { return f.record_offset(kZeros) + 20 + 8; }}),
    [](const ::testing::TestParamInfo<NoRecordCase>& i) { return std::string(i.param.name); });

// The example file with Options, Font's slot pointing into the data of the
// Printer Device Mode record, at bytes that hold a zero ID and status, its
// table's CRC made right: the deletion once wrote 0xFFFF into that data, so
// that the check found the record's data CRC broken.
TEST_F(DeleteTest, ASlotIntoAnotherRecordsDataOfTheExampleChangesNothing) {
  std::vector<std::uint8_t> bytes = test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg");
  const std::uint32_t table0 = le32(bytes, 24);
  const std::uint32_t device_mode = le32(bytes, table0 + 6 * 1);  // Options, Printer Device Mode
  const std::uint32_t into = device_mode + 20 + 16;
  set_le32(bytes, table0, into);
  set_le32(bytes, table0 + 772, crc32_update(bytes.data() + table0, 772, 0));
  original = bytes;
  path = dir.write("dorvel.cfg", bytes);
  const RunResult check_before = run_in_process({"/c", path});

  const RunResult r = run_in_process(delete_args("Options", "Font", path));
  EXPECT_EQ(r.out, kBanner + "Unable to delete record ID 0, group \"Options\", type \"Font\" : its slot points at "
                             "offset " + std::to_string(into) + ", which holds no such record; nothing was changed.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), original);
  const RunResult check_after = run_in_process({"/c", path});
  EXPECT_EQ(check_after.out, check_before.out);
  EXPECT_EQ(check_after.out.find("(Options, Printer Device Mode): data CRC"), std::string::npos) << check_after.out;
}

// The example with group-index entry 14 naming table 2's block, the
// header's CRC made right: a deletion from either table would rewrite the
// other's bytes, so the plan's rules refuse it and say why, in the line and
// in the document's message; nothing is written and no journal is made.
TEST_F(DeleteTest, ARecordWhoseTableOverlapsAnotherIsNotDeletedAndTheLineSaysWhy) {
  std::vector<std::uint8_t> bytes = test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg");
  set_le32(bytes, 24 + 4 * 14, le32(bytes, 24 + 4 * 2));
  set_le32(bytes, HEADER_CRC_SPAN, crc32_update(bytes.data(), HEADER_CRC_SPAN, 0));
  original = bytes;
  path = dir.write("dorvel.cfg", bytes);
  const std::string failure =
      "Unable to delete record ID 8192, group \"Address Book\", type \"Generic Pane Info\" : file could not be "
      "updated (table 2 (Address Book) overlaps table 14 (Rule Notify)).";
  for (const char* dry : {"", "/n"}) {
    SCOPED_TRACE(dry);
    std::vector<std::string> args = delete_args("Address Book", "Generic Pane Info", path);
    if (*dry != '\0') args.insert(args.begin(), dry);
    const RunResult r = run_in_process(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with(failure + "\n")) << r.out;
    EXPECT_EQ(r.err, "");
    args.insert(args.begin(), "/j");
    const RunResult doc = run_in_process(args);
    const test::Json j = test::Json::parse(doc.out);
    EXPECT_EQ(j["result"]["outcome"], "unchanged");
    EXPECT_EQ(j["result"]["message"], failure);
    EXPECT_EQ(file(), original);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  }
}

// --- The deleted size -----------------------------------------------------

// The example with its Size of Deleted set to 0xFFFFFFF0, the header's CRC
// made right: the two deleted records on its chain count 38 + 120 = 158.
std::vector<std::uint8_t> example_with_deleted_size(std::uint32_t deleted_size) {
  std::vector<std::uint8_t> bytes = test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg");
  set_le32(bytes, 8, deleted_size);
  set_le32(bytes, 112, crc32_update(bytes.data(), 112, 0));
  return bytes;
}

// The check finds the field wrong, plain /r sets it from the chain and gives
// the example back byte for byte, and /d adds Save Path's 20 + 50 bytes
// without wrapping past 0xFFFFFFFF.
TEST_F(DeleteTest, TheDeletedSizeIsCheckedSetByTheRepairAndNeverWrapped) {
  const std::vector<std::uint8_t> example = test::read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg");
  ASSERT_EQ(le32(example, 8), 158u);
  path = dir.write("dorvel.cfg", example);
  EXPECT_EQ(run_in_process({"/c", path}).status, 0);

  const std::string found =
      "  8        header: deleted size 4294967280, expected 158 (the deleted records on the chain)\n";
  path = dir.write("dorvel.cfg", example_with_deleted_size(0xFFFFFFF0u));
  RunResult r = run_in_process({"/c", path});
  EXPECT_EQ(r.out, kBanner + "Checking: " + path + "\n\n" + found + "1 problem(s) found.\n");
  r = run_in_process({"/r", path});
  EXPECT_EQ(r.out, kBanner + "Repairing: " + path + "\n\n" + found +
                       "           repaired: deleted size set to 158\n1 repaired, 0 left.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), example);

  const struct {
    std::uint32_t before, after;
  } sums[] = {{0xFFFFFFF0u, 0xFFFFFFFFu}, {0xFFFFFFB9u, 0xFFFFFFFFu}, {0xFFFFFFB8u, 0xFFFFFFFEu}, {158, 228}};
  for (const auto& c : sums) {
    SCOPED_TRACE(c.before);
    path = dir.write("dorvel.cfg", example_with_deleted_size(c.before));
    r = run_in_process(delete_args("Options", "Save Path", path));
    EXPECT_EQ(r.out, kBanner + "Record ID 15, group \"Options\", type \"Save Path\" deleted.\n");
    EXPECT_EQ(le32(file(), 8), c.after);
  }
  // Right before the deletion, right after it.
  EXPECT_EQ(run_in_process({"/c", path}).status, 0);
}

// A deleted record counts 20 + L, L the longest length of its block its data
// CRC proves, and its whole block where none does: zero data under a CRC of
// 0, with zero bytes after it up to the next record, counts all of them, and
// so does a record whose data fails its CRC. The check holds after /d
// whatever the slot's length said.
TEST_F(DeleteTest, ADeletedRecordCountsWhatItsBlockProves) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> data;
    std::optional<std::uint32_t> crc;
    std::uint32_t counted;
  } cases[] = {{"DataProveTheirLength", bytes_of(30, 0x51), std::nullopt, 50},
               {"ZerosProveTheWholeBlock", std::vector<std::uint8_t>(30, 0), std::nullopt, 70},
               {"AFailingCrcCountsTheBlock", bytes_of(30, 0x51), 0x0BADF00Du, 70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.record({.table = 0, .slot = 3, .data = bytes_of(24, 0x31)});
    f.record({.table = 1, .slot = 1, .data = c.data, .crc = c.crc});
    const std::uint32_t gap_at = f.record_offset(1) + 70;  // 20 zero bytes after the record
    f.record({.table = 1, .slot = 9, .data = bytes_of(16, 0x61), .at = gap_at});
    write(f);
    const RunResult r = run_in_process(delete_args("Mailbox", "Generic Window Position", path));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(le32(file(), 8), c.counted);
    EXPECT_EQ(run_in_process({"/c", path}).out.find("deleted size"), std::string::npos);
  }
}

// --- A journal that cannot be created ------------------------------------

// Standard error says why after the failure line, which it gets too when
// the report goes to an /o file; the document's result stays "unchanged".
TEST_F(DeleteTest, AJournalThatCannotBeCreatedSaysWhyAfterTheFailureLine) {
  write(standard_fixture());
  const std::string out = (dir.path() / "out.txt").string();
  const std::string failure =
      "Unable to delete record ID 0, group \"Options\", type \"Font\" : file could not be updated.\n";
  const std::string why = "KALVERO: cannot create " + path + "-journal: Input/output error\n";
  const struct {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {delete_args("Options", "Font", path), kBanner + failure, why},
      {{"/d", "/g", "Options", "/t", "Font", "/o", out, path}, "", failure + why},
      {{"/j", "/d", "/g", "Options", "/t", "Font", path}, "", why},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    FaultyFileSystem fs;
    fs.fail_nth_of(test::FileOp::Create, 1);
    const RunResult r = run_in_process(c.args, &fs);
    if (c.args[0] == "/j") {
      ASSERT_EQ(test::json_document_problem(r.out), "") << r.out;
      EXPECT_EQ(test::Json::parse(r.out)["result"]["outcome"], "unchanged");
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(file(), original);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  }
  EXPECT_EQ(test::read_text_file(out), kBanner + failure);
}

// --- A fault in each file operation ---------------------------------------

// NotUpdatedWhy: with the system's reason of the write or sync that failed.
enum class Outcome { FailedToOpen, NotFound, NotUpdated, NotUpdatedWhy, Deleted };

struct Step {
  std::string event;
  Outcome outcome;  // when this operation fails
  std::string err = "";  // what standard error says then
};

// The operations of one deletion, in order, and what a failure of each
// must lead to: the opening, the exclusive lock (a file system that cannot
// lock is worked on without) and the look for a journal left beside the file
// (one that cannot be told is looked for and not found); the signature
// checks; the header and the table, read before anything is written (a
// failure there means the record cannot be found); the file's size, the
// record header and the headers of the chain from its first record (once
// each), read before anything is written (the chain's after the record
// need not be read: the walk met the record); every table the header
// names, whose slots bound the record's block (a table not read bounds
// nothing, and the block ends at the record's next link all the same), and
// the block's data, which give what the record adds to the deleted size;
// the applier's checks of the
// same, again under the lock; the journal written, made
// durable and its directory entry too; the record's status word, the table
// and the header written in place and made durable; the journal's removal,
// made durable, which is the moment the deletion stands. Any failure up to
// there leaves the file as it was and no journal; the close comes after.
// The reads of finding the records the file at `path` proves, as
// find_proven_records makes them.
std::vector<std::string> proving_reads(const std::string& path) {
  FaultyFileSystem fs;
  const std::unique_ptr<File> file = fs.open(path, OpenMode::ReadOnly);
  EXPECT_TRUE(file);
  if (!file) return {};
  const std::optional<std::uint64_t> size = file->size();
  fs.reset_counts();
  find_proven_records(*file, size.value_or(0));
  std::vector<std::string> reads;
  for (const test::FileEvent& e : fs.events()) reads.push_back(e.describe());
  file->close();
  return reads;
}

std::vector<Step> deletion_steps(const std::string& path, std::uint32_t table_at, std::uint32_t record_at,
                                 const std::vector<std::uint32_t>& chain, const std::vector<std::uint32_t>& tables,
                                 std::uint16_t data_length) {
  const std::string t = std::to_string(table_at), r = std::to_string(record_at);
  const std::string status = std::to_string(record_at + 6);
  const std::string j = "dorvel.cfg-journal";
  const auto reason = [&](const std::string& why) { return "KALVERO: " + path + ": " + why + "\n"; };
  using O = Outcome;
  // A read that fails on a file long enough is no wrong signature.
  std::vector<Step> steps = {{"open read-write dorvel.cfg", O::FailedToOpen, reason("Input/output error")},
                             {"lock exclusive", O::Deleted},
                             {"exists " + j, O::Deleted},
                             {"read 2", O::FailedToOpen, reason("cannot be read")},
                             {"read 2", O::FailedToOpen, reason("cannot be read")},
                             {"read 116 at 0", O::NotFound},
                             {"read 776 at " + t, O::NotFound},
                             {"size", O::NotUpdated},
                             {"read 20 at " + r, O::NotUpdated}};
  const auto walk_chain = [&] {
    bool met = false;
    for (const std::uint32_t at : chain) {
      met = met || at == record_at;
      if (at != record_at) steps.push_back({"read 20 at " + std::to_string(at), met ? O::Deleted : O::NotUpdated});
    }
  };
  walk_chain();
  for (const std::uint32_t at : tables) steps.push_back({"read 776 at " + std::to_string(at), O::Deleted});
  steps.push_back({"read " + std::to_string(data_length) + " at " + std::to_string(record_at + 20), O::NotUpdated});
  // The rules, judged on the header and the whole chain; a plan of the
  // deletion must also spare what the file proves, which a journal, judged
  // by the rules it was written under, need not.
  const std::vector<std::string> proving = proving_reads(path);
  const auto rules = [&](bool spares) {
    steps.push_back({"read 116 at 0", O::NotUpdated});
    if (spares) {
      for (const std::string& read : proving) steps.push_back({read, O::NotUpdated});
    }
    for (const std::uint32_t at : chain) steps.push_back({"read 20 at " + std::to_string(at), O::NotUpdated});
  };
  // The applier, before it writes: the size and the old bytes again, then
  // the rules; the journal's writer judges the journal by the rules too.
  const std::vector<Step> checks = {{"size", O::NotUpdated},
                                    {"seek " + status, O::NotUpdated}, {"read 2", O::NotUpdated},
                                    {"seek " + t, O::NotUpdated},      {"read 776", O::NotUpdated},
                                    {"seek 0", O::NotUpdated},         {"read 116", O::NotUpdated}};
  steps.insert(steps.end(), checks.begin(), checks.end());
  rules(true);
  rules(false);
  const std::vector<Step> writes = {
      {"create " + j, O::NotUpdated, "KALVERO: cannot create " + path + "-journal: Input/output error\n"},
      {"write 1855 at 0", O::NotUpdatedWhy},
      {"sync", O::NotUpdatedWhy},
      {"close", O::NotUpdated},
      {"sync_dir " + j, O::NotUpdated},
      {"write 2 at " + status, O::NotUpdatedWhy},
      {"write 776 at " + t, O::NotUpdatedWhy},
      {"write 116 at 0", O::NotUpdatedWhy},
      {"sync", O::NotUpdatedWhy},
      {"remove " + j, O::NotUpdated},
      {"sync_dir " + j, O::NotUpdated},
      {"close", O::Deleted}};
  steps.insert(steps.end(), writes.begin(), writes.end());
  return steps;
}

struct FaultCase {
  const char* name;
  Fixture (*fixture)();
  const char* group;
  const char* type;
  int table;
  int slot;
  int record;
  unsigned id;
  std::size_t records;  // on the chain, in the order of the fixture
};

class DeleteFault : public DeleteTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DeleteFault, EachOperationFailingInTurnLeavesOriginalOrDeleted) {
  const FaultCase& c = GetParam();
  const Fixture f = c.fixture();
  write(f);
  const std::vector<std::uint8_t> done = deleted(original, f.table_offset(c.table), c.slot);
  std::vector<std::uint32_t> chain;
  for (std::size_t i = 0; i < c.records; ++i) chain.push_back(f.record_offset(i));
  std::vector<std::uint32_t> tables;
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (const std::uint32_t at = le32(original, 24 + 4 * static_cast<std::size_t>(t)); at != 0) tables.push_back(at);
  }
  const std::size_t slot_at = f.table_offset(c.table) + 6 * static_cast<std::size_t>(c.slot);
  const auto data_length = static_cast<std::uint16_t>(original.at(slot_at + 4) | (original.at(slot_at + 5) << 8));
  const std::vector<Step> steps =
      deletion_steps(path, f.table_offset(c.table), f.record_offset(c.record), chain, tables, data_length);
  const std::string names = std::string(", group \"") + c.group + "\", type \"" + c.type + "\"";
  const std::string id = std::to_string(c.id);
  auto line_for = [&](Outcome o) -> std::string {
    switch (o) {
      case Outcome::FailedToOpen: return "Failed to open " + path + "\n";
      case Outcome::NotFound: return "Unable to delete record ID " + id + names + " : record not found.\n";
      case Outcome::NotUpdated: return "Unable to delete record ID " + id + names + " : file could not be updated.\n";
      case Outcome::NotUpdatedWhy:
        return "Unable to delete record ID " + id + names + " : file could not be updated (" + test::kFaultReason + ").\n";
      case Outcome::Deleted: return "Record ID " + id + names + " deleted.\n";
    }
    return "";
  };

  // Without a fault: exactly these operations, and the record deleted.
  {
    FaultyFileSystem fs;
    const RunResult r = run_in_process(delete_args(c.group, c.type, path), &fs);
    ASSERT_EQ(r.out, kBanner + line_for(Outcome::Deleted));
    ASSERT_EQ(file(), done);
    std::vector<std::string> seen;
    for (const test::FileEvent& e : fs.events()) seen.push_back(e.describe());
    std::vector<std::string> planned;
    for (const Step& s : steps) planned.push_back(s.event);
    ASSERT_EQ(seen, planned);
  }

  for (std::size_t n = 1;; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n));
    dir.write("dorvel.cfg", original);
    FaultyFileSystem fs;
    fs.fail_nth(n);
    const RunResult r = run_in_process(delete_args(c.group, c.type, path), &fs);
    const std::vector<std::uint8_t> now = file();
    if (!fs.fault_hit()) {
      // Past the last operation: an undisturbed deletion.
      EXPECT_EQ(n, steps.size() + 1);
      EXPECT_EQ(r.out, kBanner + line_for(Outcome::Deleted));
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(now, done);
      break;
    }
    ASSERT_LE(n, steps.size());
    const Step& step = steps[n - 1];
    SCOPED_TRACE(step.event);
    ASSERT_EQ(fs.events().at(n - 1).describe(), step.event + " (failed)");
    EXPECT_EQ(r.out, kBanner + line_for(step.outcome));
    EXPECT_EQ(r.err, step.err);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    if (step.outcome == Outcome::Deleted) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(now, done);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(now, original);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Store, DeleteFault,
    ::testing::Values(FaultCase{"FirstDeletion", standard_fixture, "Mailbox", "Generic Window Position", 1, 1,
                                kWindowPos, 4097, 7},
                      FaultCase{"MobileAfterEarlierDeletion", fixture_with_deleted_record, "Mobile Mailbox",
                                "Generic Pane Info", 3, 8, kTable3Slot8, 12296, 8}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kalvero
