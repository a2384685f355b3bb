// The repair's cases: one directory under tests/repair per damaged image,
// holding its one-line `name`, `expect.1` (the text and exit status of
// /r /y) and `expect.2` (those of /c afterwards). The images are built here
// by the fixture writer, one builder per directory. For every case: the
// records that were live with a verified data CRC are live after it with
// the same data (compared with /f), /r /y /n names exactly the bytes /r /y
// then writes, and a second /r /y finds nothing to do.
//
// KALVERO_UPDATE_REPAIR_CASES=1 writes the expected files afresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/format.h"
#include "io/file_api.h"
#include "store/reader.h"
#include "support/faulty_fs.h"
#include "support/fixture.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The path comes from a compile-time macro, not the temporary directory, so an update run writes
// its expected files straight into the source tree.
const fs::path kCases = fs::path(KALVERO_SOURCE_DIR) / "tests" / "repair";

// The cast wraps each byte at 256: data(3, 250) gives 250, 1, 8. Another seed changes every byte,
// so two records built with different seeds cannot pass for each other.
Bytes data(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return b;
}

// Three live records in two tables, and the ways to lay out more.
Fixture three_records() {
  // Records are numbered from 0 in the order they are added, and record_offset() takes that
  // number. Builders that add to this fixture therefore start at record 3.
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = data(24, 1)});
  f.record({.table = 1, .slot = 1, .data = data(18, 2)});
  f.record({.table = 1, .slot = 9, .data = data(40, 3)});
  return f;
}

Fixture with_deleted() {
  Fixture f = three_records();
  // Record 3 is deleted and named by no slot, so only the chain leads to it. Record 4, added next,
  // is live and keeps the deleted one from being the last.
  f.record({.table = 1, .slot = 4, .data = data(30, 4), .status = 0xFFFF, .in_slot = false});
  f.record({.table = 0, .slot = 7, .data = data(12, 5)});
  return f;
}

Bytes build(Fixture f) { return f.build(); }

