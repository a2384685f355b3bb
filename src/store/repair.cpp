#include "store/repair.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "format/geometry.h"
#include "store/chain.h"
#include "store/overlay.h"
#include "store/proven.h"
#include "store/deleted_size.h"
#include "store/reader.h"
#include "store/record_headers.h"

namespace kalvero {

namespace {

constexpr std::uint16_t kDeletedStatus = 0xFFFF;

template <typename Bytes>
std::vector<std::uint8_t> bytes_of(const Bytes& b) {
  return {b.begin(), b.end()};
}

// What a slot leads to.
enum class SlotLeads : std::uint8_t {
  Record,    // a whole live record with the slot's ID whose data CRC verifies
  NoRecord,  // length 0, outside the file, no whole header, or another ID
  Deleted,   // a record with the slot's ID that is marked deleted
  DataCrc,   // a live record with the slot's ID whose data CRC fails
};

// One round of the repair: its plan and items, and for each change of the
// plan the problems (indices into the round's list, in its order) it mends.
struct Round {
  Repair repair;
  std::vector<std::vector<std::size_t>> mends;
};

class Planner {
 public:
  Planner(File& file, std::uint64_t size, const std::vector<Problem>& problems, bool yes)
      : file_(file), size_(size), problems_(problems), yes_(yes), headers_(file, size) {}

  Round run();

 private:
  bool inside(std::uint64_t start, std::uint64_t length) const { return start <= size_ && length <= size_ - start; }
  std::optional<RecordHeader> header_at(std::uint32_t at);
  bool verifies(std::uint32_t at, std::uint16_t length);
  std::optional<std::uint16_t> proved_length(std::uint32_t at, const RecordHeader& h);
  SlotLeads leads(int table, int slot, const TypeSlot& s);
  bool on_chain(std::uint32_t at) const { return chain_index_.count(at) != 0; }
  // Whether a record header at `at` lies clear of the file header and of
  // every table the header names: only there may its words be written.
  bool header_clear(std::uint32_t at) const;
  // Whether the words of a record header at `at` may be written: clear of
  // the file header and of every table, whether it overlaps or not.
  bool words_writable(std::uint32_t at) const { return !meets_header_or_tables(record_extent(at, 0), header_); }
  bool live_after(std::uint32_t at) const;
  bool clear_of_others(std::uint32_t at, std::uint64_t span, int table, int slot) const;
  bool table_proved(int t);
  // The proven record whose header starts at `at`, if any.
  const ProvenRecord* proven_at(std::uint32_t at) const;
  // Whether `at` lies inside a proven record's header or data, past its
  // start: no record header can begin there, however its bytes read.
  bool within_proven(std::uint32_t at) const;
  // The one live proven record with `id` on the chain, when exactly one is.
  const ProvenRecord* only_live_copy(RecordId id) const;

  void survey();
  // With /y, a chain that is not whole is rebuilt through every whole record
  // header found, in file order; false when none is found.
  bool rebuild_chain();
  void use_chain(std::vector<std::uint32_t> chain, bool whole);
  // One pass of the decisions, given which structures may be rewritten.
  void decide();
  void decide_orphans();
  void decide_orphan(std::uint32_t at, std::vector<std::uint32_t>* waiting);
  void decide_slots();
  void rehome_unnamed();
  void decide_tables();
  void decide_header();
  // The slots as the plan leaves them, which bound the blocks of deleted
  // records; the next link it leaves a record (the chain's order); and what
  // the deleted records on the chain then count.
  DeletedSizes sizes_after();
  std::uint32_t next_after(std::uint32_t at);
  std::optional<std::uint32_t> deleted_size_after(const DeletedSizes& sizes);
  void decide_links();
  WritePlan build_plan() const;

  // What a pass decides, named as the check names the problem it answers:
  // its offset and code, or, for a slot that is cleared (no code), every
  // problem of that slot at its offset.
  struct Decision {
    std::uint64_t offset = 0;
    std::optional<ProblemCode> code;
    int table = -1;
    int slot = -1;
    RepairItem item;
  };
  void item(std::uint64_t offset, std::optional<ProblemCode> code, RepairStep step, std::uint64_t value = 0,
            int table = -1, int slot = -1) {
    decisions_.push_back({offset, code, table, slot, {true, step, RepairLeft::NotMended, value}});
  }
  void left(std::uint64_t offset, std::optional<ProblemCode> code, RepairLeft why, int table = -1, int slot = -1) {
    decisions_.push_back({offset, code, table, slot, {false, RepairStep::HeaderCrc, why, 0}});
  }
  // Whether the decision `d` changes the structure that `c` rewrites.
  bool touches(const Decision& d, const PlanChange& c) const;
  // The first of `codes` the check found, if any.
  std::optional<ProblemCode> found_any(std::initializer_list<ProblemCode> codes) const;
  // The decision that answers a problem; nothing when no pass spoke of it.
  const Decision* decision_for(const Problem& p) const;
  // What the repair does with a problem: its decision, or the reason its
  // code's row gives for leaving it when no decision says more.
  RepairItem answer(const Problem& p) const;
  // Whether a record may be marked deleted: the header, which counts it,
  // may be rewritten and the chain is whole.
  bool can_mark() const { return header_writable_ && whole_; }
  // Marks the chain record at `at` deleted.
  void mark(std::uint32_t at);

  File& file_;
  const std::uint64_t size_;
  const std::vector<Problem>& problems_;
  const bool yes_;

  FileHeader header_;
  FileHeader::Bytes header_bytes_{};
  bool header_crc_ok_ = false;
  std::array<bool, TABLE_COUNT> table_read_{};
  std::array<bool, TABLE_COUNT> table_crc_ok_{};
  std::array<GroupTable, TABLE_COUNT> tables_{};
  RecordHeaders headers_;
  std::vector<std::uint32_t> chain_;  // the chain the plan leaves: walked, or rebuilt
  std::unordered_map<std::uint32_t, std::size_t> chain_index_;
  bool whole_ = false;
  std::vector<std::uint32_t> walked_;  // the walk from the first record, as the check takes it
  bool rebuilt_ = false;
  std::unordered_set<std::uint32_t> slot_offsets_;  // every offset a slot of a table read names
  std::set<std::uint32_t> starts_;                  // where a structure begins: tables, chain, slots
  std::vector<ProvenRecord> proven_;
  std::map<std::uint32_t, std::size_t> proven_index_;  // a proven record's offset -> its place in proven_
  // The tables whose block overlaps the header, another table or a proven
  // record: nothing proves which owns the bytes, so neither is written.
  std::array<bool, TABLE_COUNT> overlapping_{};

  // What may be rewritten: the header, and the tables not locked.
  bool header_writable_ = true;
  std::array<bool, TABLE_COUNT> locked_{};

