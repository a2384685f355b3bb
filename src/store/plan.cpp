#include "store/plan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "format/catalog.h"
#include "format/geometry.h"
#include "store/chain.h"
#include "store/overlay.h"
#include "store/proven.h"
#include "store/reader.h"
#include "store/record_headers.h"

namespace kalvero {

namespace {

// Walks the chain of the file from the header's first record, as walk_chain
// does, reading each record header once into `headers`. True when a header
// inside the file could not be read on the way.
template <typename Visit>
bool walk_file_chain(const FileHeader& header, RecordHeaders& headers, Visit&& visit) {
  walk_chain(header.first_record, headers.file_size(), headers, visit);
  return headers.unreadable();
}

}  // namespace

OnChain on_chain(File* handle, const FileHeader& header, std::uint64_t size, std::uint32_t offset,
                 const RecordHeaderRead& record) {
  RecordHeaders headers(*handle, size);
  headers.put(offset, record);
  bool met = false;
  const auto visit = [&](std::uint32_t position, const RecordHeader&) {
    met = position == offset;
    return !met;
  };
  const bool unreadable = walk_file_chain(header, headers, visit);
  if (met) return OnChain::Yes;
  return unreadable ? OnChain::Unreadable : OnChain::No;
}

namespace {

std::uint64_t end_of(const PlanChange& c) { return std::uint64_t{c.offset} + c.new_bytes.size(); }
Extent change_extent(const PlanChange& c) { return {c.offset, c.new_bytes.size()}; }

template <typename Bytes>
Bytes as_array(const std::vector<std::uint8_t>& v) {
  Bytes b{};
  std::copy(v.begin(), v.end(), b.begin());
  return b;
}

// The file as it was before a plan: the file as it is now, each change's old
// bytes over it, cut to the size before. It only reads.
class FileBefore final : public ReadOnlyFile {
 public:
  // `sorted`: the plan's changes in order of offset, no two overlapping.
  FileBefore(File& file, std::uint64_t size, const std::vector<const PlanChange*>& sorted)
      : file_(file), size_(size), sorted_(sorted) {}

  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size) override {
    const std::size_t wanted = offset < size_ ? static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset)) : 0;
    const std::size_t got = read_overlaid(file_, size_, offset, buffer, size,
                                          [this](std::uint64_t from_at, std::uint8_t* out, std::uint64_t end) {
                                            lay_old_bytes(from_at, out, end);
                                          });
    failed_ = failed_ || got < wanted;
    return got;
  }
  std::optional<std::uint64_t> size() override { return size_; }

  // Each change's old bytes over the bytes read from `offset` to `end`.
  void lay_old_bytes(std::uint64_t offset, std::uint8_t* out, std::uint64_t end) const {
    // From the first change that ends past `offset`.
    auto it = std::partition_point(sorted_.begin(), sorted_.end(),
                                   [offset](const PlanChange* c) { return end_of(*c) <= offset; });
    for (; it != sorted_.end() && (*it)->offset < end; ++it) {
      const PlanChange& c = **it;
      const std::uint64_t from = std::max<std::uint64_t>(c.offset, offset);
      const std::uint64_t to = std::min(end_of(c), end);
      std::copy(c.old_bytes.begin() + static_cast<std::ptrdiff_t>(from - c.offset),
                c.old_bytes.begin() + static_cast<std::ptrdiff_t>(to - c.offset),
                out + static_cast<std::ptrdiff_t>(from - offset));
    }
  }
  // Whether a read inside the file came back short: what was judged on it
  // proves nothing.
  bool failed() const { return failed_; }

 private:
  File& file_;
  bool failed_ = false;
  const std::uint64_t size_;
  const std::vector<const PlanChange*>& sorted_;
};

