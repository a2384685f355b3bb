#include "store/problems.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "format/format.h"
#include "store/chain.h"
#include "store/deleted_size.h"
#include "store/record_headers.h"
#include "store/reader.h"

namespace kalvero {

namespace {

// One row for each ProblemCode, in its order. Every message takes its
// numbers as unsigned long; the two about another structure take its words
// instead. The last three say how the repair meets the problem.
constexpr std::array<ProblemText, kProblemCodeCount> kProblemTexts = {{
    {ProblemCode::HeaderShort, "header-short", "file is %lu bytes, shorter than the 116-byte header",
     0, -1, RepairPolicy::Left, RepairLeft::NoHeader, RepairLeft::NoHeader},
    {ProblemCode::HeaderSignature, "header-signature", "signature 0x%04lx, expected 0x4346 (\"FC\")",
     0, -1, RepairPolicy::Left, RepairLeft::NoHeader, RepairLeft::NoHeader},
    {ProblemCode::HeaderVersion, "header-version", "version %lu, expected 2002",
     0, -1, RepairPolicy::Left, RepairLeft::NoHeader, RepairLeft::NoHeader},
    {ProblemCode::HeaderCrc, "header-crc", "CRC 0x%08lx, expected 0x%08lx",
     0, 1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::TableOutsideFile, "table-outside-file", "%lu bytes at %lu run past the end of the file at %lu",
     -1, -1, RepairPolicy::Left, RepairLeft::CutShort, RepairLeft::CutShort},
    {ProblemCode::TableCrc, "table-crc", "CRC 0x%08lx, expected 0x%08lx",
     0, 1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::Overlap, "overlap", "overlaps %s",
     -1, -1, RepairPolicy::WithYes, RepairLeft::OwnerUnproved, RepairLeft::OwnerUnproved},
    {ProblemCode::ZeroLength, "record-zero-length", "length 0 in its slot",
     -1, -1, RepairPolicy::WithYes, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::RecordOutsideFile, "record-outside-file", "%lu bytes at %lu run past the end of the file at %lu",
     -1, -1, RepairPolicy::WithYes, RepairLeft::CutShort, RepairLeft::CutShort},
    {ProblemCode::RecordId, "record-id", "record ID 0x%08lx, expected 0x%08lx",
     0, 1, RepairPolicy::WithYes, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::RecordDeletedInSlot, "record-deleted-in-slot",
     "status 0x%04lx, expected 0 (a live slot names a deleted record)",
     0, -1, RepairPolicy::WithYes, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::RecordDataCrc, "record-data-crc", "data CRC 0x%08lx, expected 0x%08lx",
     0, 1, RepairPolicy::WithYes, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::SameOffset, "same-offset", "same offset as %s",
     -1, -1, RepairPolicy::WithYes, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::NotOnChain, "not-on-chain", "not on the chain",
     -1, -1, RepairPolicy::WithYes, RepairLeft::NotOnChain, RepairLeft::NotOnChain},
    {ProblemCode::ChainFirstOutside, "chain-first-outside", "first record %lu lies outside the file",
     -1, -1, RepairPolicy::WithYes, RepairLeft::NeedsYesChain, RepairLeft::ChainUnrebuilt},
    {ProblemCode::ChainNextOutside, "chain-next-outside", "next %lu lies outside the file",
     -1, -1, RepairPolicy::WithYes, RepairLeft::NeedsYesChain, RepairLeft::ChainUnrebuilt},
    {ProblemCode::ChainPrev, "chain-prev", "prev %lu, expected %lu",
     0, 1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::ChainLoop, "chain-loop", "next %lu returns to a record already on the chain",
     -1, -1, RepairPolicy::WithYes, RepairLeft::NeedsYesChain, RepairLeft::ChainUnrebuilt},
    {ProblemCode::ChainEnd, "chain-end", "ends at %lu, expected the last record %lu",
     0, 1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::ChainCount, "chain-count", "%lu records on the chain, expected the record count %lu",
     0, 1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::ChainOrphan, "chain-orphan", "live record ID %lu (0x%04lx) that no slot names (orphaned)",
     -1, -1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::FirstDeletedNone, "first-deleted-none",
     "first deleted %lu, expected 0 (no record on the chain is deleted)",
     0, -1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::FirstDeletedMissing, "first-deleted-missing",
     "first deleted 0, expected a deleted record such as %lu",
     -1, 0, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::FirstDeletedLive, "first-deleted-live", "first deleted %lu names no deleted record on the chain",
     0, -1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::DeletedSize, "deleted-size", "deleted size %lu, expected %lu (the deleted records on the chain)",
     0, 1, RepairPolicy::FromFile, RepairLeft::NotMended, RepairLeft::NotMended},
    {ProblemCode::ChainBroken, "chain-broken",
     "broken after the record at %lu; going back from the last record comes as far as the record at %lu",
     -1, -1, RepairPolicy::WithYes, RepairLeft::NeedsYesChain, RepairLeft::ChainUnrebuilt},
    {ProblemCode::ChainBrokenNoWayBack, "chain-broken-no-way-back",
     "broken after the record at %lu; going back from the last record reaches no record",
     -1, -1, RepairPolicy::WithYes, RepairLeft::NeedsYesChain, RepairLeft::ChainUnrebuilt},
    {ProblemCode::FileCutShort, "file-cut-short", "ends at offset %lu: %lu table(s) and %lu record(s) run past its end",
     -1, -1, RepairPolicy::Left, RepairLeft::CutShort, RepairLeft::CutShort},
}};
static_assert(rows_in_enum_order(kProblemTexts), "a row of the problem texts out of the order of ProblemCode");

const Structure kHeader{StructureKind::Header};
const Structure kChain{StructureKind::Chain};
Structure table_structure(int t) { return {StructureKind::Table, t}; }
Structure record_structure(int t, int s) { return {StructureKind::Record, t, s}; }

// A piece of the file some structure claims.
struct Extent {
  std::uint64_t start;
  std::uint64_t end;  // exclusive
  Structure name;
};

class Checker {
 public:
  Checker(File& file, std::uint64_t size) : file_(file), size_(size) {}