// Each key is at once a test parameter, a directory name and, with its dashes changed, part of a
// test name. The values are functions, so an image is built only when a test asks for it.
const std::map<std::string, std::function<Bytes()>> kImages = {
    {"clean", [] { return build(three_records()); }},
    {"header-crc", [] { return build(three_records().damage(wrong_header_crc())); }},
    {"table-crc",
     [] {
       Fixture f = three_records();
       return build(f.damage(wrong_table_crc(f.table_offset(1))));
     }},
    {"first-deleted-missing",
     [] { return build(with_deleted().edit_header([](FileHeader& h) { h.first_deleted = 0; })); }},
    {"first-deleted-none",
     [] {
       // No record here is deleted, so the right first_deleted is 0, yet the header names live
       // record 1.
       Fixture f = three_records();
       const std::uint32_t live = f.record_offset(1);
       return build(f.edit_header([live](FileHeader& h) { h.first_deleted = live; }));
     }},
    {"first-deleted-live",
     [] {
       // Unlike the case above, a deleted record does exist (record 3), but the header names live
       // record 4 instead.
       Fixture f = with_deleted();
       const std::uint32_t live = f.record_offset(4);
       return build(f.edit_header([live](FileHeader& h) { h.first_deleted = live; }));
     }},
    {"record-count", [] { return build(with_deleted().edit_header([](FileHeader& h) { h.record_count += 2; })); }},
    {"last-record",
     [] {
       // The chain runs on to record 2 while the header says it ends at record 0.
       Fixture f = three_records();
       const std::uint32_t first = f.record_offset(0);
       return build(f.edit_header([first](FileHeader& h) { h.last_record = first; }));
     }},
    {"prev-links",
     [] {
       Fixture f = three_records();
       // Only the backward links are wrong: records 3 and 4 follow records 2 and 3, but say 4000
       // and 0.
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .prev = 4000});
       f.record({.table = 2, .slot = 3, .data = data(10, 7), .prev = 0});
       return build(f);
     }},
    {"orphan",
     [] {
       Fixture f = three_records();
       // The record is live and on the chain, and slot 6 of table 1, where its ID belongs, is
       // empty. verified_slots() goes by slots alone, so the expected files are what pin an
       // orphan's fate.
       f.record({.table = 1, .slot = 6, .data = data(33, 8), .in_slot = false});
       return build(f);
     }},
    {"orphan-in-the-middle",
     [] {
       Fixture f;
       f.record({.table = 0, .slot = 3, .data = data(24, 1)});
       f.record({.table = 1, .slot = 6, .data = data(33, 8), .in_slot = false});
       f.record({.table = 1, .slot = 9, .data = data(40, 3)});
       return build(f);
     }},
    {"orphan-crc-fails",
     [] {
       Fixture f = three_records();
       f.record({.table = 1, .slot = 6, .data = data(33, 8), .crc = 0x12345678, .in_slot = false});
       return build(f);
     }},
    {"orphan-replaces-a-copy-that-fails",
     [] {
       Fixture f;
       // The slot's own copy fails its CRC, while an orphan with the same ID and a higher version
       // verifies. Slot 3 is thus not among the slots that must be kept, and its content may
       // change.
       f.record({.table = 0, .slot = 3, .data = data(24, 1), .crc = 0x0BADF00D});
       f.record({.table = 1, .slot = 1, .data = data(18, 2)});
       f.record({.table = 0, .slot = 3, .data = data(26, 9), .version = 2, .in_slot = false});
       return build(f);
     }},
    {"two-verified-copies",
     [] {
       Fixture f;
       // Both copies verify and the slot names the older one. That puts slot 3 in the verified
       // set, so the /f comparison holds the repair to these 24 bytes even though the orphan has
       // version 2.
       f.record({.table = 0, .slot = 3, .data = data(24, 1)});
       f.record({.table = 0, .slot = 3, .data = data(26, 9), .version = 2, .in_slot = false});
       return build(f);
     }},
    {"slot-wrong-id",
     [] {
       Fixture f = three_records();
       // The slot is 1 but the record's ID says slot 5 of the same table, so verified_slots()
       // passes over it.
       f.record({.table = 2, .slot = 1, .data = data(16, 10), .record_id = make_record_id(2, 5)});
       return build(f);
     }},
    {"slot-zero-length",
     [] { return build(three_records().edit_table(1, [](GroupTable& t) { t.slots[9].length = 0; })); }},
    {"slot-outside-file",
     [] { return build(three_records().edit_table(1, [](GroupTable& t) { t.slots[20] = {0x7FFF0000, 10}; })); }},
    {"record-data-crc",
     [] {
       Fixture f;
       f.record({.table = 0, .slot = 3, .data = data(24, 1)});
       f.record({.table = 1, .slot = 1, .data = data(18, 2), .crc = 0xDEADBEEF});
       f.record({.table = 1, .slot = 9, .data = data(40, 3)});
       return build(f);
     }},
    {"deleted-in-slot",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 2, .data = data(14, 11), .status = 0xFFFF});
       return build(f);
     }},
    {"same-offset",
     [] { return build(three_records().edit_table(1, [](GroupTable& t) { t.slots[12] = t.slots[9]; })); }},
    {"broken-chain",
     [] {
       Fixture f = three_records();
       // The next link leads far past the end, so a forward walk stops at record 3, and record 4
       // can be reached only from its slot or from the chain's other end.
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .next = 0x7FFFFF00});
       f.record({.table = 2, .slot = 3, .data = data(10, 7)});
       return build(f);
     }},
    {"chain-loop",
     [] {
       Fixture f = three_records();
       f.record({.table = 2, .slot = 2, .data = data(10, 6)});
       f.record({.table = 2, .slot = 3, .data = data(10, 7)});
       // The next link lies 8 bytes into a record's header. Record 3 now leads back to record 1,
       // so a forward walk never comes to record 4.
       return build(f.damage(put_u32_at(f.record_offset(3) + 8, f.record_offset(1))));
     }},
    {"chain-first-outside",
     [] { return build(with_deleted().edit_header([](FileHeader& h) { h.first_record = 0x7FFFFFF0; })); }},
    {"broken-chain-behind-it-a-record-that-fails",
     [] {
       Fixture f = three_records();
       // Behind the break lie three kinds of record: one in a slot with a failing CRC, a live
       // orphan, and a deleted one that no slot names.
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .next = 0x7FFFFF00});
       f.record({.table = 2, .slot = 3, .data = data(10, 7), .crc = 0x11111111});
       f.record({.table = 2, .slot = 4, .data = data(15, 8), .in_slot = false});
       f.record({.table = 2, .slot = 5, .data = data(10, 9), .status = 0xFFFF, .in_slot = false});
       return build(f);
     }},
    {"overlap",
     [] {
       Fixture f = three_records();
       // With its 20-byte header the record in slot 9 spans at to at + 60. Slot 7 of table 2
       // claims 30 bytes from at + 8 to at + 38, wholly inside it.
       const std::uint32_t at = f.record_offset(2);
       return build(f.edit_table(1, [at](GroupTable& t) { t.slots[9] = {at, 40}; })
                        .edit_table(2, [at](GroupTable& t) { t.slots[7] = {at + 8, 10}; }));
     }},
    {"not-on-chain",
     [] {
       Fixture f = three_records();
       // The slot is right and only the links leave the record out. It still counts as verified,
       // as 2 * 128 + 2 = 258, because verified_slots() never follows the chain.
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .on_chain = false});
       return build(f);
     }},
    {"version", [] { return build(three_records().damage(resealed_version(2003))); }},
    {"header-short", [] { return build(three_records().damage(truncate_to(100))); }},
    {"table-past-the-end",
     [] {
       Fixture f = three_records();
       return build(f.edit_header([](FileHeader& h) { h.group_index[5] = 0x00100000; }));
     }},
    {"signature", [] { return build(three_records().damage(resealed_signature(0x4444))); }},
    {"several",
     [] {
       // The crash test uses this image too. Eight records are laid out while the header counts 2,
       // and the faults are spread over the header, a table and the records.
       Fixture f = with_deleted();
       f.record({.table = 2, .slot = 2, .data = data(10, 6), .prev = 4000});
       f.record({.table = 1, .slot = 6, .data = data(33, 8), .in_slot = false});
       f.record({.table = 3, .slot = 1, .data = data(21, 12), .crc = 0x01020304});
       f.edit_header([](FileHeader& h) {
         h.record_count = 2;
         h.first_deleted = 0;
       });
       return build(f.damage(wrong_header_crc()).damage(wrong_table_crc(f.table_offset(1))));
     }},
};