bool header_change_keeps_rules(const PlanChange& c) {
  if (c.offset != 0 || c.new_bytes.size() != FILE_HEADER_SIZE) return false;
  const FileHeader before = FileHeader::decode(as_array<FileHeader::Bytes>(c.old_bytes));
  const FileHeader after = FileHeader::decode(as_array<FileHeader::Bytes>(c.new_bytes));
  return before.signature == FILE_SIGNATURE && before.version == FILE_VERSION && after.signature == before.signature &&
         after.version == before.version && after.crc == after.compute_crc();
}

bool table_change_keeps_rules(const PlanChange& c, const FileHeader& before, const FileHeader& after) {
  if (c.new_bytes.size() != GROUP_TABLE_SIZE || as_signed(c.offset) <= 0) return false;
  if (table_extent(c.offset).overlaps(kFileHeaderExtent)) return false;
  const auto named = [&c](const FileHeader& h) {
    return std::find(h.group_index.begin(), h.group_index.end(), c.offset) != h.group_index.end();
  };
  if (!named(before) && !named(after)) return false;
  const GroupTable table = GroupTable::decode(as_array<GroupTable::Bytes>(c.new_bytes));
  return table.crc == table.compute_crc();
}

// `chain`: the positions the walk of the chain meets, in order of offset,
// their headers in `headers`.
bool status_change_keeps_rules(const PlanChange& c, const FileHeader& header, std::uint64_t size,
                               const std::vector<std::uint32_t>& chain, const RecordHeaders& headers, PlanOf whose) {
  if (c.new_bytes.size() != RECORD_STATUS_SIZE || c.offset < RECORD_STATUS_AT) return false;
  if (!c.record && whose == PlanOf::Mode) return false;
  const std::uint32_t at = c.offset - RECORD_STATUS_AT;
  if (!record_header_fits(at, size, header)) return false;
  if (!std::binary_search(chain.begin(), chain.end(), at)) return false;
  const std::optional<RecordHeaderRead>* read = headers.known(at);
  return read != nullptr && *read && (!c.record || (*read)->header.record_id == *c.record);
}

// Whether a record header can lie at `at`: wholly inside the file, clear of
// the file header and of every table the header names, and read in full.
bool whole_record_header_at(File& file, const FileHeader& header, std::uint64_t size, std::uint32_t at) {
  return record_header_fits(at, size, header) && whole_record_header(file, size, at);
}

// The positions the walk of the chain meets once the plan is made: from the
// first record the new header names, along the links the plan leaves.
std::unordered_set<std::uint32_t> chain_after(const WritePlan& plan, File& file, const FileHeader& after,
                                              std::uint64_t size) {
  std::unordered_map<std::uint32_t, const PlanChange*> words;
  for (const PlanChange& c : plan.changes) {
    if (c.new_bytes.size() == RECORD_WORDS_SIZE && c.offset >= RECORD_WORDS_AT) {
      words.emplace(c.offset - RECORD_WORDS_AT, &c);
    }
  }
  RecordHeaders headers(file, size);
  // Each header as read, with the words the plan gives it.
  const auto header_at = [&](std::uint32_t at) -> std::optional<RecordHeader> {
    const std::optional<RecordHeaderRead>& read = headers.read(at);
    if (!read) return std::nullopt;
    RecordHeader::Bytes bytes = read->header_bytes;
    if (const auto w = words.find(at); w != words.end()) {
      std::copy(w->second->new_bytes.begin(), w->second->new_bytes.end(), bytes.begin() + RECORD_WORDS_AT);
    }
    return RecordHeader::decode(bytes);
  };
  std::unordered_set<std::uint32_t> met;
  walk_chain(after.first_record, size, header_at, [&met](std::uint32_t position, const RecordHeader&) {
    met.insert(position);
    return true;
  });
  return met;
}