  // The decisions of a pass.
  std::vector<Decision> decisions_;
  std::array<GroupTable, TABLE_COUNT> after_{};
  std::array<bool, TABLE_COUNT> touched_{};
  std::map<std::uint32_t, std::uint16_t> status_after_;
  std::map<std::uint32_t, std::uint32_t> prev_after_;
  std::map<std::uint32_t, std::uint32_t> next_after_;
  std::uint32_t deleted_added_ = 0;
  std::array<bool, TABLE_COUNT> table_written_{};
  bool header_written_ = false;
  FileHeader header_after_;
  bool header_wanted_ = false;  // a pass wanted the header rewritten
};

std::optional<RecordHeader> Planner::header_at(std::uint32_t at) { return headers_(at); }

bool Planner::verifies(std::uint32_t at, std::uint16_t length) {
  if (length == 0 || as_signed(at) <= 0 || !inside(at, RECORD_HEADER_SIZE + length)) return false;
  const RecordRead read = read_record(&file_, at, length);
  if (!read.header_whole() || read.data_size != length) return false;
  return crc32_update(read.data.get(), read.data_size, 0) == read.header.crc;
}

// The largest data length, from the record's block (up to the next
// structure or the end of the file) down to 1 byte, over which the record's
// data CRC verifies.
std::optional<std::uint16_t> Planner::proved_length(std::uint32_t at, const RecordHeader& h) {
  if (const ProvenRecord* p = proven_at(at)) return p->length;
  const auto next = starts_.upper_bound(at);
  const std::uint64_t end = next == starts_.end() ? size_ : std::min<std::uint64_t>(*next, size_);
  if (end < std::uint64_t{at} + RECORD_HEADER_SIZE + 1) return std::nullopt;
  const auto most = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - at - RECORD_HEADER_SIZE, 0xFFFF));
  std::optional<std::uint16_t> found;
  if (!proving_length(file_, at + static_cast<std::uint32_t>(RECORD_HEADER_SIZE), most, h.crc, &found)) {
    return std::nullopt;
  }
  return found;
}

SlotLeads Planner::leads(int table, int slot, const TypeSlot& s) {
  if (s.length == 0 || as_signed(s.offset) <= 0 || !inside(s.offset, RECORD_HEADER_SIZE + s.length)) {
    return SlotLeads::NoRecord;
  }
  const std::optional<RecordHeader> h = header_at(s.offset);
  if (!h || h->record_id != make_record_id(table, slot)) return SlotLeads::NoRecord;
  if (h->status != 0) return SlotLeads::Deleted;
  return verifies(s.offset, s.length) ? SlotLeads::Record : SlotLeads::DataCrc;
}

bool Planner::live_after(std::uint32_t at) const {
  const auto it = status_after_.find(at);
  if (it != status_after_.end()) return it->second == 0;
  const std::optional<RecordHeaderRead>* h = headers_.known(at);
  return h != nullptr && *h && (*h)->header.status == 0;
}

// Whether a record of `span` bytes at `at` lies clear of the file header,
// of every table, and of the records the other slots name after the plan.
bool Planner::clear_of_others(std::uint32_t at, std::uint64_t span, int table, int slot) const {
  const Extent record{at, span};
  if (meets_header_or_tables(record, header_)) return false;
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (!table_read_[t]) continue;
    for (int s = 0; s < SLOT_COUNT; ++s) {
      const TypeSlot& other = after_[t].slots[s];
      if (other.offset == 0 || (t == table && s == slot)) continue;
      if (record.overlaps(record_extent(other.offset, other.length))) return false;
    }
  }
  return true;
}

bool Planner::header_clear(std::uint32_t at) const {
  const Extent record = record_extent(at, 0);
  if (record.overlaps(kFileHeaderExtent)) return false;
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t table = header_.group_index[t];
    if (as_signed(table) > 0 && !overlapping_[t] && record.overlaps(table_extent(table))) return false;
  }
  return true;
}

const ProvenRecord* Planner::proven_at(std::uint32_t at) const {
  const auto it = proven_index_.find(at);
  return it == proven_index_.end() ? nullptr : &proven_[it->second];
}

bool Planner::within_proven(std::uint32_t at) const {
  // A record spans at most 20 + 65535 bytes: only those starting that far
  // back can hold `at`.
  constexpr std::uint32_t kLongest = RECORD_HEADER_SIZE + 0xFFFF;
  for (auto it = proven_index_.lower_bound(at > kLongest ? at - kLongest : 0);
       it != proven_index_.end() && it->first < at; ++it) {
    if (at < proven_[it->second].end()) return true;
  }
  return false;
}

const ProvenRecord* Planner::only_live_copy(RecordId id) const {
  const ProvenRecord* found = nullptr;
  for (const ProvenRecord& p : proven_) {
    if (!p.live() || p.header.record_id != id || !on_chain(p.offset)) continue;
    if (found != nullptr) return nullptr;
    found = &p;
  }
  return found;
}

void Planner::mark(std::uint32_t at) {
  status_after_[at] = kDeletedStatus;
}

void Planner::survey() {
  const FileHeaderRead read = read_file_header(&file_);
  header_ = read.header;
  header_bytes_ = read.bytes;
  header_crc_ok_ = read.verdict == CrcVerdict::Matches;
  proven_ = find_proven_records(file_, size_);
  for (std::size_t i = 0; i < proven_.size(); ++i) proven_index_.emplace(proven_[i].offset, i);
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t at = header_.group_index[t];
    if (as_signed(at) <= 0 || !inside(at, GROUP_TABLE_SIZE)) continue;
    const TableRead table = read_table(&file_, at);
    if (!table.whole()) continue;
    table_read_[t] = true;
    table_crc_ok_[t] = table.verdict == CrcVerdict::Matches;
    tables_[t] = table.table;
    starts_.insert(at);
    for (const TypeSlot& s : table.table.slots) {
      if (s.offset == 0) continue;
      slot_offsets_.insert(s.offset);
      starts_.insert(s.offset);
    }
  }
  // Every table the header names, read or not (one may run past the end
  // of the file), as the proven records are judged.
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (as_signed(header_.group_index[t]) <= 0) continue;
    const Extent block = table_extent(header_.group_index[t]);
    bool meets = block.overlaps(kFileHeaderExtent);
    for (int other = 0; other < TABLE_COUNT && !meets; ++other) {
      const std::uint32_t there = header_.group_index[other];
      meets = other != t && as_signed(there) > 0 && block.overlaps(table_extent(there));
    }
    for (const ProvenRecord& p : proven_) meets = meets || block.overlaps(record_extent(p.offset, p.length));
    overlapping_[t] = meets;
    locked_[t] = meets;
  }
  const auto at = [this](std::uint32_t p) { return header_at(p); };
  const auto visit = [this](std::uint32_t position, const RecordHeader&) {
    walked_.push_back(position);
    starts_.insert(position);
    return true;
  };
  const ChainEnd end = walk_chain(header_.first_record, size_, at, visit);
  // A chain through the file header or a table is no chain whose words may
  // be written: it is rebuilt, or left.
  // Nor is one through a place inside a proven record, nor one that ends at
  // a place no record proves while live records the slots name lie off it.
  const bool clear = std::all_of(walked_.begin(), walked_.end(),
                                 [this](std::uint32_t p) { return header_clear(p) && !within_proven(p); });
  bool ends_proven = walked_.empty() || proven_at(walked_.back()) != nullptr;
  if (!ends_proven) {
    const std::unordered_set<std::uint32_t> met(walked_.begin(), walked_.end());
    ends_proven = std::none_of(proven_.begin(), proven_.end(), [&met](const ProvenRecord& p) {
      return p.named() && p.live() && met.count(p.offset) == 0;
    });
  }
  // Nor is one whose last record's prev links lead, going back, to a live
  // proven record the walk did not meet: setting the links from the walk
  // would lose it.
  bool back_met = true;
  if (end == ChainEnd::Last && clear && ends_proven) {
    const std::unordered_set<std::uint32_t> met(walked_.begin(), walked_.end());
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t back = header_.last_record; back != 0 && seen.insert(back).second;) {
      const std::optional<RecordHeader> h = header_at(back);
      if (!h) break;
      const ProvenRecord* p = proven_at(back);
      if (met.count(back) == 0 && p != nullptr && p->live()) {
        back_met = false;
        break;
      }
      back = h->prev;
    }
  }
  use_chain(walked_, end == ChainEnd::Last && clear && ends_proven && back_met);
}

