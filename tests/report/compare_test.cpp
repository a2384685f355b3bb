// /f: the example file against edited copies of itself, the whole output
// byte for byte, and against itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/format.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/report_text.h"

namespace kalvero::test {
namespace {

const std::string kExample = KALVERO_SOURCE_DIR "/examples/dorvel.cfg";

// The example's bytes, with ways to find and move its records.
class Copy {
 public:
  Copy() : bytes(read_file(kExample)) {}
  std::vector<std::uint8_t> bytes;

  std::uint32_t table_at(int table) const { return get_u32(bytes.data() + 24 + 4 * table); }
  TypeSlot slot(int table, int slot) const {
    const std::uint32_t at = table_at(table) + 6 * slot;
    return {get_u32(bytes.data() + at), get_u16(bytes.data() + at + 4)};
  }
  // The record's data bytes.
  std::uint8_t* data(int table, int slot) { return bytes.data() + slot_of(table, slot).offset + RECORD_HEADER_SIZE; }
  // Puts the record's header and `data` at the end of the file and points
  // its slot there, with the table's CRC made right.
  void move_to_end(int table, int slot, const std::vector<std::uint8_t>& data) {
    const TypeSlot s = this->slot(table, slot);
    const auto at = static_cast<std::uint32_t>(bytes.size());
    std::vector<std::uint8_t> header(bytes.begin() + s.offset, bytes.begin() + s.offset + RECORD_HEADER_SIZE);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    GroupTable::Bytes raw{};
    std::copy_n(bytes.begin() + table_at(table), raw.size(), raw.begin());
    GroupTable t = GroupTable::decode(raw);
    t.slots[slot] = {at, static_cast<std::uint16_t>(data.size())};
    t.crc = t.compute_crc();
    raw = t.encode();
    std::copy(raw.begin(), raw.end(), bytes.begin() + table_at(table));
  }
  std::vector<std::uint8_t> record_data(int table, int slot) const {
    const TypeSlot s = this->slot(table, slot);
    const auto from = bytes.begin() + s.offset + RECORD_HEADER_SIZE;
    return {from, from + s.length};
  }