// Bytes 6 to 15 of a record header (its status word and its next and prev
// links) as one change: at a whole record header clear of the file header
// and the tables, that carries the change's record ID and that the walk of
// the chain meets as it is or as the plan leaves it (a chain rebuilt); each
// new link 0 or such a header inside the file.
template <typename OnChainAfter>
bool links_change_keeps_rules(const PlanChange& c, File& file, const FileHeader& header, std::uint64_t size,
                              const std::vector<std::uint32_t>& chain, PlanOf whose, OnChainAfter&& on_chain_after) {
  if (c.new_bytes.size() != RECORD_WORDS_SIZE || c.offset < RECORD_WORDS_AT) return false;
  if (!c.record && whose == PlanOf::Mode) return false;
  const std::uint32_t at = c.offset - RECORD_WORDS_AT;
  if (!whole_record_header_at(file, header, size, at)) return false;
  const RecordHeaderRead read = read_record_header(&file, at);
  if (c.record && read.header.record_id != *c.record) return false;
  constexpr std::size_t kNext = RECORD_NEXT_AT - RECORD_WORDS_AT, kPrev = RECORD_PREV_AT - RECORD_WORDS_AT;
  for (const std::uint32_t link : {get_u32(c.new_bytes.data() + kNext), get_u32(c.new_bytes.data() + kPrev)}) {
    if (link != 0 && !whole_record_header_at(file, header, size, link)) return false;
  }
  return std::binary_search(chain.begin(), chain.end(), at) || on_chain_after(at);
}

// At most one change touches each structure: the header, each table where
// the header names it before or after, and bytes 6 to 15 of each record
// header on the chain.
bool one_change_per_structure(const std::vector<const PlanChange*>& sorted, const FileHeader& before,
                              const FileHeader& after, const std::vector<std::uint32_t>& chain) {
  const auto changes_touching = [&sorted](std::uint64_t at, std::uint64_t n) {
    return std::count_if(sorted.begin(), sorted.end(),
                         [&](const PlanChange* c) { return change_extent(*c).overlaps({at, n}); });
  };
  if (changes_touching(0, FILE_HEADER_SIZE) > 1) return false;
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t was = before.group_index[t], is = after.group_index[t];
    std::ptrdiff_t n = 0;
    for (const PlanChange* c : sorted) {
      const bool there = (as_signed(was) > 0 && change_extent(*c).overlaps(table_extent(was))) ||
                         (as_signed(is) > 0 && change_extent(*c).overlaps(table_extent(is)));
      n += there ? 1 : 0;
    }
    if (n > 1) return false;
  }
  constexpr std::uint64_t kFrom = RECORD_WORDS_AT, kTo = RECORD_CRC_AT;  // the status word, the next and prev links
  std::unordered_map<std::uint32_t, int> touched;
  for (const PlanChange* c : sorted) {
    // The record headers whose bytes 6 to 15 the change touches begin after
    // offset - 16 and before its end - 6.
    const std::uint64_t low = c->offset + 1 > kTo ? c->offset + 1 - kTo : 0;
    for (auto it = std::lower_bound(chain.begin(), chain.end(), low);
         it != chain.end() && *it + kFrom < end_of(*c); ++it) {
      if (++touched[*it] > 1) return false;
    }
  }
  return true;
}

// "table N (Name)", as the check names a table.
std::string table_words(int table) { return "table " + std::to_string(table) + " (" + group_names[table] + ")"; }

// The first table the header, as the file held it or as the plan leaves
// it, names at `at`; -1 for none.
int table_named_at(std::uint32_t at, const FileHeader& before, const FileHeader& after) {
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (before.group_index[t] == at || after.group_index[t] == at) return t;
  }
  return -1;
}