void Planner::use_chain(std::vector<std::uint32_t> chain, bool whole) {
  chain_ = std::move(chain);
  chain_index_.clear();
  for (std::size_t i = 0; i < chain_.size(); ++i) chain_index_.emplace(chain_[i], i);
  whole_ = whole;
}

bool Planner::rebuild_chain() {
  // Where record headers may be: the chain as walked, the walk back from the
  // last record, every slot, and the links of every header found, until no
  // new one turns up (bounded: each is a distinct position in the file).
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> todo(walked_.begin(), walked_.end());
  for (std::uint32_t back = header_.last_record, steps = 0; back != 0 && steps <= size_ / RECORD_HEADER_SIZE;
       ++steps) {
    todo.push_back(back);
    const std::optional<RecordHeader> h = header_at(back);
    if (!h || seen.count(h->prev) != 0) break;
    seen.insert(back);
    back = h->prev;
  }
  seen.clear();
  todo.insert(todo.end(), slot_offsets_.begin(), slot_offsets_.end());
  std::set<std::uint32_t> found;
  while (!todo.empty() && seen.size() <= size_ / RECORD_HEADER_SIZE + 1) {
    const std::uint32_t at = todo.back();
    todo.pop_back();
    if (!seen.insert(at).second) continue;
    const std::optional<RecordHeader> h = header_at(at);
    // Twenty zero bytes, or a place inside a proven record, are no header.
    if (!h || !header_clear(at) || within_proven(at)) continue;
    const RecordHeader::Bytes& bytes = headers_.known(at)->value().header_bytes;
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) continue;
    const int t = record_id_table(h->record_id), s = record_id_slot(h->record_id);
    if (make_record_id(t, s) != h->record_id || s >= SLOT_COUNT) continue;
    found.insert(at);
    todo.push_back(h->next);
    todo.push_back(h->prev);
  }
  // In file order, none overlapping the one before: a header, or the record
  // a slot names in full.
  const auto span_of = [this](std::uint32_t at) -> std::uint64_t {
    for (int t = 0; t < TABLE_COUNT; ++t) {
      if (!table_read_[t]) continue;
      for (const TypeSlot& slot : tables_[t].slots) {
        if (slot.offset == at && inside(at, RECORD_HEADER_SIZE + slot.length)) return RECORD_HEADER_SIZE + slot.length;
      }
    }
    return RECORD_HEADER_SIZE;
  };
  std::vector<std::uint32_t> chain;
  std::uint64_t end = 0;
  for (const std::uint32_t at : found) {
    if (at < end) continue;
    chain.push_back(at);
    end = std::uint64_t{at} + span_of(at);
    starts_.insert(at);
  }
  if (chain.empty()) return false;
  // A chain whose links would have to be written inside a table is not
  // rebuilt.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const RecordHeader h = *headers_(chain[i]);
    const std::uint32_t prev = i == 0 ? 0 : chain[i - 1], next = i + 1 == chain.size() ? 0 : chain[i + 1];
    const bool changes = h.prev != prev || h.next != next;
    if (changes && (!words_writable(chain[i]) || (prev != 0 && !words_writable(prev)) ||
                    (next != 0 && !words_writable(next)))) {
      return false;
    }
  }
  use_chain(std::move(chain), true);
  rebuilt_ = true;
  return true;
}

// A table may have its CRC recomputed when every occupied slot, as the plan
// leaves it, leads to a live record with the slot's ID whose data CRC
// verifies, and no live record on the chain carries an ID of the table that
// no slot of it names.
bool Planner::table_proved(int t) {
  std::unordered_set<std::uint32_t> named;
  for (int s = 0; s < SLOT_COUNT; ++s) {
    const TypeSlot& slot = after_[t].slots[s];
    if (slot.offset == 0) continue;
    if (leads(t, s, slot) != SlotLeads::Record || !live_after(slot.offset)) return false;
    named.insert(slot.offset);
  }
  for (const std::uint32_t at : chain_) {
    const std::optional<RecordHeader> h = headers_(at);
    if (live_after(at) && record_id_table(h->record_id) == t && named.count(at) == 0) return false;
  }
  return true;
}

void Planner::decide() {
  decisions_.clear();
  after_ = tables_;
  touched_ = {};
  status_after_.clear();
  prev_after_.clear();
  next_after_.clear();
  deleted_added_ = 0;
  table_written_ = {};
  header_written_ = false;
  header_wanted_ = false;
  decide_orphans();
  decide_slots();
  rehome_unnamed();
  decide_tables();
  decide_header();
  decide_links();
}

// A live record on the chain that no slot names gets its slot back when the
// slot is free and the record's data CRC verifies for some length.
void Planner::decide_orphans() {
  // An orphan that runs into the record a wrong slot names waits until the
  // other orphans have been filed: one of them may take that slot back.
  std::vector<std::uint32_t> waiting;
  for (const std::uint32_t at : chain_) decide_orphan(at, &waiting);
  for (const std::uint32_t at : waiting) decide_orphan(at, nullptr);
}

void Planner::decide_orphan(std::uint32_t at, std::vector<std::uint32_t>* waiting) {
  const RecordHeader h = *headers_(at);
  if (h.status != 0 || slot_offsets_.count(at) != 0) return;
  if (!header_clear(at)) {
    left(at, ProblemCode::ChainOrphan, RepairLeft::NotMended);
    return;
  }
  const int t = record_id_table(h.record_id), s = record_id_slot(h.record_id);
  const std::optional<std::uint16_t> length = proved_length(at, h);
  if (!length) {
    if (!yes_) {
      left(at, ProblemCode::ChainOrphan, RepairLeft::NeedsYesDataCrc);
    } else if (!words_writable(at)) {
      left(at, ProblemCode::ChainOrphan, RepairLeft::OwnerUnproved);
    } else if (can_mark()) {
      mark(at);
      item(at, ProblemCode::ChainOrphan, RepairStep::MarkedDeleted);
    } else {
      left(at, ProblemCode::ChainOrphan, whole_ ? RepairLeft::HeaderUnproved : RepairLeft::ChainBroken);
    }
    return;
  }
  if (make_record_id(t, s) != h.record_id || s >= SLOT_COUNT || !table_read_[t]) {
    left(at, ProblemCode::ChainOrphan, RepairLeft::NoSuchSlot);
    return;
  }
  if (locked_[t]) {
    left(at, ProblemCode::ChainOrphan, RepairLeft::TableUnproved);
    return;
  }
  if (!clear_of_others(at, RECORD_HEADER_SIZE + *length, t, s)) {
    if (waiting != nullptr) {
      waiting->push_back(at);
    } else {
      left(at, ProblemCode::ChainOrphan, RepairLeft::NotMended);
    }
    return;
  }
  const TypeSlot taken = after_[t].slots[s];
  if (taken.offset != 0) {
    // Another record holds the slot: only /y replaces it, and never a
    // second copy that verifies too.
    const SlotLeads other = leads(t, s, taken);
    if (!yes_) {
      left(at, ProblemCode::ChainOrphan, RepairLeft::NeedsYesSlot);
      return;
    }
    // A proven record the slot names, at whatever length, is a second copy.
    const ProvenRecord* holder = proven_at(taken.offset);
    if (other == SlotLeads::Record || (holder != nullptr && holder->live() && holder->header.record_id == h.record_id)) {
      left(at, ProblemCode::ChainOrphan, RepairLeft::TwoCopies);
      return;
    }
    // What the slot names, when the chain holds it as a live record that
    // nothing proves, is set aside.
    const bool set_aside = other != SlotLeads::Deleted && holder == nullptr && on_chain(taken.offset) &&
                           live_after(taken.offset) && words_writable(taken.offset);
    if (set_aside && !can_mark()) {
      left(at, ProblemCode::ChainOrphan, whole_ ? RepairLeft::HeaderUnproved : RepairLeft::ChainBroken);
      return;
    }
    if (set_aside) mark(taken.offset);
    item(taken.offset, std::nullopt, set_aside ? RepairStep::MarkedDeleted : RepairStep::SlotCleared,
         make_record_id(t, s), t, s);
  }
  after_[t].slots[s] = TypeSlot{at, *length};
  touched_[t] = true;
  item(at, ProblemCode::ChainOrphan, RepairStep::SlotFilled, *length, t, s);
}

