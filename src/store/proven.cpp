#include "store/proven.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "format/geometry.h"
#include "store/chain.h"
#include "store/deleted_size.h"
#include "store/reader.h"
#include "store/record_headers.h"

namespace kalvero {

bool proving_length(File& file, std::uint32_t data_at, std::uint32_t data_size, std::uint32_t expected,
                    std::optional<std::uint16_t>* length, std::uint32_t* whole) {
  if (whole == nullptr) data_size = std::min<std::uint32_t>(data_size, 0xFFFF);
  std::vector<std::uint8_t> chunk(std::min<std::uint32_t>(data_size, 1u << 16));
  std::uint32_t crc = 0;
  for (std::uint32_t done = 0; done < data_size;) {
    const std::size_t n = std::min<std::size_t>(chunk.size(), data_size - done);
    if (file.read_at(std::uint64_t{data_at} + done, chunk.data(), n) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (done + i >= 0xFFFF) {
        crc = crc32_update(chunk.data() + i, n - i, crc);
        break;
      }
      crc = crc32_method::bytewise(chunk.data() + i, 1, crc);
      if (crc == expected) *length = static_cast<std::uint16_t>(done + i + 1);
    }
    done += static_cast<std::uint32_t>(n);
  }
  if (whole != nullptr) *whole = crc;
  return true;
}

namespace {


// A place the slots or the chain lead to, in the order it was met.
struct Candidate {
  std::uint32_t at;
  int table = -1;  // the slot that names it, for a place met through a slot
  int slot = -1;
  std::uint16_t slot_length = 0;
};

class Finder {
 public:
  Finder(File& file, std::uint64_t size) : file_(file), size_(size), headers_(file, size) {}

  std::vector<ProvenRecord> find() {
    const FileHeaderRead read = read_file_header(&file_);
    if (!read.whole()) return {};
    header_ = read.header;
    gather();
    // The records the slots prove at their lengths bound the blocks of the
    // others, as live records bound a deleted record's block.
    for (const Candidate& c : candidates_) {
      if (c.table < 0) continue;
      if (const std::optional<ProvenRecord> p = judge(c, true); p && p->at_slot_length) live_starts_.push_back(c.at);
    }
    std::sort(live_starts_.begin(), live_starts_.end(),
              [](std::uint32_t a, std::uint32_t b) { return as_signed(a) < as_signed(b); });
    std::vector<ProvenRecord> proven;
    for (const Candidate& c : candidates_) {
      std::optional<ProvenRecord> p = judge(c);
      if (!p || inside_earlier(c.at)) continue;
      taken_[c.at] = p->end();
      proven.push_back(*p);
    }
    return proven;
  }

 private:
  const std::optional<RecordHeaderRead>& header_at(std::uint32_t at) { return headers_.read(at); }

  // A place met again through the chain is judged once; one a second slot
  // names is judged for that slot too.
  void add(const Candidate& c) {
    if (seen_.insert(c.at).second || c.table >= 0) candidates_.push_back(c);
  }

  // Every place a slot names, in table and slot order, then those the chain
  // meets forwards and backwards; and the table blocks that overlap nothing
  // else, which no record header may lie in.
  void gather() {
    std::vector<Extent> tables;
    for (int t = 0; t < TABLE_COUNT; ++t) {
      const std::uint32_t at = header_.group_index[t];
      if (as_signed(at) <= 0) continue;
      tables.push_back(table_extent(at));
      const TableRead table = read_table(&file_, at);
      for (int s = 0; s < SLOT_COUNT && table.slot_read(s); ++s) {
        const TypeSlot& slot = table.table.slots[s];
        if (slot.offset == 0) continue;
        add({slot.offset, t, s, slot.length});
        named_.try_emplace(slot.offset, Named{make_record_id(t, s), slot.length});
      }
    }
    std::vector<Extent> met;  // what the chain's record headers take
    RecordHeaders& header = headers_;
    walk_chain(header_.first_record, size_, header, [&](std::uint32_t at, const RecordHeader&) {
      add({at});
      met.push_back(record_extent(at, 0));
      return true;
    });
    std::unordered_set<std::uint32_t> back_seen;
    for (std::uint32_t at = header_.last_record; header(at) && back_seen.insert(at).second;
         at = header(at)->prev) {
      add({at});
      met.push_back(record_extent(at, 0));
    }

    // A table block bars record headers only when it overlaps nothing else:
    // not the file header, another table, nor a record the slots or the
    // chain lead to.
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const Extent& t = tables[i];
      bool alone = !t.overlaps(kFileHeaderExtent);
      for (std::size_t j = 0; alone && j < tables.size(); ++j) alone = j == i || !t.overlaps(tables[j]);
      for (const Candidate& c : candidates_) {
        if (!alone) break;
        if (c.table >= 0) alone = !t.overlaps(record_extent(c.at, c.slot_length));
      }
      for (std::size_t j = 0; alone && j < met.size(); ++j) alone = !t.overlaps(met[j]);
      if (alone) barred_.push_back(t);
    }
  }

