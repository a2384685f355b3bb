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

class Planner {
 public:
  Planner(File& file, std::uint64_t size, const std::vector<Problem>& problems, bool yes)
      : file_(file), size_(size), problems_(problems), yes_(yes), headers_(file, size) {}

  Repair run();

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
  bool live_after(std::uint32_t at) const;
  bool clear_of_others(std::uint32_t at, std::uint64_t span, int table, int slot) const;
  bool table_proved(int t);

  void survey();
  // With /y, a chain that is not whole is rebuilt through every whole record
  // header found, in file order; false when none is found.
  bool rebuild_chain();
  void use_chain(std::vector<std::uint32_t> chain, bool whole);
  // One pass of the decisions, given which structures may be rewritten.
  void decide();
  void decide_orphans();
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
  const auto next = starts_.upper_bound(at);
  const std::uint64_t end = next == starts_.end() ? size_ : std::min<std::uint64_t>(*next, size_);
  if (end < std::uint64_t{at} + RECORD_HEADER_SIZE + 1) return std::nullopt;
  const auto most = static_cast<std::uint16_t>(std::min<std::uint64_t>(end - at - RECORD_HEADER_SIZE, 0xFFFF));
  const RecordRead read = read_record(&file_, at, most);
  if (!read.header_whole()) return std::nullopt;
  std::optional<std::uint16_t> found;
  std::uint32_t crc = 0;
  for (std::uint32_t n = 0; n < read.data_size; ++n) {
    crc = crc32_update(read.data.get() + n, 1, crc);
    if (crc == h.crc) found = static_cast<std::uint16_t>(n + 1);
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
  return !meets_header_or_tables(record_extent(at, 0), header_);
}

void Planner::mark(std::uint32_t at) {
  status_after_[at] = kDeletedStatus;
}

void Planner::survey() {
  const FileHeaderRead read = read_file_header(&file_);
  header_ = read.header;
  header_bytes_ = read.bytes;
  header_crc_ok_ = read.verdict == CrcVerdict::Matches;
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
  const auto at = [this](std::uint32_t p) { return header_at(p); };
  const auto visit = [this](std::uint32_t position, const RecordHeader&) {
    walked_.push_back(position);
    starts_.insert(position);
    return true;
  };
  const ChainEnd end = walk_chain(header_.first_record, size_, at, visit);
  // A chain through the file header or a table is no chain whose words may
  // be written: it is rebuilt, or left.
  const bool clear = std::all_of(walked_.begin(), walked_.end(), [this](std::uint32_t p) { return header_clear(p); });
  use_chain(walked_, end == ChainEnd::Last && clear);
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
    if (!h || !header_clear(at)) continue;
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
  for (const std::uint32_t at : chain_) {
    const RecordHeader h = *headers_(at);
    if (h.status != 0 || slot_offsets_.count(at) != 0) continue;
    if (!header_clear(at)) {
      left(at, ProblemCode::ChainOrphan, RepairLeft::NotMended);
      continue;
    }
    const int t = record_id_table(h.record_id), s = record_id_slot(h.record_id);
    const std::optional<std::uint16_t> length = proved_length(at, h);
    if (!length) {
      if (!yes_) {
        left(at, ProblemCode::ChainOrphan, RepairLeft::NeedsYesDataCrc);
      } else if (can_mark()) {
        mark(at);
        item(at, ProblemCode::ChainOrphan, RepairStep::MarkedDeleted);
      } else {
        left(at, ProblemCode::ChainOrphan, whole_ ? RepairLeft::HeaderUnproved : RepairLeft::ChainBroken);
      }
      continue;
    }
    if (make_record_id(t, s) != h.record_id || s >= SLOT_COUNT || !table_read_[t]) {
      left(at, ProblemCode::ChainOrphan, RepairLeft::NoSuchSlot);
      continue;
    }
    if (locked_[t]) {
      left(at, ProblemCode::ChainOrphan, RepairLeft::TableUnproved);
      continue;
    }
    if (!clear_of_others(at, RECORD_HEADER_SIZE + *length, t, s)) {
      left(at, ProblemCode::ChainOrphan, RepairLeft::NotMended);
      continue;
    }
    const TypeSlot taken = after_[t].slots[s];
    if (taken.offset != 0) {
      // Another record holds the slot: only /y replaces it, and never a
      // second copy that verifies too.
      const SlotLeads other = leads(t, s, taken);
      if (!yes_) {
        left(at, ProblemCode::ChainOrphan, RepairLeft::NeedsYesSlot);
        continue;
      }
      if (other == SlotLeads::Record) {
        left(at, ProblemCode::ChainOrphan, RepairLeft::TwoCopies);
        continue;
      }
      const bool set_aside = other == SlotLeads::DataCrc && on_chain(taken.offset) && header_clear(taken.offset);
      if (set_aside && !can_mark()) {
        left(at, ProblemCode::ChainOrphan, whole_ ? RepairLeft::HeaderUnproved : RepairLeft::ChainBroken);
        continue;
      }
      if (set_aside) mark(taken.offset);
      item(taken.offset, std::nullopt, set_aside ? RepairStep::MarkedDeleted : RepairStep::SlotCleared,
           make_record_id(t, s), t, s);
    }
    after_[t].slots[s] = TypeSlot{at, *length};
    touched_[t] = true;
    item(at, ProblemCode::ChainOrphan, RepairStep::SlotFilled, *length, t, s);
  }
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
      const bool set_aside = !second && to == SlotLeads::DataCrc && on_chain(slot.offset) &&
                             live_after(slot.offset) && header_clear(slot.offset);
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
    if (!length && can_mark() && header_clear(at)) {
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
        proved = table_read_[t] && (table_crc_ok_[t] || table_written_[t]);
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
  if (plan.changes.empty()) plan.size_before = plan.size_after = 0;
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

Repair Planner::run() {
  Repair repair;
  // A header that is no header leaves every problem as it is.
  const auto unplanned = [&]() {
    for (const Problem& p : problems_) repair.items.push_back(answer(p));
    return repair;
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
  return repair;
}

}  // namespace

Repair plan_repair(File& file, std::uint64_t size, const std::vector<Problem>& problems, bool yes) {
  return Planner(file, size, problems, yes).run();
}

Repair plan_repair(File& file, std::uint64_t size, bool yes) {
  return plan_repair(file, size, find_problems(file, size), yes);
}

namespace {

// Whether the check of the repaired file finds only what the repair left.
bool only_left(const std::vector<Problem>& after, const std::vector<Problem>& left) {
  for (const Problem& p : after) {
    const bool was_left = std::any_of(left.begin(), left.end(), [&p](const Problem& l) {
      return l.offset == p.offset && l.code == p.code && l.subject.kind == p.subject.kind &&
             l.subject.table == p.subject.table && l.subject.slot == p.subject.slot;
    });
    if (!was_left) return false;
  }
  return true;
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
    as_planned = now && only_left(find_problems(file, *now), left);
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
