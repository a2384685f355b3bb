#include "report/check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/catalog.h"
#include "report/view.h"
#include "format/format.h"

namespace kalvero {

namespace {

// Every problem line: the offset it concerns, the structure, what is wrong.
constexpr const char* kProblemLine = "  %-7lu  %s: %s\n";

// The structures, in the report's own words.
constexpr const char* kHeader = "header";
constexpr const char* kChain = "chain";
constexpr const char* kTableName = "table %d (%s)";
constexpr const char* kRecordName = "record of table %d, slot %d (%s, %s)";

// What can be wrong.
constexpr const char* kShortFile = "file is %lu bytes, shorter than the 116-byte header";
constexpr const char* kBadSignature = "signature 0x%04x, expected 0x4346 (\"FC\")";
constexpr const char* kBadVersion = "version %u, expected 2002";
constexpr const char* kBadCrc = "CRC 0x%08lx, expected 0x%08lx";
constexpr const char* kBadDataCrc = "data CRC 0x%08lx, expected 0x%08lx";
constexpr const char* kPastEnd = "%lu bytes at %lu run past the end of the file at %lu";
constexpr const char* kOverlaps = "overlaps %s";
constexpr const char* kSameOffset = "same offset as %s";
constexpr const char* kZeroLength = "length 0 in its slot";
constexpr const char* kWrongId = "record ID %lu (0x%04lx), expected %lu (0x%04lx)";
constexpr const char* kDeletedInSlot = "status 0x%04x, expected 0 (a live slot names a deleted record)";
constexpr const char* kNotOnChain = "not on the chain";
constexpr const char* kFirstOutside = "first record %lu lies outside the file";
constexpr const char* kNextOutside = "next %lu lies outside the file";
constexpr const char* kBadPrev = "prev %lu, expected %lu";
constexpr const char* kLoop = "next %lu returns to a record already on the chain";
constexpr const char* kBadEnd = "ends at %lu, expected the last record %lu";
constexpr const char* kBadCount = "%lu records on the chain, expected the record count %lu";
constexpr const char* kOrphan = "live record ID %lu (0x%04lx) that no slot names (orphaned)";
constexpr const char* kFirstDeletedNone = "first deleted %lu, expected 0 (no record on the chain is deleted)";
constexpr const char* kFirstDeletedMissing = "first deleted 0, expected a deleted record such as %lu";
constexpr const char* kFirstDeletedLive = "first deleted %lu names no deleted record on the chain";

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buffer[256];
  std::va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

struct Problem {
  std::uint64_t offset;
  std::string structure;
  std::string what;
};

// A piece of the file some structure claims.
struct Extent {
  std::uint64_t start;
  std::uint64_t end;  // exclusive
  std::string name;
};

class Checker {
 public:
  Checker(File& file, std::uint64_t size) : file_(file), size_(size) {}

  std::vector<Problem> run();

 private:
  void report(std::uint64_t offset, const std::string& structure, std::string what) {
    problems_.push_back({offset, structure, std::move(what)});
  }
  bool inside(std::uint64_t start, std::uint64_t length) const { return start <= size_ && length <= size_ - start; }
  std::size_t read(std::uint64_t at, void* buffer, std::size_t n) {
    if (!file_.seek(static_cast<std::int64_t>(at))) return 0;
    return file_.read(buffer, n);
  }
  std::optional<RecordHeader> header_at(std::uint32_t at);

  void check_tables();
  void check_records();
  void check_overlaps();
  void check_chain();