// Why writing the table `table` at `at` would harm what the file holds:
// its block over the file header, over another table the header names
// (before or after), or over a proven record. Empty when it harms none.
std::string table_overlaps(int table, std::uint32_t at, const FileHeader& before, const FileHeader& after,
                           const std::vector<ProvenRecord>& proven) {
  const Extent block = table_extent(at);
  if (block.overlaps(kFileHeaderExtent)) return table_words(table) + " overlaps the file header";
  for (int t = 0; t < TABLE_COUNT; ++t) {
    if (t == table) continue;
    for (const std::uint32_t other : {before.group_index[t], after.group_index[t]}) {
      if (as_signed(other) > 0 && block.overlaps(table_extent(other))) {
        return table_words(table) + " overlaps " + table_words(t);
      }
    }
  }
  for (const ProvenRecord& p : proven) {
    if (block.overlaps(record_extent(p.offset, p.length))) {
      return table_words(table) + " overlaps the record at offset " + std::to_string(p.offset);
    }
  }
  return {};
}

// A record's own status word, or its bytes 6 to 15 whole, at its offset:
// the one change a proven record takes.
bool own_status_or_links(const PlanChange& c, const ProvenRecord& p) {
  static_assert(RECORD_WORDS_AT == RECORD_STATUS_AT, "the status word begins a record header's words");
  return c.offset == std::uint64_t{p.offset} + RECORD_STATUS_AT &&
         (c.new_bytes.size() == RECORD_STATUS_SIZE || c.new_bytes.size() == RECORD_WORDS_SIZE);
}

// Why the mode's plan would harm what the file (`before`, as it was) holds:
// the rule's words, or empty when it spares everything. `sorted`: the
// changes in order of offset.
// Sizes: the file's before the plan.
std::string what_the_plan_harms(const std::vector<const PlanChange*>& sorted, File& before, std::uint64_t size,
                                const FileHeader& header_before, const FileHeader& header_after) {
  // A change that adds bytes to the file changes it, whatever they are.
  for (const PlanChange* c : sorted) {
    if (end_of(*c) <= size && c->new_bytes == c->old_bytes) {
      return "the change at offset " + std::to_string(c->offset) + " writes the bytes the file holds";
    }
  }
  // In order of offset: the first a change harms is named.
  std::vector<ProvenRecord> proven = find_proven_records(before, size);
  std::sort(proven.begin(), proven.end(),
            [](const ProvenRecord& a, const ProvenRecord& b) { return a.offset < b.offset; });
  for (const PlanChange* c : sorted) {
    if (c->offset == 0 || c->new_bytes.size() != GROUP_TABLE_SIZE) continue;
    const int table = table_named_at(c->offset, header_before, header_after);
    if (table < 0) continue;  // no table: the other rules refuse it
    if (std::string why = table_overlaps(table, c->offset, header_before, header_after, proven); !why.empty()) {
      return why;
    }
  }
  // A record's header and data span at most this many bytes.
  constexpr std::uint64_t kLongest = RECORD_HEADER_SIZE + 0xFFFF;
  for (const PlanChange* c : sorted) {
    const Extent written = change_extent(*c);
    const std::uint64_t from = c->offset > kLongest ? c->offset - kLongest : 0;
    auto it = std::partition_point(proven.begin(), proven.end(),
                                   [from](const ProvenRecord& p) { return p.offset < from; });
    for (; it != proven.end() && it->offset < end_of(*c); ++it) {
      if (!written.overlaps(record_extent(it->offset, it->length)) || own_status_or_links(*c, *it)) continue;
      return "the change at offset " + std::to_string(c->offset) + " writes over the record at offset " +
             std::to_string(it->offset);
    }
  }
  return {};
}

}  // namespace