// A file that cannot be opened reads as empty, so an absent expected file shows up as a failed
// comparison with the run's text.
std::string read_or_empty(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A run's text with the file's path as @FILE@, and its status after it.
std::string as_expected(const RunResult& r, const std::string& path) {
  std::string text = r.out;
  // The temporary path differs between runs and would spoil the comparison. The search starts
  // again from the front each time, and ends because the replacement does not contain the path.
  for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "@FILE@");
  return text + "[exit status " + std::to_string(r.status) + "]\n";
}

// The slots whose records are live, carry the slot's ID and whose data CRC
// verifies: table * 128 + slot.
std::set<int> verified_slots(const std::string& path) {
  std::set<int> slots;
  HostFileSystem files;
  std::unique_ptr<File> f = files.open(path, OpenMode::ReadOnly);
  if (!f) return slots;
  const FileHeaderRead header = read_file_header(f.get());
  // The empty set returned here leaves the test no records to compare, so the signature and
  // version cases rest on the planned bytes and the expected files.
  if (!header.whole() || header.header.signature != FILE_SIGNATURE || header.header.version != FILE_VERSION) {
    return slots;
  }
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t at = header.header.group_index[t];
    // Offsets are judged as signed numbers: 0 and anything from 0x80000000 up is passed over,
    // while 0x00100000 goes on to the read, which has to come back whole.
    if (as_signed(at) <= 0) continue;
    const TableRead table = read_table(f.get(), at);
    if (!table.whole()) continue;
    for (int s = 0; s < SLOT_COUNT; ++s) {
      const TypeSlot& slot = table.table.slots[s];
      if (slot.offset == 0 || slot.length == 0 || as_signed(slot.offset) <= 0) continue;
      const RecordRead r = read_record(f.get(), slot.offset, slot.length);
      // header_whole() is asked first because the header's fields mean nothing without it. The
      // length test then drops a record whose data the file's end cuts off.
      if (!r.header_whole() || r.data_size != slot.length || r.header.status != 0 ||
          r.header.record_id != make_record_id(t, s)) {
        continue;
      }
      // Table 1, slot 9 becomes 137, which the test splits again with / 128 and % 128. That works
      // only while slot numbers stay below 128.
      if (crc32_update(r.data.get(), r.data_size, 0) == r.header.crc) slots.insert(t * 128 + s);
    }
  }
  f->close();
  return slots;
}

