// The bundled example file: it is exactly what the generator writes today,
// it passes the program's own check, its listing names every Options slot,
// and its full dump ends with the two deleted records it carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "format/catalog.h"
#include "format/format.h"
#include "support/fixture.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

const std::string kExample = KALVERO_SOURCE_DIR "/examples/dorvel.cfg";

// Runs the built generator and returns the bytes it wrote.
std::vector<std::uint8_t> generate(const TempDir& dir, const std::string& name) {
  const std::string path = (dir.path() / name).string();
  EXPECT_EQ(run_executable(KALVERO_MAKE_EXAMPLE, {path}).status, 0) << "make_example " << path;
  return read_file(path);
}

std::string trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

RecordHeader header_at(const std::vector<std::uint8_t>& file, std::uint32_t pos) {
  RecordHeader::Bytes b{};
  if (pos + RECORD_HEADER_SIZE <= file.size()) std::copy(file.begin() + pos, file.begin() + pos + 20, b.begin());
  return RecordHeader::decode(b);
}

TEST(ExampleFile, IsWhatTheGeneratorWritesAndTheGeneratorIsDeterministic) {
  TempDir dir;
  const std::vector<std::uint8_t> committed = read_file(kExample);
  ASSERT_FALSE(committed.empty()) << kExample;
  const std::vector<std::uint8_t> first = generate(dir, "first.cfg");
  const std::vector<std::uint8_t> second = generate(dir, "second.cfg");
  EXPECT_EQ(first, second) << "two runs of make_example differ";
  EXPECT_TRUE(first == committed) << "examples/dorvel.cfg is stale: rebuild it with make_example";
}

TEST(ExampleFile, PassesTheIntegrityCheck) {
  const RunResult r = run_in_process({"/c", kExample});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nNo problems found.\n"), std::string::npos) << r.out;
}

// Each Options slot 0 to 36 is listed once, and the offset listed for it is
// a record header in the file that carries that slot's record ID.
TEST(ExampleFile, ListingNamesEveryOptionsSlotAtItsRecord) {
  const std::vector<std::uint8_t> file = read_file(kExample);
  const RunResult r = run_in_process({"/l", kExample});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<int> seen(37, 0);
  std::uint32_t previous_offset = 0;
  for (const std::string& line : lines_of(r.out)) {
    if (line.size() < 62 || line.compare(line.size() - 3, 3, "+20") != 0) continue;
    const std::string group = trimmed(line.substr(0, 23));
    const std::string type = trimmed(line.substr(25, 32));
    std::istringstream numbers(line.substr(59));
    std::uint32_t offset = 0;
    numbers >> offset;
    EXPECT_GT(offset, previous_offset) << "listing out of file order at: " << line;
    previous_offset = offset;
    if (group != "Options") continue;
    int slot = -1;
    for (int s = 0; s <= 36; ++s)
      if (type == type_names[s]) slot = s;
    ASSERT_GE(slot, 0) << "unknown Options type in: " << line;
    ++seen[slot];
    EXPECT_EQ(header_at(file, offset).record_id, make_record_id(0, slot)) << line;
  }
  for (int s = 0; s <= 36; ++s) EXPECT_EQ(seen[s], 1) << "Options slot " << s << " (" << type_names[s] << ")";
}

// The full dump ends with the deleted-records report, which lists exactly
// the two deleted records, each as the file holds it: a deleted header with
// its links, a slot no longer naming it, and a block reaching to the next
// record; together they make up the header's deleted total.
TEST(ExampleFile, FullDumpEndsWithTheTwoDeletedRecords) {
  const std::vector<std::uint8_t> file = read_file(kExample);
  FileHeader::Bytes hb{};
  std::copy(file.begin(), file.begin() + FILE_HEADER_SIZE, hb.begin());
  const FileHeader fh = FileHeader::decode(hb);

  const RunResult r = run_in_process({"/s", kExample});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string heading =
      "Deleted Records:\n\n"
      "  Position  Record ID          Status  Next     Prevous  Length \n"
      "  --------  -----------------  ------  -------  -------  -------\n";
  const std::size_t at = r.out.rfind(heading);
  ASSERT_NE(at, std::string::npos) << "no deleted-records report";
  ASSERT_TRUE(r.out.size() > at && r.out.back() == '\f') << "the dump does not end with a form feed";
  const std::string rows = r.out.substr(at + heading.size(), r.out.size() - 1 - at - heading.size());
  const std::vector<std::string> row_lines = lines_of(rows);
  ASSERT_EQ(row_lines.size(), 2u) << rows;

  std::set<std::uint32_t> positions, ids;
  std::uint32_t total = 0;
  for (const std::string& row : row_lines) {
    SCOPED_TRACE(row);
    std::istringstream in(row);
    std::uint32_t pos = 0, id = 0, next = 0, prev = 0, length = 0;
    std::string hex_id, status;
    in >> pos >> id >> hex_id >> status >> next >> prev >> length;
    ASSERT_FALSE(in.fail());
    const RecordHeader h = header_at(file, pos);
    EXPECT_EQ(h.record_id, id);
    EXPECT_EQ(h.status, 0xFFFF);
    EXPECT_EQ(status, "0xffff");
    EXPECT_EQ(h.next, next);
    EXPECT_EQ(h.prev, prev);
    ASSERT_NE(next, 0u);
    EXPECT_EQ(length, next - pos);
    const std::uint32_t table_at = fh.group_index[record_id_table(id)];
    ASSERT_GT(table_at, 0u);
    EXPECT_EQ(get_u32(file.data() + table_at + 6 * record_id_slot(id)), 0u) << "slot not cleared";
    positions.insert(pos);
    ids.insert(id);
    total += length;
  }
  EXPECT_EQ(positions.size(), 2u);
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(total, fh.deleted_size);
  EXPECT_EQ(positions.count(fh.first_deleted), 1u) << "first_deleted " << fh.first_deleted;
}

}  // namespace
}  // namespace kalvero::test