// The slots that lead to no verified record: /y clears them, marking
// deleted a live record of the chain whose data CRC fails; /r leaves them.
void Planner::decide_slots() {
  // Offsets in the order the check meets them, over all tables: a slot
  // naming an offset an earlier slot names is the one the check speaks of.
  std::unordered_map<std::uint32_t, std::pair<int, int>> first_at;
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (!table_read_[t]) continue;
    for (int s = 0; s < SLOT_COUNT; ++s) {
      const TypeSlot slot = tables_[t].slots[s];
      if (slot.offset == 0) continue;
      const auto [first, fresh] = first_at.emplace(slot.offset, std::make_pair(t, s));
      const bool second = !fresh;
      // A slot an orphan took over is decided already.
      if (after_[t].slots[s].offset != slot.offset) continue;
      const SlotLeads to = leads(t, s, slot);
      const std::optional<ProblemCode> code = second ? std::optional(ProblemCode::SameOffset) : std::nullopt;
      // A slot of a table that overlaps another structure, or one naming
      // the offset such a slot names, is left with its table.
      if (overlapping_[t] || (second && overlapping_[first->second.first])) {
        left(slot.offset, code, RepairLeft::OwnerUnproved, t, s);
        continue;
      }
      if (to == SlotLeads::Record) {
        if (!second) continue;
        // The record carries this slot's ID: the earlier slot is the one to
        // clear, and was cleared above when it could be.
        const auto [ft, fs] = first->second;
        if (after_[ft].slots[fs].offset == 0) {
          item(slot.offset, code, RepairStep::SlotCleared, make_record_id(ft, fs), t, s);
        } else {
          left(slot.offset, code, yes_ ? RepairLeft::TableUnproved : RepairLeft::NeedsYesSameOffset, t, s);
        }
        continue;
      }
      RepairLeft why = to == SlotLeads::Deleted   ? RepairLeft::NeedsYesDeleted
                       : to == SlotLeads::DataCrc ? RepairLeft::NeedsYesDataCrc
                                                  : RepairLeft::NeedsYesSlot;
      if (second) why = RepairLeft::NeedsYesSameOffset;
      if (!yes_) {
        left(slot.offset, code, why, t, s);
        continue;
      }
      if (locked_[t]) {
        left(slot.offset, code, RepairLeft::TableUnproved, t, s);
        continue;
      }
      // A record its data prove is put back: the slot gets the length they
      // prove, or, when it names no proven record, the one live proven
      // record with its ID on the chain.
      if (!second && to != SlotLeads::Deleted) {
        const RecordId id = make_record_id(t, s);
        const ProvenRecord* p = proven_at(slot.offset);
        if (p == nullptr || !p->live() || p->header.record_id != id) p = only_live_copy(id);
        if (p != nullptr && live_after(p->offset) && clear_of_others(p->offset, RECORD_HEADER_SIZE + p->length, t, s)) {
          after_[t].slots[s] = TypeSlot{p->offset, p->length};
          touched_[t] = true;
          item(slot.offset, code, RepairStep::SlotFilled, p->length, t, s);
          continue;
        }
        // A proven record the slot names is never cleared nor set aside,
        // even where it cannot be put back.
        if (const ProvenRecord* named = proven_at(slot.offset); named != nullptr && named->live() &&
                                                                named->header.record_id == id) {
          left(slot.offset, code, RepairLeft::OwnerUnproved, t, s);
          continue;
        }
      }
      const bool set_aside = !second && to == SlotLeads::DataCrc && on_chain(slot.offset) &&
                             live_after(slot.offset) && words_writable(slot.offset);
      if (set_aside && !can_mark()) {
        left(slot.offset, code, whole_ ? RepairLeft::HeaderUnproved : RepairLeft::ChainBroken, t, s);
        continue;
      }
      if (set_aside) mark(slot.offset);
      after_[t].slots[s] = TypeSlot{};
      touched_[t] = true;
      item(slot.offset, code, set_aside ? RepairStep::MarkedDeleted : RepairStep::SlotCleared,
           make_record_id(t, s), t, s);
    }
  }
}

// A live record of the chain whose only slot was cleared (the slot carries
// another ID) must not become an orphan: it gets its own slot when that is
// free and its data CRC verifies, is set aside when its data CRC fails, and
// otherwise its slot stays as it was.
void Planner::rehome_unnamed() {
  std::unordered_set<std::uint32_t> named;
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (!table_read_[t]) continue;
    for (const TypeSlot& slot : after_[t].slots) {
      if (slot.offset != 0) named.insert(slot.offset);
    }
  }
  for (const std::uint32_t at : chain_) {
    if (!live_after(at) || named.count(at) != 0 || slot_offsets_.count(at) == 0) continue;
    const RecordHeader h = *headers_(at);
    const int t = record_id_table(h.record_id), s = record_id_slot(h.record_id);
    const std::optional<std::uint16_t> length = proved_length(at, h);
    const bool own_slot = make_record_id(t, s) == h.record_id && s < SLOT_COUNT && table_read_[t] && !locked_[t];
    // The items of the slots cleared say where the record went.
    const auto retell = [&](RepairStep step, std::uint64_t value) {
      for (Decision& d : decisions_) {
        RepairItem& i = d.item;
        if (i.planned && d.offset == at && d.table >= 0 && tables_[d.table].slots[d.slot].offset == at) {
          const bool same = d.table == t && d.slot == s;
          i.step = step == RepairStep::SlotFilled && !same ? RepairStep::SlotMoved : step;
          i.value = i.step == RepairStep::SlotMoved ? make_record_id(t, s) : value;
        }
      }
    };
    if (length && own_slot && after_[t].slots[s].offset == 0 &&
        clear_of_others(at, RECORD_HEADER_SIZE + *length, t, s)) {
      after_[t].slots[s] = TypeSlot{at, *length};
      touched_[t] = true;
      retell(RepairStep::SlotFilled, *length);
      continue;
    }
    if (!length && can_mark() && words_writable(at)) {
      mark(at);
      retell(RepairStep::MarkedDeleted, 0);
      continue;
    }
    for (int ct = 0; ct < TABLE_COUNT; ++ct) {
      if (!table_read_[ct]) continue;
      for (int cs = 0; cs < SLOT_COUNT; ++cs) {
        if (tables_[ct].slots[cs].offset != at || after_[ct].slots[cs].offset != 0) continue;
        after_[ct].slots[cs] = tables_[ct].slots[cs];
        for (Decision& d : decisions_) {
          if (d.table == ct && d.slot == cs && d.offset == at && d.item.planned) d.item = RepairItem{};
        }
      }
    }
  }
}