class RepairCase : public ::testing::TestWithParam<std::string> {};

TEST_P(RepairCase, MendsAsExpectedAndKeepsEveryVerifiedRecord) {
  const std::string name = GetParam();
  const fs::path dir = kCases / name;
  TempDir tmp;
  const Bytes image = kImages.at(name)();
  const std::string path = tmp.write("dorvel.cfg", image);
  // The second copy is never repaired. It supplies the verified set and stays as the reference for
  // /f once the first has been changed.
  const std::string original = tmp.write("original.cfg", image);
  const std::set<int> verified = verified_slots(original);

  // The plan /n shows, laid over the original, is the file /r writes.
  const nlohmann::json shown = nlohmann::json::parse(run_in_process({"/j", "/r", "/y", "/n", path}).out);
  // With /n the file must come through untouched, or the real run below would start from something
  // other than the image.
  EXPECT_EQ(read_file(path), image);
  Bytes planned = image;
  for (const nlohmann::json& c : shown["plan"]["changes"]) {
    const std::string hex = c["new"];
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
      // Two hex digits make one byte: "00ff" at offset 10 sets byte 10 to 0 and byte 11 to 255.
      // The plan only overwrites, so a repair that changed the file's length would fail the
      // comparison below.
      planned[c["offset"].get<std::size_t>() + i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    }
  }

  const RunResult repair = run_in_process({"/r", "/y", path});
  EXPECT_EQ(shown["result"]["exit"], repair.status);
  EXPECT_EQ(read_file(path), planned);
  const RunResult check = run_in_process({"/c", path});
  const std::string expect1 = as_expected(repair, path), expect2 = as_expected(check, path);
  // Writing comes before comparing, so an update run passes on its own fresh files and their
  // changes need reading. The streams create no directory, and `name` is not written, so both must
  // be made by hand.
  if (std::getenv("KALVERO_UPDATE_REPAIR_CASES") != nullptr) {
    std::ofstream(dir / "expect.1", std::ios::binary) << expect1;
    std::ofstream(dir / "expect.2", std::ios::binary) << expect2;
  }
  EXPECT_EQ(expect1, read_or_empty(dir / "expect.1"));
  EXPECT_EQ(expect2, read_or_empty(dir / "expect.2"));
  EXPECT_FALSE(read_or_empty(dir / "name").empty());

  // Every verified record is there still, the same.
  const std::set<int> after = verified_slots(path);
  // The check goes one way only: the repair may add slots, such as an adopted orphan's, but may
  // not lose one.
  for (const int slot : verified) {
    EXPECT_EQ(after.count(slot), 1u) << "table " << slot / 128 << ", slot " << slot % 128;
    const RunResult same = run_in_process(
        {"/f", original, "/g", std::to_string(slot / 128), "/t", std::to_string(slot % 128), path});
    EXPECT_EQ(same.status, 0) << same.out;
  }

  // A second pass has nothing to do.
  const nlohmann::json again = nlohmann::json::parse(run_in_process({"/j", "/r", "/y", path}).out);
  EXPECT_TRUE(again["plan"]["changes"].empty()) << again.dump();
  // Problems may still be listed after a repair, but only as ones left alone. No list at all
  // passes as well.
  for (const nlohmann::json& r : again.value("repairs", nlohmann::json::array())) EXPECT_EQ(r["state"], "left");
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& [name, image] : kImages) names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Repair, RepairCase, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param;
                           // Test names may hold only letters, digits and underscores, so
                           // "orphan-crc-fails" becomes "orphan_crc_fails". Two keys differing
                           // only in dash and underscore would clash.
                           for (char& c : n) c = c == '-' ? '_' : c;
                           return n;
                         });