  File& file_;
  std::uint64_t size_;
  FileHeader header_;
  std::vector<Problem> problems_;
  std::vector<Extent> extents_;
  struct Slotted {
    std::uint32_t offset;
    int table;
    int slot;
    std::string name;
  };
  std::vector<Slotted> slotted_;
  // Record headers already read for their slots, so the chain walk reads
  // each header once.
  std::unordered_map<std::uint32_t, RecordHeader> headers_;
  std::vector<GroupTable> tables_{TABLE_COUNT};
  std::vector<bool> table_read_ = std::vector<bool>(TABLE_COUNT);
};

std::optional<RecordHeader> Checker::header_at(std::uint32_t at) {
  if (auto it = headers_.find(at); it != headers_.end()) return it->second;
  if (as_signed(at) <= 0 || !inside(at, RECORD_HEADER_SIZE)) return std::nullopt;
  RecordHeader::Bytes b{};
  if (read(at, b.data(), b.size()) != b.size()) return std::nullopt;
  return RecordHeader::decode(b);
}

std::vector<Problem> Checker::run() {
  if (size_ < FILE_HEADER_SIZE) {
    report(0, kHeader, format(kShortFile, static_cast<unsigned long>(size_)));
    return problems_;
  }
  FileHeader::Bytes hb{};
  const std::size_t got = read(0, hb.data(), hb.size());
  if (got != hb.size()) {
    report(0, kHeader, format(kShortFile, static_cast<unsigned long>(got)));
    return problems_;
  }
  header_ = FileHeader::decode(hb);
  if (header_.signature != FILE_SIGNATURE) {
    report(0, kHeader, format(kBadSignature, static_cast<unsigned>(header_.signature)));
    return problems_;
  }
  if (header_.version != FILE_VERSION) {
    report(2, kHeader, format(kBadVersion, static_cast<unsigned>(header_.version)));
    return problems_;
  }
  const std::uint32_t crc = header_.compute_crc();
  if (crc != header_.crc) {
    report(112, kHeader, format(kBadCrc, static_cast<unsigned long>(header_.crc), static_cast<unsigned long>(crc)));
  }
  extents_.push_back({0, FILE_HEADER_SIZE, "the header"});
  check_tables();
  check_records();
  check_overlaps();
  check_chain();
  std::stable_sort(problems_.begin(), problems_.end(),
                   [](const Problem& a, const Problem& b) { return a.offset < b.offset; });
  return problems_;
}

void Checker::check_tables() {
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t at = header_.group_index[t];
    if (as_signed(at) <= 0) continue;  // no table
    const std::string name = format(kTableName, t, group_names[t]);
    if (!inside(at, GROUP_TABLE_SIZE)) {
      report(at, name, format(kPastEnd, static_cast<unsigned long>(GROUP_TABLE_SIZE), static_cast<unsigned long>(at),
                              static_cast<unsigned long>(size_)));
      continue;
    }
    GroupTable::Bytes b{};
    if (read(at, b.data(), b.size()) != b.size()) continue;
    tables_[t] = GroupTable::decode(b);
    table_read_[t] = true;
    const std::uint32_t crc = tables_[t].compute_crc();
    if (crc != tables_[t].crc) {
      report(at, name, format(kBadCrc, static_cast<unsigned long>(tables_[t].crc), static_cast<unsigned long>(crc)));
    }
    extents_.push_back({at, at + GROUP_TABLE_SIZE, name});
  }
}

void Checker::check_records() {
  std::vector<std::uint8_t> data(0x10000);
  std::unordered_map<std::uint32_t, std::size_t> first_at;  // offset -> index in slotted_
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (!table_read_[t]) continue;
    for (int s = 0; s < SLOT_COUNT; ++s) {
      const TypeSlot& slot = tables_[t].slots[s];
      if (slot.offset == 0) continue;
      const DisplayNames names = record_display_names(t, s);
      const std::string name = format(kRecordName, t, s, names.group, names.type);
      const std::uint32_t at = slot.offset;
      if (auto it = first_at.find(at); it != first_at.end()) {
        report(at, name, format(kSameOffset, slotted_[it->second].name.c_str()));
        continue;
      }
      first_at.emplace(at, slotted_.size());
      slotted_.push_back({at, t, s, name});
      if (slot.length == 0) report(at, name, kZeroLength);
      const std::uint64_t span = RECORD_HEADER_SIZE + slot.length;
      if (as_signed(at) < 0 || !inside(at, span)) {
        report(at, name, format(kPastEnd, static_cast<unsigned long>(span), static_cast<unsigned long>(at),
                                static_cast<unsigned long>(size_)));
        if (as_signed(at) >= 0 && inside(at, RECORD_HEADER_SIZE)) {
          if (auto h = header_at(at)) headers_.emplace(at, *h);
        }
        continue;
      }
      extents_.push_back({at, at + span, name});
      RecordHeader::Bytes hb{};
      if (read(at, hb.data(), hb.size()) != hb.size()) continue;
      const RecordHeader h = RecordHeader::decode(hb);
      headers_.emplace(at, h);
      const RecordId expected = make_record_id(t, s);
      if (record_id_table(h.record_id) != t || record_id_slot(h.record_id) != s) {
        report(at, name, format(kWrongId, static_cast<unsigned long>(h.record_id),
                                static_cast<unsigned long>(h.record_id & 0xFFFF), static_cast<unsigned long>(expected),
                                static_cast<unsigned long>(expected)));
      }
      if (h.status != 0) report(at, name, format(kDeletedInSlot, static_cast<unsigned>(h.status)));
      if (read(at + RECORD_HEADER_SIZE, data.data(), slot.length) != slot.length) continue;
      const std::uint32_t crc = crc32_update(data.data(), slot.length, 0);
      if (crc != h.crc) {
        report(at, name, format(kBadDataCrc, static_cast<unsigned long>(h.crc), static_cast<unsigned long>(crc)));
      }
    }
  }
}