void Planner::decide_tables() {
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (!table_read_[t]) continue;
    const std::uint32_t at = header_.group_index[t];
    if (overlapping_[t]) {
      if (!table_crc_ok_[t]) left(at, ProblemCode::TableCrc, RepairLeft::OwnerUnproved);
      continue;
    }
    const bool proved = !locked_[t] && table_proved(t);
    if (!table_crc_ok_[t]) {
      if (proved) {
        item(at, ProblemCode::TableCrc, RepairStep::TableCrc);
      } else {
        bool bad_slot = false;
        for (int s = 0; s < SLOT_COUNT; ++s) {
          const TypeSlot& slot = after_[t].slots[s];
          bad_slot = bad_slot || (slot.offset != 0 && leads(t, s, slot) != SlotLeads::Record);
        }
        left(at, ProblemCode::TableCrc, !yes_ && bad_slot ? RepairLeft::NeedsYesSlot : RepairLeft::TableUnproved);
      }
    }
    const bool writable = table_crc_ok_[t] || proved;
    table_written_[t] = writable && (touched_[t] || !table_crc_ok_[t]);
  }
}

void Planner::decide_header() {
  // The check's word on the first deleted record, when it finds it wrong.
  const std::optional<ProblemCode> first_deleted_problem = found_any(
      {ProblemCode::FirstDeletedNone, ProblemCode::FirstDeletedMissing, ProblemCode::FirstDeletedLive});
  header_after_ = header_;
  // The deleted size, on a whole chain: what the deleted records on it count
  // once the plan is written, as the check will count them, whatever the
  // plan changes of the slots, the statuses and the chain's fields.
  const bool deleted_size_problem = found_any({ProblemCode::DeletedSize}).has_value();
  std::optional<std::uint32_t> deleted_size;
  if (!whole_) {
    if (first_deleted_problem) left(0, first_deleted_problem, RepairLeft::ChainBroken);
    if (deleted_size_problem) left(8, ProblemCode::DeletedSize, RepairLeft::ChainBroken);
    if (found_any({ProblemCode::ChainCount})) left(0, ProblemCode::ChainCount, RepairLeft::ChainBroken);
    if (found_any({ProblemCode::ChainEnd})) {
      left(0, ProblemCode::ChainEnd, yes_ ? RepairLeft::ChainBroken : RepairLeft::NeedsYesChain);
    }
  } else {
    std::optional<std::uint32_t> first_deleted;
    bool keeps = false;
    for (const std::uint32_t at : chain_) {
      if (live_after(at)) continue;
      if (!first_deleted) first_deleted = at;
      keeps = keeps || at == header_.first_deleted;
    }
    header_after_.first_deleted = keeps ? header_.first_deleted : first_deleted.value_or(0);
    header_after_.record_count = static_cast<std::uint32_t>(chain_.size());
    header_after_.last_record = chain_.empty() ? 0 : chain_.back();
    header_after_.first_record = chain_.empty() ? 0 : chain_.front();
    const DeletedSizes sizes = sizes_after();
    for (const auto& entry : status_after_) {
      const std::uint32_t at = entry.first;
      if (entry.second == 0 || headers_(at)->status != 0) continue;
      // A record set aside counts as a deletion does: what the check counts
      // of it once the plan is written. Data that cannot be read add
      // nothing; the check of the file as written finds them out.
      const std::optional<std::uint32_t> counted = sizes.counted(at, next_after(at), headers_(at)->crc);
      deleted_added_ = deleted_size_plus(deleted_added_, counted.value_or(0));
    }
    header_after_.deleted_size = deleted_size_plus(header_after_.deleted_size, deleted_added_);
    const std::optional<std::uint32_t> total = deleted_size_after(sizes);
    if (total) header_after_.deleted_size = *total;
    if (deleted_size_problem) deleted_size = total;
  }
  const bool fields_change = header_after_.first_deleted != header_.first_deleted ||
                             header_after_.record_count != header_.record_count ||
                             header_after_.last_record != header_.last_record ||
                             header_after_.first_record != header_.first_record ||
                             header_after_.deleted_size != header_.deleted_size;
  header_wanted_ = fields_change || !header_crc_ok_;
  bool writable = header_crc_ok_;
  if (!header_crc_ok_) {
    // Every field the CRC covers proved: each table the header names passes
    // its CRC or has it recomputed, each entry of 0 names no table that a
    // record on the chain belongs to, and the chain agrees with the rest.
    bool proved = whole_;
    for (int t = 0; t < TABLE_COUNT && proved; ++t) {
      const std::uint32_t at = header_.group_index[t];
      if (at == 0) {
        for (const std::uint32_t p : chain_) proved = proved && record_id_table(headers_(p)->record_id) != t;
      } else {
        proved = table_read_[t] && !overlapping_[t] && (table_crc_ok_[t] || table_written_[t]);
      }
    }
    writable = proved && header_writable_;
    if (writable) {
      item(112, ProblemCode::HeaderCrc, RepairStep::HeaderCrc);
    } else {
      left(112, ProblemCode::HeaderCrc, RepairLeft::HeaderUnproved);
    }
  }
  header_written_ = writable && header_wanted_;
  if (!whole_) return;
  const auto field = [&](ProblemCode code, RepairStep step, std::uint64_t value) {
    if (header_written_) {
      item(0, code, step, value);
    } else {
      left(0, code, RepairLeft::HeaderUnproved);
    }
  };
  if (first_deleted_problem) field(*first_deleted_problem, RepairStep::FirstDeleted, header_after_.first_deleted);
  if (deleted_size && header_written_) {
    item(8, ProblemCode::DeletedSize, RepairStep::DeletedSize, *deleted_size);
  } else if (deleted_size) {
    left(8, ProblemCode::DeletedSize, RepairLeft::HeaderUnproved);
  }
  if (header_after_.record_count != header_.record_count) {
    field(ProblemCode::ChainCount, RepairStep::RecordCount, header_after_.record_count);
  } else if (found_any({ProblemCode::ChainCount})) {
    item(0, ProblemCode::ChainCount, RepairStep::ChainRebuilt, chain_.size());
  }
  if (rebuilt_) {
    // Every problem of the chain as walked is mended by the rebuild.
    const std::uint32_t last = walked_.empty() ? 0 : walked_.back();
    for (const ProblemCode code : {ProblemCode::ChainNextOutside, ProblemCode::ChainLoop, ProblemCode::ChainBroken,
                                   ProblemCode::ChainBrokenNoWayBack}) {
      item(last, code, RepairStep::ChainRebuilt, chain_.size());
    }
    item(0, ProblemCode::ChainFirstOutside, RepairStep::ChainRebuilt, chain_.size());
    if (header_after_.last_record == header_.last_record) {
      item(0, ProblemCode::ChainEnd, RepairStep::ChainRebuilt, chain_.size());
    }
  }
  if (header_after_.last_record != header_.last_record) {
    field(ProblemCode::ChainEnd, RepairStep::LastRecord, header_after_.last_record);
  }
}

// What the deleted records of the chain count once the plan is written: the
// slots as the plan leaves them bound their blocks, and the chain's order
// gives their next links. Nothing when a record's data cannot be read.
DeletedSizes Planner::sizes_after() {
  FileHeader unread = header_;  // the tables the planner did not read keep their slots
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (table_read_[t]) unread.group_index[t] = 0;
  }
  std::vector<Extent> named = slot_records(file_, unread);
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (!table_read_[t]) continue;
    for (const TypeSlot& slot : after_[t].slots) {
      if (slot.offset != 0) named.push_back(record_extent(slot.offset, slot.length));
    }
  }
  return DeletedSizes(file_, size_, named);
}

std::uint32_t Planner::next_after(std::uint32_t at) {
  const auto it = chain_index_.find(at);
  if (it == chain_index_.end()) return headers_(at)->next;
  return it->second + 1 < chain_.size() ? chain_[it->second + 1] : 0;
}

std::optional<std::uint32_t> Planner::deleted_size_after(const DeletedSizes& sizes) {
  std::vector<DeletedRecord> deleted;
  for (const std::uint32_t at : chain_) {
    if (!live_after(at)) deleted.push_back({at, next_after(at), headers_(at)->crc});
  }
  return sizes.total(deleted);
}