// A repair of a file with several problems stopped after each step of its
// run with each loss of what was not yet durable: the run after (a check,
// which rolls back as every run does) finds the file as it was or repaired,
// with no journal left, and from the journal's durable removal on, repaired.
TEST(RepairCrash, EveryStopPointAndLossEndsOriginalOrRepaired) {
  TempDir dir;
  const std::string path = (dir.path() / "dorvel.cfg").string();
  const Bytes original = kImages.at("several")();
  dir.write("dorvel.cfg", original);
  FaultyFileSystem counter;
  // An undisturbed run first records every file event and yields the repaired bytes that the
  // stopped runs are measured against.
  run_in_process({"/r", "/y", path}, &counter);
  const Bytes done = read_file(path);
  // Were the two equal, the comparisons in the loop could not tell a rollback from a finished
  // repair.
  ASSERT_NE(done, original);
  const std::vector<FileEvent> events = counter.events();
  std::size_t committed = 0, seen = 0;
  for (std::size_t n = 0; n < events.size(); ++n) {
    // The journal's directory entry is synced once when it appears and again when it is gone, so
    // the second sync is the commit. Events count from 0 but stops from 1: index 7 gives 8.
    if (events[n].describe() == "sync_dir dorvel.cfg-journal" && ++seen == 2) committed = n + 1;
  }
  // Left at 0, the bound would demand a finished repair after every stop.
  ASSERT_NE(committed, 0u);
  std::size_t runs = 0;
  for (std::size_t n = 1; n <= events.size(); ++n) {
    for (const Loss loss : {Loss::Kept, Loss::Dropped, Loss::Torn, Loss::Reordered}) {
      SCOPED_TRACE("stop after " + std::to_string(n) + " (" + events[n - 1].describe() + "), " + loss_name(loss));
      // The round before may have left the file repaired, so each one starts from the damaged
      // bytes again.
      dir.write("dorvel.cfg", original);
      FaultyFileSystem fs;
      fs.stop_after(n, loss);
      run_in_process({"/r", "/y", path}, &fs);
      fs.settle();
      // This run gets the real file system, with no stop, because it is the one that must roll the
      // journal back.
      run_in_process({"/c", path});
      const Bytes now = read_file(path);
      EXPECT_TRUE(now == original || now == done);
      if (n >= committed) {
        EXPECT_EQ(now, done);
      }
      // The local variable fs does not get in the way here: before :: only namespaces and types
      // are looked up.
      EXPECT_FALSE(fs::exists(path + "-journal"));
      ++runs;
    }
  }
  std::printf("[ figures  ] %zu simulated crashes of a repair\n", runs);
}

// Every directory is a case with its builder, and every builder has its
// directory.
TEST(RepairCases, EveryDirectoryHasItsImage) {
  std::set<std::string> dirs;
  for (const fs::directory_entry& e : fs::directory_iterator(kCases)) {
    // The directory also holds source files, which are not cases.
    if (e.is_directory()) dirs.insert(e.path().filename().string());
  }
  std::set<std::string> built;
  for (const auto& [name, image] : kImages) built.insert(name);
  EXPECT_EQ(dirs, built);
}

}  // namespace
}  // namespace kalvero::test