void Checker::check_overlaps() {
  // Sorted by start, each piece is compared with the one reaching furthest
  // among those before it: every overlapping piece is named once.
  std::stable_sort(extents_.begin(), extents_.end(),
                   [](const Extent& a, const Extent& b) { return a.start < b.start; });
  std::size_t furthest = 0;
  for (std::size_t i = 1; i < extents_.size(); ++i) {
    const Extent& e = extents_[i];
    if (e.start < extents_[furthest].end) report(e.start, e.name, format(kOverlaps, extents_[furthest].name.c_str()));
    if (e.end > extents_[furthest].end) furthest = i;
  }
}

void Checker::check_chain() {
  // Positions already on the chain: one bit per byte of the file, so a walk
  // of any shape ends in time and memory linear in the file's size.
  std::vector<bool> seen(static_cast<std::size_t>(std::min<std::uint64_t>(size_, 0x80000000ull)) + 1);
  std::unordered_map<std::uint32_t, bool> on_chain;  // slot-named offsets reached
  for (const Slotted& s : slotted_) on_chain.emplace(s.offset, false);

  std::uint64_t count = 0;
  std::optional<std::uint32_t> first_deleted_seen;
  bool first_deleted_is_deleted = false;
  std::uint32_t position = header_.first_record, previous = 0;
  bool ended_cleanly = true;
  if (position != 0 && !header_at(position)) {
    report(0, kChain, format(kFirstOutside, static_cast<unsigned long>(position)));
    position = 0;
    ended_cleanly = false;
  }
  while (position != 0) {
    seen[position] = true;
    const RecordHeader h = *header_at(position);
    ++count;
    if (h.prev != previous) {
      report(position, kChain, format(kBadPrev, static_cast<unsigned long>(h.prev), static_cast<unsigned long>(previous)));
    }
    auto slotted = on_chain.find(position);
    if (slotted != on_chain.end()) slotted->second = true;
    if (h.status != 0) {
      if (!first_deleted_seen) first_deleted_seen = position;
      if (position == header_.first_deleted) first_deleted_is_deleted = true;
    } else if (slotted == on_chain.end()) {
      report(position, kChain, format(kOrphan, static_cast<unsigned long>(h.record_id),
                                      static_cast<unsigned long>(h.record_id & 0xFFFF)));
    }
    previous = position;
    if (h.next == 0) break;
    if (!header_at(h.next)) {
      report(position, kChain, format(kNextOutside, static_cast<unsigned long>(h.next)));
      ended_cleanly = false;
      break;
    }
    if (seen[h.next]) {
      report(position, kChain, format(kLoop, static_cast<unsigned long>(h.next)));
      ended_cleanly = false;
      break;
    }
    position = h.next;
  }
  if (ended_cleanly && previous != header_.last_record) {
    report(0, kChain, format(kBadEnd, static_cast<unsigned long>(previous), static_cast<unsigned long>(header_.last_record)));
  }
  if (count != header_.record_count) {
    report(0, kChain, format(kBadCount, static_cast<unsigned long>(count), static_cast<unsigned long>(header_.record_count)));
  }
  for (const Slotted& s : slotted_) {
    if (!on_chain[s.offset]) report(s.offset, s.name, kNotOnChain);
  }
  if (header_.first_deleted != 0 && !first_deleted_seen) {
    report(0, kHeader, format(kFirstDeletedNone, static_cast<unsigned long>(header_.first_deleted)));
  } else if (header_.first_deleted == 0 && first_deleted_seen) {
    report(0, kHeader, format(kFirstDeletedMissing, static_cast<unsigned long>(*first_deleted_seen)));
  } else if (header_.first_deleted != 0 && !first_deleted_is_deleted) {
    report(0, kHeader, format(kFirstDeletedLive, static_cast<unsigned long>(header_.first_deleted)));
  }
}

}  // namespace

std::uint64_t check_file(Output& out, File& file, std::uint64_t file_size) {
  Checker checker(file, file_size);
  const std::vector<Problem> problems = checker.run();
  for (const Problem& p : problems) {
    out.printf(kProblemLine, static_cast<unsigned long>(p.offset), p.structure.c_str(), p.what.c_str());
  }
  return problems.size();
}

}  // namespace kalvero