void Planner::decide_links() {
  for (std::size_t i = 0; i < chain_.size(); ++i) {
    const std::uint32_t at = chain_[i];
    const std::uint32_t expected = i == 0 ? 0 : chain_[i - 1];
    if (rebuilt_) {
      const std::uint32_t next = i + 1 == chain_.size() ? 0 : chain_[i + 1];
      if (headers_(at)->next != next) next_after_[at] = next;
      if (headers_(at)->prev != expected) prev_after_[at] = expected;
      // The problems the walk found at this record, and a slot's record the
      // walk did not reach, are mended by the rebuild.
      item(at, ProblemCode::ChainPrev, RepairStep::ChainRebuilt, chain_.size());
      item(at, ProblemCode::NotOnChain, RepairStep::ChainRebuilt, chain_.size());
      continue;
    }
    if (headers_(at)->prev == expected) continue;
    if (!whole_) {
      left(at, ProblemCode::ChainPrev, yes_ ? RepairLeft::ChainBroken : RepairLeft::NeedsYesChain);
      continue;
    }
    // A link is written only at, and to, a record header clear of every
    // table.
    if (!words_writable(at) || (expected != 0 && !words_writable(expected))) {
      left(at, ProblemCode::ChainPrev, RepairLeft::OwnerUnproved);
      continue;
    }
    prev_after_[at] = expected;
    item(at, ProblemCode::ChainPrev, RepairStep::PrevLink, expected);
  }
}

WritePlan Planner::build_plan() const {
  WritePlan plan;
  plan.size_before = plan.size_after = size_;
  // The code of the first problem a change at `offset` mends.
  const auto code_of = [this](std::uint64_t offset) {
    for (const Decision& d : decisions_) {
      if (d.item.planned && d.offset == offset && d.code) return std::string(problem_text(*d.code).code);
    }
    return std::string();
  };
  const auto code_text = [](ProblemCode code) { return std::string(problem_text(code).code); };
  // The record headers' words, in file order: the status, and with a prev
  // link the words of bytes 6 to 15 as one change.
  std::set<std::uint32_t> records;
  for (const auto& entry : status_after_) records.insert(entry.first);
  for (const auto& entry : prev_after_) records.insert(entry.first);
  for (const auto& entry : next_after_) records.insert(entry.first);
  for (const std::uint32_t at : records) {
    // Every record the plan changes was read on the way.
    const RecordHeaderRead& read = **headers_.known(at);
    const RecordHeader before = read.header;
    RecordHeader after = before;
    if (const auto it = status_after_.find(at); it != status_after_.end()) after.status = it->second;
    if (const auto it = prev_after_.find(at); it != prev_after_.end()) after.prev = it->second;
    if (const auto it = next_after_.find(at); it != next_after_.end()) after.next = it->second;
    const RecordHeader::Bytes& old_bytes = read.header_bytes;
    const RecordHeader::Bytes new_bytes = after.encode();
    // A rebuilt chain's records change as wholes: none of them need be on
    // the chain as it was walked.
    const bool links = rebuilt_ || prev_after_.count(at) != 0 || next_after_.count(at) != 0;
    const auto n = static_cast<std::ptrdiff_t>(links ? RECORD_WORDS_SIZE : RECORD_STATUS_SIZE);
    PlanChange c;
    c.offset = at + RECORD_WORDS_AT;
    c.old_bytes.assign(old_bytes.begin() + RECORD_WORDS_AT, old_bytes.begin() + RECORD_WORDS_AT + n);
    c.new_bytes.assign(new_bytes.begin() + RECORD_WORDS_AT, new_bytes.begin() + RECORD_WORDS_AT + n);
    c.operation = Operation::Repair;
    c.code = rebuilt_                      ? code_text(ProblemCode::ChainBroken)
             : prev_after_.count(at) != 0 ? code_text(ProblemCode::ChainPrev)
                                          : code_of(at);
    c.record = before.record_id;
    plan.changes.push_back(std::move(c));
  }
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (!table_written_[t]) continue;
    GroupTable after = after_[t];
    after.crc = after.compute_crc();
    const std::uint32_t at = header_.group_index[t];
    PlanChange c;
    c.offset = at;
    c.old_bytes = bytes_of(tables_[t].encode());
    c.new_bytes = bytes_of(after.encode());
    c.operation = Operation::Repair;
    c.code = table_crc_ok_[t] ? code_of(at) : code_text(ProblemCode::TableCrc);
    plan.changes.push_back(std::move(c));
  }
  if (header_written_) {
    FileHeader after = header_after_;
    after.crc = after.compute_crc();
    PlanChange c;
    c.offset = 0;
    c.old_bytes = bytes_of(header_bytes_);
    c.new_bytes = bytes_of(after.encode());
    c.operation = Operation::Repair;
    c.code = header_crc_ok_ ? code_of(0) : code_text(ProblemCode::HeaderCrc);
    plan.changes.push_back(std::move(c));
  }
  return plan;
}

std::optional<ProblemCode> Planner::found_any(std::initializer_list<ProblemCode> codes) const {
  for (const Problem& p : problems_) {
    if (std::find(codes.begin(), codes.end(), p.code) != codes.end()) return p.code;
  }
  return std::nullopt;
}

const Planner::Decision* Planner::decision_for(const Problem& p) const {
  const bool of_slot = p.subject.kind == StructureKind::Record;
  for (const Decision& d : decisions_) {
    const bool same_slot = d.table < 0 || !of_slot || (d.table == p.subject.table && d.slot == p.subject.slot);
    if (d.offset == p.offset && d.code == p.code && same_slot) return &d;
  }
  if (!of_slot) return nullptr;
  for (const Decision& d : decisions_) {
    if (d.offset == p.offset && !d.code && d.table == p.subject.table && d.slot == p.subject.slot) return &d;
  }
  return nullptr;
}

RepairItem Planner::answer(const Problem& p) const {
  const ProblemText& row = problem_text(p.code);
  RepairItem result;
  if (row.policy != RepairPolicy::Left) {
    if (const Decision* d = decision_for(p)) result = d->item;
  }
  if (!result.planned && result.left == RepairLeft::NotMended) result.left = yes_ ? row.left_with_yes : row.left;
  // A record whose slot names an offset the file never reaches: the file
  // is not cut short, its slot is wrong.
  if (!result.planned && p.code == ProblemCode::RecordOutsideFile && p.offset >= size_) {
    result.left = RepairLeft::SlotPastEnd;
  }
  return result;
}

bool Planner::touches(const Decision& d, const PlanChange& c) const {
  const RepairStep step = d.item.step;
  if (c.offset == 0) {
    return step == RepairStep::HeaderCrc || step == RepairStep::FirstDeleted || step == RepairStep::RecordCount ||
           step == RepairStep::LastRecord || step == RepairStep::MarkedDeleted || step == RepairStep::ChainRebuilt;
  }
  if (c.new_bytes.size() == GROUP_TABLE_SIZE) {
    const auto named = [&](int t) { return t >= 0 && t < TABLE_COUNT && header_.group_index[t] == c.offset; };
    switch (step) {
      case RepairStep::TableCrc:
        return d.offset == c.offset;
      case RepairStep::SlotFilled:
      case RepairStep::SlotCleared:
      case RepairStep::MarkedDeleted:
        return named(d.table);
      case RepairStep::SlotMoved:
        return named(d.table) || named(record_id_table(static_cast<RecordId>(d.item.value)));
      default:
        return false;
    }
  }
  const std::uint32_t record = c.offset - RECORD_WORDS_AT;
  if (step == RepairStep::ChainRebuilt) return true;
  return (step == RepairStep::PrevLink || step == RepairStep::MarkedDeleted) && d.offset == record;
}