 private:
  TypeSlot slot_of(int table, int slot) const { return this->slot(table, slot); }
};

struct Compared {
  RunResult r;
  std::string first, second;
};

Compared compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                 std::vector<std::string> more = {}) {
  static int n = 0;
  TempDir dir;
  Compared c;
  c.first = dir.write("first" + std::to_string(n) + ".cfg", a);
  c.second = dir.write("second" + std::to_string(n++) + ".cfg", b);
  std::vector<std::string> args{"/f", c.second};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(c.first);
  c.r = run_in_process(args);
  return c;
}

std::string lead(const Compared& c) {
  return kBanner + "Comparing: " + c.first + "\n     with: " + c.second + "\n\n";
}

TEST(Compare, AFileIsTheSameAsItself) {
  const Copy a;
  const Compared c = compare(a.bytes, a.bytes);
  EXPECT_EQ(c.r.out, lead(c) + "No differences.\n");
  EXPECT_EQ(c.r.status, 0);
}

TEST(Compare, ARecordMovedWithTheSameDataComparesEqual) {
  const Copy a;
  Copy b;
  b.move_to_end(0, 0, b.record_data(0, 0));
  const Compared c = compare(a.bytes, b.bytes);
  EXPECT_EQ(c.r.out, lead(c) + "No differences.\n");
  EXPECT_EQ(c.r.status, 0);
}

TEST(Compare, AChangedFontWeightIsOneFieldLine) {
  const Copy a;
  Copy b;
  b.data(0, 0)[8 + 50] = 0xBC;  // the second entry's weight: 700
  b.data(0, 0)[9 + 50] = 0x02;
  const Compared c = compare(a.bytes, b.bytes);
  EXPECT_EQ(c.r.out, lead(c) +
                         "Options (Font), table 0, slot 0\n"
                         "  OFFSET   OTHER    DESCRIPTION             VALUE  ->  OTHER VALUE\n"
                         "  14725    14725    Font Weight             400  (Normal)  ->  700  (Bold)\n"
                         "\n"
                         "1 difference(s).\n");
  EXPECT_EQ(c.r.status, 1);
  // With /g and /t only that record is compared; another record is the same.
  EXPECT_EQ(compare(a.bytes, b.bytes, {"/g", "Options", "/t", "Font"}).r.status, 1);
  const Compared other = compare(a.bytes, b.bytes, {"/g", "Options", "/t", "Quick Icon"});
  EXPECT_EQ(other.r.out, lead(other) + "No differences.\n");
}

// A deletion keeps the record count (the deleted record stays on the chain)
// and adds the record's 24 bytes to the deleted size.
TEST(Compare, ADeletedRecordIsOnlyInOneFileAndTheDeletedSizeDiffers) {
  const Copy a;
  TempDir dir;
  const std::string path = dir.write("deleted.cfg", a.bytes);
  ASSERT_EQ(run_in_process({"/d", "/g", "Options", "/t", "Quick Icon", path}).status, 0);
  const std::vector<std::uint8_t> deleted = read_file(path);
  const Compared c = compare(a.bytes, deleted);
  EXPECT_EQ(c.r.out, lead(c) +
                         "File header\n"
                         "  Size of Deleted         158  ->  202\n"
                         "\n"
                         "Options (Quick Icon), table 0, slot 3: only in the configuration file\n"
                         "\n"
                         "2 difference(s).\n");
  EXPECT_EQ(c.r.status, 1);
  const Compared back = compare(deleted, a.bytes);
  EXPECT_NE(back.r.out.find("Options (Quick Icon), table 0, slot 3: only in the other file\n"), std::string::npos)
      << back.r.out;
}

// One more control entry in the other file's Spell Check list: the entries
// and texts the two share match, and the new entry's fields are its own.
TEST(Compare, ALongerControlListListsTheExtraEntry) {
  const Copy a;
  Copy b;
  std::vector<std::uint8_t> data = b.record_data(0, 19);
  const std::uint16_t table_bytes = get_u16(data.data());
  const std::vector<std::uint8_t> entry = {0x80, 0, 0x02, 0, 0, 0, 0x01, 0};  // CANCEL, data 1
  data.insert(data.begin() + 2 + table_bytes, entry.begin(), entry.end());
  data[0] = static_cast<std::uint8_t>(table_bytes + 8);
  data[1] = static_cast<std::uint8_t>((table_bytes + 8) >> 8);
  b.move_to_end(0, 19, data);
  const Compared c = compare(a.bytes, b.bytes);
  EXPECT_EQ(c.r.status, 1);
  EXPECT_EQ(c.r.out, lead(c) +
                         "Options (Spell Check), table 0, slot 19\n"
                         "  OFFSET   OTHER    DESCRIPTION             VALUE  ->  OTHER VALUE\n"
                         "  13294    18064    Record Length           32  ->  40\n"
                         "  -        18098    Control Class           (none)  ->  80  (Standard Class)\n"
                         "  -        18100    Control ID              (none)  ->  2   (CANCEL)\n"
                         "  -        18102    Length of extended data (none)  ->  0\n"
                         "  -        18104    Data                    (none)  ->  1\n"
                         "\n"
                         "5 difference(s).\n");
}

// A record without decoded fields whose bytes differ is one difference: its
// data as a whole.
TEST(Compare, BytesNoFieldShowsAreTheRecordDataAsAWhole) {
  const Copy a;
  Copy b;
  std::vector<std::uint8_t> data = b.record_data(0, 31);  // Phone Prefix has no decoded fields
  data[0] ^= 0x01;
  b.move_to_end(0, 31, data);
  const Compared c = compare(a.bytes, b.bytes);
  EXPECT_EQ(c.r.out, lead(c) +
                         "Options (Phone Prefix), table 0, slot 31\n"
                         "  OFFSET   OTHER    DESCRIPTION             VALUE  ->  OTHER VALUE\n"
                         "  13402    18064    Record Data             (3 bytes)  ->  (3 bytes)\n"
                         "\n"
                         "1 difference(s).\n");
}

// A record that runs past the end of either file is one difference, said
// once, its fields not compared: the bytes missing are no values. The last
// two records of the example are Notify Folder (17963, 37 data bytes) and
// Backup Mailbox Date (18020, 4), which ends the file.
TEST(Compare, ARecordPastTheEndOfEitherFileIsOneDifference) {
  const Copy a;
  const auto cut = [&](std::size_t size) {
    return std::vector<std::uint8_t>(a.bytes.begin(), a.bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  const Compared c = compare(a.bytes, cut(18022));
  EXPECT_EQ(c.r.out, lead(c) +
                         "Options (Backup Mailbox Date), table 0, slot 33: runs past the end of the other file\n"
                         "\n"
                         "1 difference(s).\n");
  EXPECT_EQ(c.r.status, 1);
  const Compared back = compare(cut(18022), a.bytes);
  EXPECT_EQ(back.r.out,
            lead(back) +
                "Options (Backup Mailbox Date), table 0, slot 33: runs past the end of the configuration file\n"
                "\n"
                "1 difference(s).\n");
  // Cut inside a record's header, at it, and inside the data of the record
  // before it: one difference a record, whichever file is cut; with /g and
  // /t only that record.
  const struct {
    std::size_t size;
    std::uint64_t differences;
  } cases[] = {{18043, 1}, {18021, 1}, {18020, 1}, {17990, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.size);
    for (const bool first_cut : {false, true}) {
      const Compared d = first_cut ? compare(cut(k.size), a.bytes) : compare(a.bytes, cut(k.size));
      EXPECT_NE(d.r.out.find("\n" + std::to_string(k.differences) + " difference(s).\n"), std::string::npos) << d.r.out;
      EXPECT_EQ(d.r.out.find("OFFSET"), std::string::npos) << d.r.out;
    }
    const Compared one = compare(a.bytes, cut(k.size), {"/g", "Options", "/t", "Notify Folder"});
    EXPECT_EQ(one.r.status, k.differences == 2 ? 1 : 0) << one.r.out;
  }

  // Two files cut at the same place lack the same bytes: what both hold is
  // compared, and files of the same bytes never differ.
  for (const std::size_t size : {18043u, 18021u, 17990u}) {
    SCOPED_TRACE(size);
    const Compared same = compare(cut(size), cut(size));
    EXPECT_EQ(same.r.status, 0) << same.r.out;
    EXPECT_NE(same.r.out.find("No differences.\n"), std::string::npos) << same.r.out;
    std::vector<std::uint8_t> changed = cut(size);
    changed[17963 + 20] ^= 0x01;  // the first data byte of Notify Folder
    EXPECT_EQ(compare(cut(size), changed).r.status, 1);
  }

  const Compared doc = compare(a.bytes, cut(17990), {"/j"});
  ASSERT_EQ(json_document_problem(doc.r.out), "") << doc.r.out;
  const Json j = Json::parse(doc.r.out);
  EXPECT_EQ(j["differences"],
            Json::parse(R"([{"kind":"cut-short","table":0,"slot":12,"group":"Options","type":"Notify Folder",)"
                        R"("file":"second"},{"kind":"cut-short","table":0,"slot":33,"group":"Options",)"
                        R"("type":"Backup Mailbox Date","file":"second"}])"));
  EXPECT_EQ(j["result"]["message"], "2 difference(s).");
}

// The document of /j /f: the two files, each difference with the field
// objects of both sides, and the outcome.
TEST(Compare, TheDocumentHoldsEachDifference) {
  const Copy a;
  Copy b;
  b.data(0, 0)[8 + 50] = 0xBC;
  b.data(0, 0)[9 + 50] = 0x02;
  const Compared c = compare(a.bytes, b.bytes, {"/j"});
  ASSERT_EQ(json_document_problem(c.r.out), "") << c.r.out;
  const Json doc = Json::parse(c.r.out);
  EXPECT_EQ(doc["command"], "compare");
  EXPECT_EQ(doc["file"]["path"], c.first);
  EXPECT_EQ(doc["other"]["path"], c.second);
  EXPECT_EQ(doc["other"]["size"], b.bytes.size());
  ASSERT_EQ(doc["differences"].size(), 1u);
  const Json& d = doc["differences"][0];
  EXPECT_EQ(d["kind"], "field");
  EXPECT_EQ(d["group"], "Options");
  EXPECT_EQ(d["type"], "Font");
  EXPECT_EQ(d["first"]["name"], "Font Weight");
  EXPECT_EQ(d["first"]["value"], 400);
  EXPECT_EQ(d["second"]["value"], 700);
  EXPECT_EQ(d["second"]["note"], "Bold");
  EXPECT_EQ(doc["result"]["outcome"], "different");
  EXPECT_EQ(doc["result"]["exit"], 1);
  const Compared same = compare(a.bytes, a.bytes, {"/j"});
  EXPECT_EQ(Json::parse(same.r.out)["result"]["outcome"], "same");
}

}  // namespace
}  // namespace kalvero::test