  std::vector<Problem> run();

 private:
  static Problem problem(std::uint64_t offset, const Structure& structure, ProblemCode code, std::uint64_t a = 0,
                         std::uint64_t b = 0, std::uint64_t c = 0, std::uint64_t d = 0) {
    Problem p;
    p.offset = offset;
    p.subject = structure;
    p.code = code;
    p.n[0] = a;
    p.n[1] = b;
    p.n[2] = c;
    p.n[3] = d;
    return p;
  }
  void report(std::uint64_t offset, const Structure& structure, ProblemCode code, std::uint64_t a = 0,
              std::uint64_t b = 0, std::uint64_t c = 0, std::uint64_t d = 0) {
    problems_.push_back(problem(offset, structure, code, a, b, c, d));
  }
  void report_other(std::uint64_t offset, const Structure& structure, ProblemCode code, const Structure& other) {
    Problem p = problem(offset, structure, code);
    p.other = other;
    problems_.push_back(p);
  }
  bool inside(std::uint64_t start, std::uint64_t length) const { return start <= size_ && length <= size_ - start; }
  std::optional<RecordHeader> header_at(std::uint32_t at);

  void check_tables();
  void check_records();
  void check_overlaps();
  void check_chain();
  void check_deleted_size(const std::vector<DeletedRecord>& deleted);
  void summarise_past_end();
  // A structure that runs past the end of the file (a table or a record):
  // one such is named on its own, several go into one line that says where
  // the file ends.
  void past_end(const Problem& p) { past_end_.push_back(p); }