Round Planner::run() {
  Round round;
  Repair& repair = round.repair;
  // A header that is no header leaves every problem as it is.
  const auto unplanned = [&]() {
    for (const Problem& p : problems_) repair.items.push_back(answer(p));
    repair.problems = problems_;
    return round;
  };
  if (size_ < FILE_HEADER_SIZE) return unplanned();
  const FileHeaderRead read = read_file_header(&file_);
  if (!read.whole() || read.header.signature != FILE_SIGNATURE || read.header.version != FILE_VERSION) {
    return unplanned();
  }
  survey();
  if (yes_ && !whole_) rebuild_chain();
  // The decisions depend on what may be rewritten, and what may be rewritten
  // on the decisions: a table whose CRC fails may be rewritten only once its
  // slots are proved, the header once every table it names is. A pass that
  // wants to rewrite a structure it may not locks that structure and the
  // decisions are made again; each pass locks one more, so this ends.
  for (int pass = 0; pass <= TABLE_COUNT + 1; ++pass) {
    decide();
    bool again = false;
    for (int t = 0; t < TABLE_COUNT; ++t) {
      if (table_read_[t] && touched_[t] && !table_written_[t] && !locked_[t]) {
        locked_[t] = true;
        again = true;
      }
    }
    const bool marks = std::any_of(status_after_.begin(), status_after_.end(),
                                   [](const auto& entry) { return entry.second != 0; });
    if (!again && header_writable_ && marks && !header_written_) {
      header_writable_ = false;
      again = true;
    }
    if (!again && rebuilt_ && header_wanted_ && !header_written_) {
      // A rebuilt chain needs the header rewritten: without it, the chain
      // stays as it is.
      use_chain(walked_, false);
      rebuilt_ = false;
      again = true;
    }
    if (!again) break;
  }
  repair.plan = build_plan();
  for (const Problem& p : problems_) repair.items.push_back(answer(p));
  repair.problems = problems_;
  round.mends.resize(repair.plan.changes.size());
  for (std::size_t i = 0; i < problems_.size(); ++i) {
    const Decision* d = repair.items[i].planned ? decision_for(problems_[i]) : nullptr;
    if (d == nullptr) continue;
    for (std::size_t c = 0; c < repair.plan.changes.size(); ++c) {
      if (touches(*d, repair.plan.changes[c])) round.mends[c].push_back(i);
    }
  }
  return round;
}

}  // namespace

namespace {

// The file as the plan so far leaves it, in memory: the file as it is, each
// piece the plan rewrites over it. It only reads.
class PlannedFile final : public ReadOnlyFile {
 public:
  PlannedFile(File& file, std::uint64_t size) : file_(file), size_(size) {}

  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
    return read_overlaid(file_, size_, offset, buffer, size,
                         [this](std::uint64_t at, std::uint8_t* out, std::uint64_t end) { lay(at, out, end); });
  }
  std::optional<std::uint64_t> size() override { return size_; }

  // A piece the plan rewrites, made of every change laid over it: its bytes
  // as they are now, each earlier state of them, the record ID its header
  // carries, when it was first changed, and the problems its changes mend
  // (their place in the check's order of the file as it was, then after).
  static constexpr std::size_t kUnplaced = static_cast<std::size_t>(-1);
  struct Piece {
    std::vector<std::uint8_t> bytes;
    std::vector<std::vector<std::uint8_t>> earlier;
    std::optional<RecordId> record;
    std::string code;
    std::size_t first = 0;
    std::vector<std::size_t> mends;
  };

  // The piece `c` would make, merged with every piece it overlaps.
  Piece merged(const PlanChange& c, std::uint64_t* at) const {
    std::uint64_t from = c.offset, to = std::uint64_t{c.offset} + c.new_bytes.size();
    for (auto it = overlapping(from, to); it != pieces_.end() && it->first < to; ++it) {
      from = std::min(from, it->first);
      to = std::max(to, it->first + it->second.bytes.size());
    }
    Piece piece;
    piece.first = kUnplaced;
    piece.bytes.resize(static_cast<std::size_t>(to - from));
    read_base(from, piece.bytes);
    for (auto it = overlapping(from, to); it != pieces_.end() && it->first < to; ++it) {
      const Piece& old = it->second;
      std::copy(old.bytes.begin(), old.bytes.end(),
                piece.bytes.begin() + static_cast<std::ptrdiff_t>(it->first - from));
      piece.earlier.insert(piece.earlier.end(), old.earlier.begin(), old.earlier.end());
      piece.mends.insert(piece.mends.end(), old.mends.begin(), old.mends.end());
      if (!piece.record) piece.record = old.record;
      if (piece.code.empty()) piece.code = old.code;
      piece.first = std::min(piece.first, old.first);
    }
    piece.earlier.push_back(piece.bytes);
    std::copy(c.new_bytes.begin(), c.new_bytes.end(),
              piece.bytes.begin() + static_cast<std::ptrdiff_t>(c.offset - from));
    *at = from;
    return piece;
  }
  void put(std::uint64_t at, Piece piece) {
    const std::uint64_t to = at + piece.bytes.size();
    for (auto it = overlapping(at, to); it != pieces_.end() && it->first < to;) it = pieces_.erase(it);
    pieces_.emplace(at, std::move(piece));
  }
  const std::map<std::uint64_t, Piece>& pieces() const { return pieces_; }
  void read_base(std::uint64_t at, std::vector<std::uint8_t>& bytes) const {
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    if (at < size_)
      file_.read_at(at, bytes.data(), static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), size_ - at)));
  }

 private:
  // The first piece that ends past `from` (they do not overlap).
  std::map<std::uint64_t, Piece>::const_iterator overlapping(std::uint64_t from, std::uint64_t) const {
    auto it = pieces_.upper_bound(from);
    if (it != pieces_.begin()) {
      auto before = std::prev(it);
      if (before->first + before->second.bytes.size() > from) return before;
    }
    return it;
  }

  // Puts the pieces' bytes over `out`, the bytes from `at` to `end`.
  void lay(std::uint64_t at, std::uint8_t* out, std::uint64_t end) const {
    for (auto it = overlapping(at, end); it != pieces_.end() && it->first < end; ++it) {
      const std::uint64_t from = std::max(it->first, at);
      const std::uint64_t to = std::min(it->first + it->second.bytes.size(), end);
      std::copy(it->second.bytes.begin() + static_cast<std::ptrdiff_t>(from - it->first),
                it->second.bytes.begin() + static_cast<std::ptrdiff_t>(to - it->first),
                out + static_cast<std::ptrdiff_t>(from - at));
    }
  }

  File& file_;
  const std::uint64_t size_;
  std::map<std::uint64_t, Piece> pieces_;
};

bool same_problem(const Problem& a, const Problem& b) {
  return a.offset == b.offset && a.code == b.code && a.subject.kind == b.subject.kind &&
         a.subject.table == b.subject.table && a.subject.slot == b.subject.slot;
}

std::optional<std::size_t> find_same(const std::vector<Problem>& list, const Problem& p) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (same_problem(list[i], p)) return i;
  }
  return std::nullopt;
}

// How many rounds of mends one repair makes at most.
constexpr int kRounds = 8;

}  // namespace

