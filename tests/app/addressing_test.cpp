// Records addressed by a table number and a slot number: every slot can be
// shown and deleted, even one whose listed names /g and /t do not take, and
// the messages name the record as the listing does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/memory_fs.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

const char* const kPath = kMemoryConfigPath;

// An Options record in slot 40, listed as "Generic Search Column Info",
// which /g Options does not accept; beside it records that names reach.
std::vector<std::uint8_t> file_with_unnamed_slot() {
  return Fixture()
      .record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 0)})
      .record({.table = 0, .slot = 40, .data = {1, 2, 3, 4, 5, 6}})
      .record({.table = 1, .slot = 2, .data = std::vector<std::uint8_t>(12, 7)})
      .record({.table = 3, .slot = 10, .data = std::vector<std::uint8_t>(12, 8)})
      .build();
}

RunResult run_on(MemoryFileSystem& fs, std::vector<std::string> args) {
  args.push_back(kPath);
  return run_in_process(args, &fs);
}

// Numbers reach the same record as the names that address it: the output is
// byte for byte that of the names, for the show and for the deletion.
TEST(AddressByNumbers, SameRecordAsItsNames) {
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> numbers;
  } cases[] = {
      {{"/g", "Options", "/t", "Font"}, {"/g", "0", "/t", "0"}},
      {{"/g", "Mailbox", "/t", "Generic Column Info"}, {"/g", "1", "/t", "2"}},
      // A mobile slot: the mobile group of table 3 and the plain type name.
      {{"/g", "Mobile Mailbox", "/t", "Generic Column Info"}, {"/g", "3", "/t", "10"}},
      // Not present: the same not-found line.
      {{"/g", "Search", "/t", "Generic Pane Info"}, {"/g", "4", "/t", "0"}},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"/s", "/d"}) {
      SCOPED_TRACE(std::string(mode) + " " + c.numbers[1] + " " + c.numbers[3]);
      MemoryFileSystem by_name, by_number;
      by_name.files[kPath] = by_number.files[kPath] = file_with_unnamed_slot();
      std::vector<std::string> names{mode}, numbers{mode};
      names.insert(names.end(), c.names.begin(), c.names.end());
      numbers.insert(numbers.end(), c.numbers.begin(), c.numbers.end());
      const RunResult a = run_on(by_name, names);
      const RunResult b = run_on(by_number, numbers);
      EXPECT_EQ(b.out, a.out);
      EXPECT_EQ(b.err, a.err);
      EXPECT_EQ(b.status, a.status);
      EXPECT_EQ(by_number.files[kPath], by_name.files[kPath]);
    }
  }
}

// The slot no name reaches: shown and deleted by its numbers, under the
// names the listing gives it.
TEST(AddressByNumbers, SlotThatNoNameReaches) {
  MemoryFileSystem fs;
  fs.files[kPath] = file_with_unnamed_slot();
  const std::string listed = "group \"Options\", type \"Generic Search Column Info\"";

  RunResult r = run_on(fs, {"/l"});
  ASSERT_NE(r.out.find("Options                  Generic Search Column Info"), std::string::npos) << r.out;
  // The names it is listed under select nothing.
  r = run_on(fs, {"/s", "/g", "Options", "/t", "Generic Search Column Info"});
  EXPECT_EQ(r.out, kBanner + "ERROR: Incompatible command line arguments: <group name> and <data type>.\n");

  r = run_on(fs, {"/s", "/g", "0", "/t", "40"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Options (Generic Search Column Info)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Record ID"), std::string::npos) << r.out;

  r = run_on(fs, {"/d", "/g", "0", "/t", "40"});
  EXPECT_EQ(r.out, kBanner + "Record ID 40, " + listed + " deleted.\n");
  EXPECT_EQ(r.status, 0);
  r = run_on(fs, {"/l"});
  EXPECT_EQ(r.out.find("Generic Search Column Info"), std::string::npos) << r.out;

  r = run_on(fs, {"/s", "/g", "0", "/t", "40"});
  EXPECT_EQ(r.out, kBanner + "Viewing: " + kPath + "\n\nRecord ID 40, " + listed + " not found.\n");
  EXPECT_EQ(r.status, 1);
  r = run_on(fs, {"/d", "/g", "0", "/t", "40"});
  EXPECT_EQ(r.out, kBanner + "Unable to delete record ID 40, " + listed + " : record not found.\n");
  EXPECT_EQ(r.status, 1);
  // A slot no type names at all is listed as "(null)".
  r = run_on(fs, {"/s", "/g", "7", "/t", "127"});
  EXPECT_EQ(r.out, kBanner + "Viewing: " + kPath +
                       "\n\nRecord ID 28799, group \"Store\", type \"(null)\" not found.\n");
}

// A mobile group with a plain type names the mobile group's record (a
// mobile type beside it is refused: see the command line's table of cases).
TEST(AddressByNames, AMobileGroupTakesOnlyThePlainTypes) {
  TempDir dir;
  const std::string path = dir.write("dorvel.cfg", read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"));
  const RunResult plain = run_in_process({"/d", "/g", "Mobile Mailbox", "/t", "Generic Column Info", path});
  EXPECT_EQ(plain.out, kBanner + "Record ID 12298, group \"Mobile Mailbox\", type \"Generic Column Info\" deleted.\n");
  EXPECT_EQ(plain.status, 0);
}

// A full dump stays a full dump, and a list stays a list, whatever numbers
// follow: the numbers are checked, not used.
TEST(AddressByNumbers, ListAndFullDumpIgnoreThem) {
  MemoryFileSystem fs;
  fs.files[kPath] = file_with_unnamed_slot();
  const RunResult list = run_on(fs, {"/l"});
  EXPECT_EQ(run_on(fs, {"/l", "/g", "0", "/t", "40"}).out, list.out);
  // A trailing /s is the full dump; the file name goes first.
  const bool same_dump = run_in_process({kPath, "/g", "0", "/t", "40", "/s"}, &fs).out == run_on(fs, {"/s"}).out;
  EXPECT_TRUE(same_dump);
  const RunResult bad = run_on(fs, {"/l", "/g", "0", "/t", "128"});
  EXPECT_EQ(bad.out, kBanner + "ERROR: Invalid command line argument: 128.\n");
  EXPECT_EQ(bad.status, 2);
}

}  // namespace
}  // namespace kalvero::test