  File& file_;
  std::uint64_t size_;
  FileHeader header_;
  std::vector<Problem> problems_;
  std::vector<Problem> past_end_;
  std::unordered_set<std::uint32_t> record_past_end_;  // offsets of records summarised away
  std::vector<Extent> extents_;
  struct Slotted {
    std::uint32_t offset;
    int table;
    int slot;
    Structure name;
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
  // The chain's own headers are read as the walk meets them, and not held:
  // a long chain would hold them all.
  const std::optional<RecordHeaderRead> read = whole_record_header(file_, size_, at);
  if (!read) return std::nullopt;
  return read->header;
}

std::vector<Problem> Checker::run() {
  if (size_ < FILE_HEADER_SIZE) {
    report(0, kHeader, ProblemCode::HeaderShort, size_);
    return problems_;
  }
  const FileHeaderRead read = read_file_header(&file_);
  if (!read.whole()) {
    report(0, kHeader, ProblemCode::HeaderShort, read.got);
    return problems_;
  }
  header_ = read.header;
  if (header_.signature != FILE_SIGNATURE) {
    report(0, kHeader, ProblemCode::HeaderSignature, header_.signature);
    return problems_;
  }
  if (header_.version != FILE_VERSION) {
    report(2, kHeader, ProblemCode::HeaderVersion, header_.version);
    return problems_;
  }
  if (read.verdict == CrcVerdict::Differs) {
    report(112, kHeader, ProblemCode::HeaderCrc, header_.crc, read.crc);
  }
  extents_.push_back({0, FILE_HEADER_SIZE, kHeader});
  check_tables();
  check_records();
  summarise_past_end();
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
    const Structure name = table_structure(t);
    if (!inside(at, GROUP_TABLE_SIZE)) {
      past_end(problem(at, name, ProblemCode::TableOutsideFile, GROUP_TABLE_SIZE, at, size_));
      continue;
    }
    const TableRead read = read_table(&file_, at);
    if (!read.whole()) continue;
    tables_[t] = read.table;
    table_read_[t] = true;
    if (read.verdict == CrcVerdict::Differs) {
      report(at, name, ProblemCode::TableCrc, read.table.crc, read.crc);
    }
    extents_.push_back({at, at + GROUP_TABLE_SIZE, name});
  }
}

void Checker::check_records() {
  std::unordered_map<std::uint32_t, std::size_t> first_at;  // offset -> index in slotted_
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (!table_read_[t]) continue;
    for (int s = 0; s < SLOT_COUNT; ++s) {
      const TypeSlot& slot = tables_[t].slots[s];
      if (slot.offset == 0) continue;
      const Structure name = record_structure(t, s);
      const std::uint32_t at = slot.offset;
      if (auto it = first_at.find(at); it != first_at.end()) {
        report_other(at, name, ProblemCode::SameOffset, slotted_[it->second].name);
        continue;
      }
      first_at.emplace(at, slotted_.size());
      slotted_.push_back({at, t, s, name});
      if (slot.length == 0) report(at, name, ProblemCode::ZeroLength);
      const std::uint64_t span = RECORD_HEADER_SIZE + slot.length;
      if (as_signed(at) < 0 || !inside(at, span)) {
        if (as_signed(at) < 0) {
          // No position at all: named on its own.
          report(at, name, ProblemCode::RecordOutsideFile, span, at, size_);
        } else {
          past_end(problem(at, name, ProblemCode::RecordOutsideFile, span, at, size_));
        }
        if (as_signed(at) >= 0 && inside(at, RECORD_HEADER_SIZE)) {
          if (auto h = header_at(at)) headers_.emplace(at, *h);
        }
        continue;
      }
      extents_.push_back({at, at + span, name});
      // Inside the file: its header is read here for the first time.
      const RecordCrcRead read = read_record_crc(&file_, at, slot.length);
      if (!read.header_whole()) continue;
      const RecordHeader& h = read.header;
      headers_.emplace(at, h);
      // The whole identifier: bits the table and slot do not use are 0 too.
      const RecordId expected = make_record_id(t, s);
      if (h.record_id != expected) report(at, name, ProblemCode::RecordId, h.record_id, expected);
      if (h.status != 0) report(at, name, ProblemCode::RecordDeletedInSlot, h.status);
      if (read.data_size != slot.length) continue;
      const std::uint32_t crc = read.data_crc;
      if (crc != h.crc) {
        report(at, name, ProblemCode::RecordDataCrc, h.crc, crc);
      }
    }
  }
}

void Checker::summarise_past_end() {
  // A file of full length, whose slots and index name offsets at or past
  // its end: each is named on its own. One that ends inside a structure is
  // cut short, and said so once.
  const bool ends_inside = std::any_of(past_end_.begin(), past_end_.end(),
                                       [this](const Problem& p) { return p.offset < size_; });
  if (past_end_.size() == 1 || !ends_inside) {
    problems_.insert(problems_.end(), past_end_.begin(), past_end_.end());
    return;
  }
  std::uint64_t records = 0;
  for (const Problem& p : past_end_) {
    if (p.code != ProblemCode::RecordOutsideFile) continue;
    ++records;
    record_past_end_.insert(static_cast<std::uint32_t>(p.offset));
  }
  report(size_, Structure{StructureKind::File}, ProblemCode::FileCutShort, size_, past_end_.size() - records, records);
}

void Checker::check_overlaps() {
  // Sorted by start, each piece is compared with the one reaching furthest
  // among those before it: every overlapping piece is named once.
  std::stable_sort(extents_.begin(), extents_.end(),
                   [](const Extent& a, const Extent& b) { return a.start < b.start; });
  std::size_t furthest = 0;
  for (std::size_t i = 1; i < extents_.size(); ++i) {
    const Extent& e = extents_[i];
    if (e.start < extents_[furthest].end) report_other(e.start, e.name, ProblemCode::Overlap, extents_[furthest].name);
    if (e.end > extents_[furthest].end) furthest = i;
  }
}

void Checker::check_chain() {
  std::unordered_map<std::uint32_t, bool> on_chain;  // slot-named offsets reached
  for (const Slotted& s : slotted_) on_chain.emplace(s.offset, false);

  std::uint64_t count = 0;
  std::optional<std::uint32_t> first_deleted_seen;
  bool first_deleted_is_deleted = false;
  std::uint32_t previous = 0, previous_next = 0;
  std::vector<DeletedRecord> deleted;
  // The positions the forward walk reaches, for a walk back to meet them.
  std::unordered_set<std::uint32_t> walked_forward;
  const auto header = [this](std::uint32_t at) { return header_at(at); };
  const auto visit = [&](std::uint32_t position, const RecordHeader& h) {
    ++count;
    walked_forward.insert(position);
    if (h.prev != previous) {
      report(position, kChain, ProblemCode::ChainPrev, h.prev, previous);
    }
    auto slotted = on_chain.find(position);
    if (slotted != on_chain.end()) slotted->second = true;
    if (h.status != 0) {
      deleted.push_back({position, h.next, h.crc});
      if (!first_deleted_seen) first_deleted_seen = position;
      if (position == header_.first_deleted) first_deleted_is_deleted = true;
    } else if (slotted == on_chain.end()) {
      report(position, kChain, ProblemCode::ChainOrphan, h.record_id, h.record_id & 0xFFFF);
    }
    previous = position;
    previous_next = h.next;
    return true;
  };
  const ChainEnd end = walk_chain(header_.first_record, size_, header, visit);
  const bool ended_cleanly = end == ChainEnd::Last;
  if (end == ChainEnd::FirstOutside) report(0, kChain, ProblemCode::ChainFirstOutside, header_.first_record);
  if (end == ChainEnd::NextOutside) report(previous, kChain, ProblemCode::ChainNextOutside, previous_next);
  if (end == ChainEnd::Loop) report(previous, kChain, ProblemCode::ChainLoop, previous_next);
  if (ended_cleanly && previous != header_.last_record) {
    report(0, kChain, ProblemCode::ChainEnd, previous, header_.last_record);
  }
  if (!ended_cleanly) {
    // The chain is broken: walk it back from the last record, so that the
    // records behind the break are on it too and the break is named once.
    // The walk stops where it rejoins the forward walk, at a link it cannot
    // follow, or at a loop (Brent's cycle search, in constant memory).
    std::uint32_t back = header_.last_record, reached = 0, tortoise = back;
    std::uint64_t power = 1, length = 0;
    bool rejoined = false;  // the walk back met the forward walk
    const std::uint64_t bound = size_ / RECORD_HEADER_SIZE + 1;
    for (std::uint64_t steps = 0; back != 0 && steps < bound; ++steps) {
      if (walked_forward.count(back) != 0) {
        rejoined = true;
        break;
      }
      const std::optional<RecordHeader> h = header_at(back);
      if (!h) break;
      reached = back;
      if (auto slotted = on_chain.find(back); slotted != on_chain.end()) slotted->second = true;
      back = h->prev;
      if (back == tortoise) break;
      if (++length == power) {
        tortoise = back;
        power *= 2;
        length = 0;
      }
    }
    // Nothing behind the break when the walk back meets the forward walk at
    // once (a loop back into the chain).
    if (previous != 0 && reached != 0) {
      report(previous, kChain, ProblemCode::ChainBroken, previous, reached);
    } else if (previous != 0 && !rejoined) {
      report(previous, kChain, ProblemCode::ChainBrokenNoWayBack, previous);
    }
  }
  if (count != header_.record_count) {
    report(0, kChain, ProblemCode::ChainCount, count, header_.record_count);
  }
  for (const Slotted& s : slotted_) {
    if (!on_chain[s.offset] && record_past_end_.count(s.offset) == 0) report(s.offset, s.name, ProblemCode::NotOnChain);
  }
  if (header_.first_deleted != 0 && !first_deleted_seen) {
    report(0, kHeader, ProblemCode::FirstDeletedNone, header_.first_deleted);
  } else if (header_.first_deleted == 0 && first_deleted_seen) {
    report(0, kHeader, ProblemCode::FirstDeletedMissing, *first_deleted_seen);
  } else if (header_.first_deleted != 0 && !first_deleted_is_deleted) {
    report(0, kHeader, ProblemCode::FirstDeletedLive, header_.first_deleted);
  }
  // The deleted size is checked on a whole chain only: one that ends at the
  // last record with as many records as the header counts.
  if (ended_cleanly && previous == header_.last_record && count == header_.record_count) check_deleted_size(deleted);
}

void Checker::check_deleted_size(const std::vector<DeletedRecord>& deleted) {
  // A sum that cannot be had (data that cannot be read, blocks that overlap
  // far past the file's size) proves nothing either way.
  const std::optional<std::uint32_t> expected = DeletedSizes(file_, size_, header_).total(deleted);
  if (expected && header_.deleted_size != *expected) {
    report(8, kHeader, ProblemCode::DeletedSize, header_.deleted_size, *expected);
  }
}

}  // namespace

const ProblemText& problem_text(ProblemCode code) { return kProblemTexts[static_cast<std::size_t>(code)]; }

std::vector<Problem> find_problems(File& file, std::uint64_t file_size) { return Checker(file, file_size).run(); }

}  // namespace kalvero
