// The repair's cases: one directory under tests/repair per damaged image,
// holding its one-line `name`, `expect.1` (the text and exit status of
// /r /y) and `expect.2` (those of /c afterwards). The images are built here
// by the fixture writer or from the bundled example, one builder per
// directory. For every case: the records that were live with a verified
// data CRC are live after it with the same data (compared with /f), every
// proven record is proven after it with every byte but its status and links
// the same, /r /y /n names exactly the bytes /r /y then writes, /c then
// finds exactly what /r /y said it left, and a second /r /y finds nothing
// to do.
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
#include "format/geometry.h"
#include "io/file_api.h"
#include "repair/repair_images.h"
#include "store/proven.h"
#include "store/reader.h"
#include "support/faulty_fs.h"
#include "support/fixture.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

namespace fs = std::filesystem;

// The path comes from a compile-time macro, not the temporary directory, so an update run writes
// its expected files straight into the source tree.
const fs::path kCases = fs::path(KALVERO_SOURCE_DIR) / "tests" / "repair";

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

std::vector<ProvenRecord> proven_records(const std::string& path) {
  HostFileSystem files;
  std::unique_ptr<File> f = files.open(path, OpenMode::ReadOnly);
  if (!f) return {};
  const std::optional<std::uint64_t> size = f->size();
  std::vector<ProvenRecord> proven = size ? find_proven_records(*f, *size) : std::vector<ProvenRecord>{};
  f->close();
  return proven;
}

// Each problem of a JSON list as its offset and code.
std::multiset<std::pair<std::uint64_t, std::string>> offsets_and_codes(const nlohmann::json& list,
                                                                       bool only_left = false) {
  std::multiset<std::pair<std::uint64_t, std::string>> found;
  for (const nlohmann::json& p : list) {
    if (!only_left || p["state"] == "left") found.emplace(p["offset"].get<std::uint64_t>(), p["code"]);
  }
  return found;
}

// The image with the new bytes of each change of a JSON plan over it.
Bytes laid_over(Bytes image, const nlohmann::json& shown) {
  for (const nlohmann::json& c : shown["plan"]["changes"]) {
    const std::string hex = c["new"];
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
      image.at(c["offset"].get<std::size_t>() + i) =
          static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    }
  }
  return image;
}

// What /c finds in the file is what the repair's dry run said it left.
void expect_checks_as_left(const std::string& path, const nlohmann::json& shown) {
  const nlohmann::json checked = nlohmann::json::parse(run_in_process({"/j", "/c", path}).out);
  EXPECT_EQ(offsets_and_codes(checked.value("problems", nlohmann::json::array())),
            offsets_and_codes(shown.value("repairs", nlohmann::json::array()), true));
}

class RepairCase : public ::testing::TestWithParam<std::string> {};

TEST_P(RepairCase, MendsAsExpectedAndKeepsEveryVerifiedRecord) {
  const std::string name = GetParam();
  const fs::path dir = kCases / name;
  TempDir tmp;
  const Bytes image = kRepairImages.at(name)();
  const std::string path = tmp.write("dorvel.cfg", image);
  const std::string original = tmp.write("original.cfg", image);
  const std::set<int> verified = verified_slots(original);
  const std::vector<ProvenRecord> proven = proven_records(original);

  // Plain /r as /r /y below: its dry run names what it writes, and /c then
  // finds what it left.
  {
    SCOPED_TRACE("/r");
    const std::string plain = tmp.write("plain.cfg", image);
    const nlohmann::json shown = nlohmann::json::parse(run_in_process({"/j", "/r", "/n", plain}).out);
    EXPECT_EQ(run_in_process({"/r", plain}).status, shown["result"]["exit"]);
    EXPECT_EQ(read_file(plain), laid_over(image, shown));
    expect_checks_as_left(plain, shown);
  }

  // The plan /n shows, laid over the original, is the file /r writes.
  const nlohmann::json shown = nlohmann::json::parse(run_in_process({"/j", "/r", "/y", "/n", path}).out);
  EXPECT_EQ(read_file(path), image);
  const RunResult repair = run_in_process({"/r", "/y", path});
  EXPECT_EQ(shown["result"]["exit"], repair.status);
  EXPECT_EQ(read_file(path), laid_over(image, shown));
  const RunResult check = run_in_process({"/c", path});
  expect_checks_as_left(path, shown);
  const std::string expect1 = as_expected(repair, path), expect2 = as_expected(check, path);
  if (std::getenv("KALVERO_UPDATE_REPAIR_CASES") != nullptr) {
    std::ofstream(dir / "expect.1", std::ios::binary) << expect1;
    std::ofstream(dir / "expect.2", std::ios::binary) << expect2;
  }
  EXPECT_EQ(expect1, read_or_empty(dir / "expect.1"));
  EXPECT_EQ(expect2, read_or_empty(dir / "expect.2"));
  EXPECT_FALSE(read_or_empty(dir / "name").empty());

  // Every verified record is there still, the same.
  const std::set<int> after = verified_slots(path);
  for (const int slot : verified) {
    EXPECT_EQ(after.count(slot), 1u) << "table " << slot / 128 << ", slot " << slot % 128;
    const RunResult same = run_in_process(
        {"/f", original, "/g", std::to_string(slot / 128), "/t", std::to_string(slot % 128), path});
    EXPECT_EQ(same.status, 0) << same.out;
  }

  // Every proven record is proven still, and only its status and links
  // may have changed.
  const Bytes repaired = read_file(path);
  std::set<std::uint32_t> proven_after;
  for (const ProvenRecord& p : proven_records(path)) proven_after.insert(p.offset);
  for (const ProvenRecord& p : proven) {
    SCOPED_TRACE("proven record at " + std::to_string(p.offset));
    EXPECT_EQ(proven_after.count(p.offset), 1u);
    for (std::uint64_t at = p.offset; at < p.end() && at < repaired.size(); ++at) {
      const std::uint64_t in_header = at - p.offset;
      if (in_header >= RECORD_WORDS_AT && in_header < RECORD_WORDS_AT + RECORD_WORDS_SIZE) continue;
      ASSERT_EQ(repaired[at], image[at]) << "byte " << at;
    }
  }

  // A second pass has nothing to do.
  const nlohmann::json again = nlohmann::json::parse(run_in_process({"/j", "/r", "/y", path}).out);
  EXPECT_TRUE(again["plan"]["changes"].empty()) << again.dump();
  for (const nlohmann::json& r : again.value("repairs", nlohmann::json::array())) EXPECT_EQ(r["state"], "left");
}

