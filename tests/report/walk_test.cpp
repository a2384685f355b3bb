// The record walk as data: on the example file, on copies whose record data
// is noise and on copies cut short, every field a decoder hands on lies inside
// the bytes read for its record and holds the bytes at the offset it shows,
// and the lists of entries open and close their groups in pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/file_api.h"
#include "report/view.h"
#include "support/fixture.h"
#include "support/recording_printer.h"

namespace kalvero::test {
namespace {

const std::string kExample = KALVERO_SOURCE_DIR "/examples/dorvel.cfg";

struct Walked {
  RecordIndex index;
  std::vector<Recorded> events;
};

Walked walk_full_dump(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  const std::string path = dir.write("dorvel.cfg", bytes);
  HostFileSystem files;
  Store store(files, path);
  std::unique_ptr<File> handle = store.store_open(OpenMode::ReadOnly);
  EXPECT_NE(handle, nullptr);
  store.load_header(handle.get());
  RecordingPrinter printer;
  ViewContext view{printer, store, handle.get(), static_cast<std::uint32_t>(bytes.size()), {}};
  build_record_index(view, false);
  sort_record_index(view.index);
  dump_records(view, true, 0, 0);
  return {view.index, printer.events};
}

// The printer device names show their texts at a running offset that grows by
// each text's length without its NUL, not where the texts lie.
bool shows_running_offsets(const Recorded& record) { return record.table == 0 && record.slot == 2; }

// Checks one walk; returns how many fields it handed on.
std::size_t check_walk(const std::vector<std::uint8_t>& bytes, const Walked& w) {
  std::size_t fields = 0, records = 0;
  bool in_record = false, in_group = false, running = false;
  std::uint64_t start = 0, end = 0;  // the data bytes read for the record
  for (const Recorded& e : w.events) {
    switch (e.kind) {
      case Recorded::RecordBegin:
        EXPECT_FALSE(in_record);
        // A record that begins at or past the end of the file is no dump.
        EXPECT_LT(e.offset, bytes.size());
        in_record = true;
        running = shows_running_offsets(e);
        ++records;
        start = std::uint64_t{e.offset} + 20;
        end = std::min<std::uint64_t>(start + e.length, std::max<std::uint64_t>(bytes.size(), start));
        break;
      case Recorded::RecordEnd:
        EXPECT_TRUE(in_record);
        EXPECT_FALSE(in_group) << "a group is still open at the record's end";
        in_record = in_group = false;
        break;
      case Recorded::RecordPastEnd:
        EXPECT_FALSE(in_record);
        EXPECT_GE(e.offset, bytes.size());
        ++records;
        break;
      case Recorded::GroupBegin:
        EXPECT_TRUE(in_record);
        EXPECT_FALSE(in_group) << "groups do not nest";
        in_group = true;
        break;
      case Recorded::GroupEnd:
        EXPECT_TRUE(in_group) << "a group closed that was not open";
        in_group = false;
        break;
      case Recorded::FieldEvent: {
        ++fields;
        EXPECT_TRUE(in_record);
        SCOPED_TRACE(e.label + " at " + std::to_string(e.offset));
        EXPECT_GE(e.offset, start);
        EXPECT_LE(e.offset + e.raw.size(), end);
        if (!running && e.offset >= start && e.offset + e.raw.size() <= end) {
          EXPECT_TRUE(std::equal(e.raw.begin(), e.raw.end(), bytes.begin() + e.offset))
              << "the bytes handed on are not the ones at the field's offset";
        }
        break;
      }
    }
  }
  EXPECT_FALSE(in_record);
  EXPECT_EQ(records, w.index.size());
  return fields;
}

TEST(RecordWalk, FieldsLieInsideTheirRecordAndGroupsPair) {
  const std::vector<std::uint8_t> example = read_file(kExample);
  ASSERT_FALSE(example.empty());
  const Walked intact = walk_full_dump(example);
  ASSERT_FALSE(intact.index.empty());
  EXPECT_GT(check_walk(example, intact), 1000u);

  // Noise in every record's data: the counts, lengths and list offsets the
  // decoders read are now anything.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("noise round " + std::to_string(round));
    std::vector<std::uint8_t> noisy = example;
    for (const IndexEntry& e : intact.index) {
      for (std::uint64_t p = std::uint64_t{e.offset} + 20; p < std::uint64_t{e.offset} + 20 + e.length; ++p) {
        if (p < noisy.size()) noisy[p] = static_cast<std::uint8_t>(random());
      }
    }
    check_walk(noisy, walk_full_dump(noisy));
  }

  // Cut at and inside records: their decoders see only the bytes that are
  // there, and a record that begins where the file ends is no dump.
  for (const IndexEntry& e : intact.index) {
    for (std::uint32_t into : {0u, 1u, 21u, 20u + e.length / 2}) {
      const std::size_t cut = std::uint64_t{e.offset} + into;
      if (cut >= example.size()) continue;
      SCOPED_TRACE("cut at " + std::to_string(cut));
      const std::vector<std::uint8_t> shorter(example.begin(), example.begin() + static_cast<std::ptrdiff_t>(cut));
      check_walk(shorter, walk_full_dump(shorter));
    }
  }
}

}  // namespace
}  // namespace kalvero::test