  // The first live record a slot names past `at`.
  std::optional<std::uint32_t> next_live(std::uint32_t at) const {
    const auto it = std::upper_bound(live_starts_.begin(), live_starts_.end(), at,
                                     [](std::uint32_t a, std::uint32_t b) { return as_signed(a) < as_signed(b); });
    if (it == live_starts_.end()) return std::nullopt;
    return *it;
  }

  bool all_zero(std::uint32_t at, std::uint16_t length) {
    std::vector<std::uint8_t> data(length);
    if (file_.read_at(at, data.data(), length) != length) return false;
    return std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0; });
  }

  bool inside_earlier(std::uint32_t at) const {
    // A proven record spans at most 20 + 65535 bytes: only those that start
    // that close before `at` can hold it.
    auto it = taken_.upper_bound(at);
    while (it != taken_.begin()) {
      --it;
      if (std::uint64_t{it->first} + RECORD_HEADER_SIZE + 0xFFFF <= at) break;
      if (at < it->second) return true;
    }
    return false;
  }

  // Whether the place passes every test of a proven record but the one of
  // the records found before it; the record, with its length, when it does.
  // With `slot_length_only` only the length of the slot that names it is
  // tried.
  std::optional<ProvenRecord> judge(const Candidate& c, bool slot_length_only = false) {
    const std::optional<RecordHeaderRead>& read = header_at(c.at);
    if (!read) return std::nullopt;
    const Extent head = record_extent(c.at, 0);
    if (head.overlaps(kFileHeaderExtent)) return std::nullopt;
    for (const Extent& t : barred_) {
      if (head.overlaps(t)) return std::nullopt;
    }
    const RecordHeader& h = read->header;
    if ((h.record_id & 0xFFFF0F00u) != 0 || record_id_slot(h.record_id) >= SLOT_COUNT) return std::nullopt;
    ProvenRecord p;
    p.offset = c.at;
    p.header = h;
    std::uint16_t slot_length = c.slot_length;
    if (c.table >= 0) {
      p.table = c.table;
      p.slot = c.slot;
    } else if (const auto named = named_.find(c.at); named != named_.end()) {
      p.table = record_id_table(named->second.id);
      p.slot = record_id_slot(named->second.id);
      slot_length = named->second.length;
    }
    // A place a slot names is that slot's record.
    if (p.named() && h.record_id != make_record_id(p.table, p.slot)) return std::nullopt;
    if (std::all_of(read->header_bytes.begin(), read->header_bytes.end(), [](std::uint8_t b) { return b == 0; })) {
      return std::nullopt;
    }
    const std::uint32_t data_at = c.at + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
    if (p.named() && slot_length >= 1 && std::uint64_t{data_at} + slot_length <= size_) {
      const RecordCrcRead crc = read_record_crc(&file_, c.at, slot_length);
      if (crc.data_size == slot_length && crc.data_crc == h.crc) {
        p.length = slot_length;
        p.at_slot_length = true;
        return p;
      }
    }
    if (slot_length_only) return std::nullopt;
    const std::uint32_t block = deleted_block(c.at, h.next);
    if (block <= RECORD_HEADER_SIZE || std::uint64_t{c.at} + block > size_) return std::nullopt;
    std::optional<std::uint16_t> length;
    if (!proving_length(file_, data_at, block - static_cast<std::uint32_t>(RECORD_HEADER_SIZE), h.crc, &length) ||
        !length || all_zero(data_at, *length)) {
      return std::nullopt;
    }
    p.length = *length;
    return p;
  }

  // The block a record not named at its length holds, measured as a deleted
  // record's is.
  // A file of 4 GiB or more ends, for its last block, at 0xFFFFFFFF.
  std::uint32_t deleted_block(std::uint32_t at, std::uint32_t next) const {
    return deleted_block_length(at, next, next_live(at), std::min<std::uint64_t>(size_, 0xFFFFFFFFu));
  }

  File& file_;
  std::uint64_t size_;
  FileHeader header_;
  RecordHeaders headers_;
  std::vector<Candidate> candidates_;
  std::unordered_set<std::uint32_t> seen_;
  // A place a slot names: the first such slot's ID and length.
  struct Named {
    RecordId id;
    std::uint16_t length;
  };
  std::unordered_map<std::uint32_t, Named> named_;
  std::vector<std::uint32_t> live_starts_;  // the records the slots prove at their lengths
  std::vector<Extent> barred_;
  std::map<std::uint32_t, std::uint64_t> taken_;  // each proven record's start and end
};

}  // namespace

std::vector<ProvenRecord> find_proven_records(File& file, std::uint64_t size) { return Finder(file, size).find(); }

}  // namespace kalvero