// A plan in JSON carries the file's sizes, empty or not, and each change
// the codes of the problems it mends.
TEST(RepairCases, APlanNamesTheFilesSizesAndTheCodesItMends) {
  TempDir tmp;
  const std::string path = tmp.write("dorvel.cfg", kRepairImages.at("example-data-byte")());
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "/r /y /n" : "/r");
    const nlohmann::json shown = nlohmann::json::parse(
        run_in_process(yes ? std::vector<std::string>{"/j", "/r", "/y", "/n", path}
                           : std::vector<std::string>{"/j", "/r", path})
            .out);
    const nlohmann::json& plan = shown["plan"];
    EXPECT_EQ(plan["size_before"], 18044);
    EXPECT_EQ(plan["size_after"], 18044);
    EXPECT_EQ(plan["changes"].size(), yes ? 3u : 0u);
    for (const nlohmann::json& c : plan["changes"]) {
      EXPECT_EQ(c["code"], "record-data-crc") << c["what"];
      EXPECT_EQ(c["codes"], nlohmann::json::array({"record-data-crc"})) << c["what"];
    }
  }
}

// A mend that would leave the bytes as they are is no change: nothing is
// planned, and nothing written.
TEST(RepairCases, AChangeThatChangesNothingIsDropped) {
  TempDir tmp;
  const Bytes image = kRepairImages.at("example-record-id")();
  const std::string path = tmp.write("dorvel.cfg", image);
  const nlohmann::json shown = nlohmann::json::parse(run_in_process({"/j", "/r", "/y", "/n", path}).out);
  EXPECT_TRUE(shown["plan"]["changes"].empty()) << shown["plan"].dump();
  EXPECT_EQ(run_in_process({"/r", "/y", path}).status, 4);
  EXPECT_EQ(read_file(path), image);
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& [name, image] : kRepairImages) names.push_back(name);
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
  const Bytes original = kRepairImages.at("several")();
  dir.write("dorvel.cfg", original);
  FaultyFileSystem counter;
  run_in_process({"/r", "/y", path}, &counter);
  const Bytes done = read_file(path);
  ASSERT_NE(done, original);
  const std::vector<FileEvent> events = counter.events();
  std::size_t committed = 0, seen = 0;
  for (std::size_t n = 0; n < events.size(); ++n) {
    if (events[n].describe() == "sync_dir dorvel.cfg-journal" && ++seen == 2) committed = n + 1;
  }
  ASSERT_NE(committed, 0u);
  std::size_t runs = 0;
  for (std::size_t n = 1; n <= events.size(); ++n) {
    for (const Loss loss : {Loss::Kept, Loss::Dropped, Loss::Torn, Loss::Reordered}) {
      SCOPED_TRACE("stop after " + std::to_string(n) + " (" + events[n - 1].describe() + "), " + loss_name(loss));
      dir.write("dorvel.cfg", original);
      FaultyFileSystem fs;
      fs.stop_after(n, loss);
      run_in_process({"/r", "/y", path}, &fs);
      fs.settle();
      run_in_process({"/c", path});
      const Bytes now = read_file(path);
      EXPECT_TRUE(now == original || now == done);
      if (n >= committed) {
        EXPECT_EQ(now, done);
      }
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
    if (e.is_directory()) dirs.insert(e.path().filename().string());
  }
  std::set<std::string> built;
  for (const auto& [name, image] : kRepairImages) built.insert(name);
  EXPECT_EQ(dirs, built);
}

}  // namespace
}  // namespace kalvero::test