RulesVerdict plan_keeps_rules(const WritePlan& plan, File& file, PlanOf whose) {
  const RulesVerdict broken;
  if (plan.changes.empty() || plan.changes.size() > PLAN_MAX_CHANGES || plan.size_after < plan.size_before) {
    return broken;
  }
  if (plan.changes.front().operation == Operation::None) return broken;
  std::vector<const PlanChange*> sorted;
  sorted.reserve(plan.changes.size());
  for (const PlanChange& c : plan.changes) {
    if (c.old_bytes.size() != c.new_bytes.size() || c.old_bytes.empty() || end_of(c) > plan.size_after) return broken;
    sorted.push_back(&c);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const PlanChange* a, const PlanChange* b) { return a->offset < b->offset; });
  // No two changes overlap, and together they hold every byte the plan adds.
  std::uint64_t added_from = plan.size_before;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const PlanChange& c = *sorted[i];
    if (i > 0 && end_of(*sorted[i - 1]) > c.offset) {
      return {false, "the changes at offsets " + std::to_string(sorted[i - 1]->offset) + " and " +
                         std::to_string(c.offset) + " overlap"};
    }
    if (end_of(c) <= added_from) continue;
    if (c.offset > added_from) return broken;
    added_from = end_of(c);
  }
  if (added_from < plan.size_after) return broken;

  FileBefore before(file, plan.size_before, sorted);
  // The header as the file held it, and as the plan leaves it.
  const FileHeaderRead read = read_file_header(&before);
  if (!read.whole()) return broken;
  const FileHeader header_before = read.header;
  FileHeader header_after = header_before;
  for (const PlanChange& c : plan.changes) {
    if (c.offset != 0) continue;
    if (!header_change_keeps_rules(c)) return broken;
    header_after = FileHeader::decode(as_array<FileHeader::Bytes>(c.new_bytes));
  }
  if (whose == PlanOf::Mode) {
    std::string why = what_the_plan_harms(sorted, before, plan.size_before, header_before, header_after);
    if (before.failed()) return broken;
    if (!why.empty()) return {false, std::move(why)};
  }
  // The record headers on the chain; a walk a failed read cut short proves
  // no rule that needs it.
  std::vector<std::uint32_t> chain;
  RecordHeaders headers(before, plan.size_before);
  const auto met = [&chain](std::uint32_t at, const RecordHeader&) {
    chain.push_back(at);
    return true;
  };
  if (walk_file_chain(header_before, headers, met)) return broken;
  std::sort(chain.begin(), chain.end());
  std::optional<std::unordered_set<std::uint32_t>> after_walk;
  const auto on_chain_after = [&](std::uint32_t at) {
    if (!after_walk) after_walk = chain_after(plan, before, header_after, plan.size_before);
    return after_walk->count(at) != 0;
  };
  for (const PlanChange& c : plan.changes) {
    if (c.offset == 0) continue;
    bool keeps = false;
    if (c.new_bytes.size() == GROUP_TABLE_SIZE) {
      keeps = table_change_keeps_rules(c, header_before, header_after);
    } else if (c.new_bytes.size() == RECORD_WORDS_SIZE) {
      keeps = links_change_keeps_rules(c, before, header_before, plan.size_before, chain, whose, on_chain_after);
    } else {
      keeps = status_change_keeps_rules(c, header_before, plan.size_before, chain, headers, whose);
    }
    if (!keeps) return broken;
  }
  return {one_change_per_structure(sorted, header_before, header_after, chain), {}};
}

PlanCheck check_plan(const WritePlan& plan, File& file, std::string* why) {
  // The file as the plan read it: its size, and every old byte inside it.
  const std::optional<std::uint64_t> size = file.size();
  if (!size || *size != plan.size_before) return PlanCheck::Stale;
  std::vector<std::uint8_t> now;
  for (const PlanChange& c : plan.changes) {
    if (c.old_bytes.size() != c.new_bytes.size() || c.old_bytes.empty()) return PlanCheck::Breaks;
    if (c.offset >= plan.size_before) continue;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(c.old_bytes.size(), plan.size_before - c.offset));
    now.assign(n, 0);
    if (!file.seek(c.offset) || file.read(now.data(), n) != n) return PlanCheck::Stale;
    if (!std::equal(now.begin(), now.end(), c.old_bytes.begin())) return PlanCheck::Stale;
  }
  RulesVerdict verdict = plan_keeps_rules(plan, file);
  if (verdict) return PlanCheck::Keeps;
  if (why != nullptr) *why = std::move(verdict.why);
  return PlanCheck::Breaks;
}

}  // namespace kalvero