// The repair in rounds: each plans the mends of the problems the check
// finds on the file as the rounds before it leave it, in memory, until a
// round adds no change. What is left is what the check then finds.
Repair plan_repair(File& file, std::uint64_t size, const std::vector<Problem>& problems, bool yes) {
  PlannedFile view(file, size);
  std::vector<Problem> now = problems;
  Round round = Planner(view, size, now, yes).run();
  Round first = round;
  std::vector<Round> rounds;
  // The place of a problem of the current round in the order the report
  // gives: its place among the problems first found, or after them all.
  const auto place = [&](const Problem& p) {
    const std::optional<std::size_t> i = find_same(problems, p);
    return i ? *i : problems.size() + static_cast<std::size_t>(&p - now.data());
  };
  bool settles = true;
  std::size_t changes_made = 0;
  for (int r = 0; r < kRounds; ++r) {
    std::vector<std::pair<std::uint64_t, PlannedFile::Piece>> pieces;
    const std::vector<PlanChange>& changes = round.repair.plan.changes;
    for (std::size_t c = 0; c < changes.size(); ++c) {
      // A change that changes nothing is no change.
      if (changes[c].old_bytes == changes[c].new_bytes) continue;
      std::uint64_t at = 0;
      PlannedFile::Piece piece = view.merged(changes[c], &at);
      // Bytes an earlier round replaced, given back: the mends do not settle.
      if (std::find(piece.earlier.begin(), piece.earlier.end(), piece.bytes) != piece.earlier.end()) {
        settles = false;
        break;
      }
      if (piece.first == PlannedFile::kUnplaced) piece.first = changes_made + c;
      if (!piece.record) piece.record = changes[c].record;
      if (piece.code.empty()) piece.code = changes[c].code;
      for (const std::size_t i : round.mends[c]) piece.mends.push_back(place(now[i]));
      pieces.emplace_back(at, std::move(piece));
    }
    if (!settles || pieces.empty()) break;
    changes_made += changes.size();
    for (auto& [at, piece] : pieces) view.put(at, std::move(piece));
    rounds.push_back(std::move(round));
    now = find_problems(view, size);
    round = Planner(view, size, now, yes).run();
  }

  Repair repair;
  // The plan: every piece rewritten, in the order first planned.
  std::vector<std::pair<std::uint64_t, const PlannedFile::Piece*>> ordered;
  for (const auto& [at, piece] : view.pieces()) ordered.emplace_back(at, &piece);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.second->first < b.second->first; });
  repair.plan.size_before = repair.plan.size_after = size;
  for (const auto& [at, piece] : ordered) {
    PlanChange c;
    c.offset = static_cast<std::uint32_t>(at);
    c.old_bytes.resize(piece->bytes.size());
    view.read_base(at, c.old_bytes);
    if (c.old_bytes == piece->bytes) continue;
    c.new_bytes = piece->bytes;
    c.operation = Operation::Repair;
    c.record = piece->record;
    std::vector<std::size_t> mends = piece->mends;
    std::sort(mends.begin(), mends.end());
    for (const std::size_t m : mends) {
      if (m >= problems.size()) continue;
      const std::string text = problem_text(problems[m].code).code;
      if (std::find(c.codes.begin(), c.codes.end(), text) == c.codes.end()) c.codes.push_back(text);
    }
    c.code = c.codes.empty() ? piece->code : c.codes.front();
    if (c.codes.empty() && !c.code.empty()) c.codes.push_back(c.code);
    repair.plan.changes.push_back(std::move(c));
  }
  // Each problem first found, mended or left; then each the check finds
  // only on the file as the plan leaves it, left.
  const auto left_item = [&](const Problem& p) {
    const std::optional<std::size_t> i = find_same(now, p);
    RepairItem item = i ? round.repair.items[*i] : RepairItem{};
    if (item.planned) item = RepairItem{false, RepairStep::HeaderCrc, RepairLeft::NotSettled, 0};
    return item;
  };
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    // A problem left is told as the check will find it then: its numbers
    // may move with the mends around it (a slot that names bytes the plan
    // rewrites).
    if (const std::optional<std::size_t> j = find_same(now, p)) {
      repair.problems.push_back(now[*j]);
      repair.items.push_back(left_item(p));
      continue;
    }
    repair.problems.push_back(p);
    RepairItem item = first.repair.items[i];
    if (!item.planned) {
      item = RepairItem{true, RepairStep::WithTheRest, RepairLeft::NotMended, 0};
      for (std::size_t r = 1; r < rounds.size() && item.step == RepairStep::WithTheRest; ++r) {
        const std::optional<std::size_t> j = find_same(rounds[r].repair.problems, p);
        if (j && rounds[r].repair.items[*j].planned) item = rounds[r].repair.items[*j];
      }
    }
    repair.items.push_back(item);
  }
  for (const Problem& p : now) {
    if (find_same(problems, p)) continue;
    const auto at = std::upper_bound(repair.problems.begin(), repair.problems.end(), p,
                                     [](const Problem& a, const Problem& b) { return a.offset < b.offset; });
    const auto n = at - repair.problems.begin();
    repair.items.insert(repair.items.begin() + n, left_item(p));
    repair.problems.insert(at, p);
  }
  return repair;
}

Repair plan_repair(File& file, std::uint64_t size, bool yes) {
  return plan_repair(file, size, find_problems(file, size), yes);
}

namespace {

// Whether the check of the repaired file finds exactly what the repair left.
bool just_what_was_left(const std::vector<Problem>& after, const std::vector<Problem>& left) {
  if (after.size() != left.size()) return false;
  return std::all_of(after.begin(), after.end(), [&left](const Problem& p) { return find_same(left, p).has_value(); });
}

RepairRun repair_taken(Store& store, File& file, bool yes, Writing writing) {
  RepairRun run;
  const std::optional<std::uint64_t> size = file.size();
  if (!size) {
    run.result = RepairResult::NoSize;
    return run;
  }
  run.size = *size;
  run.problems = find_problems(file, run.size);
  if (run.problems.empty()) {
    run.result = RepairResult::Clean;
    return run;
  }
  run.repair = plan_repair(file, run.size, run.problems, yes);
  run.problems = run.repair.problems;
  run.header = read_file_header(&file).header;
  const WritePlan& plan = run.repair.plan;
  run.fate = writing == Writing::DryRun ? PlanFate::Shown : PlanFate::Written;
  // A plan that cannot be written leaves every problem; the repair's
  // outcome is its report, not a failure of the run.
  WriteOutcome written;
  if (!plan.changes.empty() && !carry_out(store, file, plan, writing, written)) run.fate = PlanFate::NotWritten;
  run.journal_not_created = written.journal_not_created;
  run.not_updated = written.not_updated;
  std::vector<Problem> left;
  for (std::size_t i = 0; i < run.problems.size(); ++i) {
    const bool mended = run.repair.items[i].planned;
    if (!mended) left.push_back(run.problems[i]);
    if (mended && run.fate != PlanFate::NotWritten) {
      ++run.repaired;
    } else {
      ++run.left;
    }
  }
  run.changed_file = writing == Writing::Apply && run.fate == PlanFate::Written && !plan.changes.empty();
  // The file as written, checked as the check reads any file.
  bool as_planned = true;
  if (run.changed_file) {
    const std::optional<std::uint64_t> now = file.size();
    as_planned = now && just_what_was_left(find_problems(file, *now), left);
  }
  run.result = !as_planned ? RepairResult::StillProblems
               : run.left != 0 ? RepairResult::ProblemsLeft
                               : RepairResult::Repaired;
  return run;
}

}  // namespace

RepairRun repair_file(Store& store, bool yes, Recovery* recovery, Writing writing) {
  return on_taken_file<RepairRun>(
      store, writing, recovery, [&](File* handle) { return repair_taken(store, *handle, yes, writing); },
      Taking::AsIs);
}

}  // namespace kalvero
