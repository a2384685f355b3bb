#include "store/plan.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "store/chain.h"
#include "store/reader.h"

namespace kalvero {

OnChain on_chain(File* handle, const FileHeader& header, std::uint64_t size, std::uint32_t offset,
                 const RecordHeader& record) {
  std::unordered_map<std::uint32_t, std::optional<RecordHeader>> headers{{offset, record}};
  bool unreadable = false;
  const auto header_at = [&](std::uint32_t at) -> std::optional<RecordHeader> {
    if (as_signed(at) <= 0 || std::uint64_t{at} + RECORD_HEADER_SIZE > size) return std::nullopt;
    const auto [it, first_time] = headers.try_emplace(at);
    if (first_time) {
      const RecordHeaderRead read = read_record_header(handle, at);
      if (read.header_whole()) {
        it->second = read.header;
      } else {
        unreadable = true;
      }
    }
    return it->second;
  };
  bool met = false;
  const auto visit = [&](std::uint32_t position, const RecordHeader&) {
    met = position == offset;
    return !met;
  };
  walk_chain(header.first_record, size, header_at, visit);
  if (met) return OnChain::Yes;
  return unreadable ? OnChain::Unreadable : OnChain::No;
}

namespace {

// A record header's status word and its next and prev links: bytes 6 to 15.
constexpr std::size_t kRecordWordsSize = 10;

bool overlap(std::uint64_t a, std::uint64_t a_size, std::uint64_t b, std::uint64_t b_size) {
  return a < b + b_size && b < a + a_size;
}

template <typename Bytes>
Bytes as_array(const std::vector<std::uint8_t>& v) {
  Bytes b{};
  std::copy(v.begin(), v.end(), b.begin());
  return b;
}

bool header_change_keeps_rules(const PlanChange& c) {
  if (c.offset != 0 || c.new_bytes.size() != FILE_HEADER_SIZE) return false;
  const FileHeader before = FileHeader::decode(as_array<FileHeader::Bytes>(c.old_bytes));
  const FileHeader after = FileHeader::decode(as_array<FileHeader::Bytes>(c.new_bytes));
  return before.signature == FILE_SIGNATURE && before.version == FILE_VERSION && after.signature == before.signature &&
         after.version == before.version && after.crc == after.compute_crc();
}

bool table_change_keeps_rules(const PlanChange& c, const FileHeader& before, const FileHeader& after) {
  if (c.new_bytes.size() != GROUP_TABLE_SIZE || as_signed(c.offset) <= 0) return false;
  if (overlap(c.offset, GROUP_TABLE_SIZE, 0, FILE_HEADER_SIZE)) return false;
  const auto named = [&c](const FileHeader& h) {
    return std::find(h.group_index.begin(), h.group_index.end(), c.offset) != h.group_index.end();
  };
  if (!named(before) && !named(after)) return false;
  const GroupTable table = GroupTable::decode(as_array<GroupTable::Bytes>(c.new_bytes));
  return table.crc == table.compute_crc();
}

bool status_change_keeps_rules(const PlanChange& c, File& file, const FileHeader& header, std::uint64_t size) {
  if (c.new_bytes.size() != 2 || !c.record || c.offset < 6) return false;
  const std::uint32_t at = c.offset - 6;
  if (as_signed(at) <= 0 || std::uint64_t{at} + RECORD_HEADER_SIZE > size) return false;
  if (overlap(at, RECORD_HEADER_SIZE, 0, FILE_HEADER_SIZE)) return false;
  for (const std::uint32_t table : header.group_index) {
    if (as_signed(table) > 0 && overlap(at, RECORD_HEADER_SIZE, table, GROUP_TABLE_SIZE)) return false;
  }
  const RecordHeaderRead read = read_record_header(&file, at);
  if (!read.header_whole() || read.header.record_id != *c.record) return false;
  return on_chain(&file, header, size, at, read.header) == OnChain::Yes;
}

// Whether a record header can lie at `at`: wholly inside the file, clear of
// the file header and of every table the header names, and read in full.
bool whole_record_header_at(File& file, const FileHeader& header, std::uint64_t size, std::uint32_t at) {
  if (as_signed(at) <= 0 || std::uint64_t{at} + RECORD_HEADER_SIZE > size) return false;
  if (overlap(at, RECORD_HEADER_SIZE, 0, FILE_HEADER_SIZE)) return false;
  for (const std::uint32_t table : header.group_index) {
    if (as_signed(table) > 0 && overlap(at, RECORD_HEADER_SIZE, table, GROUP_TABLE_SIZE)) return false;
  }
  return read_record_header(&file, at).header_whole();
}

// Bytes 6 to 15 of a record header: its status word and its next and prev
// links, written as one change where the status word may be written, each
// link naming 0 or a whole record header inside the file.
// The positions the walk of the chain meets once the plan is made: from the
// first record the new header names, along the next links the plan leaves.
std::unordered_set<std::uint32_t> chain_after(const WritePlan& plan, File& file, const FileHeader& after,
                                              std::uint64_t size) {
  std::unordered_map<std::uint32_t, const PlanChange*> words;
  for (const PlanChange& c : plan.changes) {
    if (c.new_bytes.size() == kRecordWordsSize && c.offset >= 6) words.emplace(c.offset - 6, &c);
  }
  std::unordered_map<std::uint32_t, std::optional<RecordHeader>> headers;
  const auto header_at = [&](std::uint32_t at) -> std::optional<RecordHeader> {
    if (as_signed(at) <= 0 || std::uint64_t{at} + RECORD_HEADER_SIZE > size) return std::nullopt;
    const auto [it, first_time] = headers.try_emplace(at);
    if (first_time) {
      RecordHeaderRead read = read_record_header(&file, at);
      if (read.header_whole()) {
        if (const auto w = words.find(at); w != words.end()) {
          std::copy(w->second->new_bytes.begin(), w->second->new_bytes.end(), read.header_bytes.begin() + 6);
        }
        it->second = RecordHeader::decode(read.header_bytes);
      }
    }
    return it->second;
  };
  std::unordered_set<std::uint32_t> met;
  walk_chain(after.first_record, size, header_at, [&met](std::uint32_t position, const RecordHeader&) {
    met.insert(position);
    return true;
  });
  return met;
}

bool links_change_keeps_rules(const PlanChange& c, File& file, const FileHeader& header, std::uint64_t size,
                              const std::function<bool(std::uint32_t)>& on_chain_after) {
  if (c.new_bytes.size() != kRecordWordsSize || !c.record || c.offset < 6) return false;
  const std::uint32_t at = c.offset - 6;
  if (!whole_record_header_at(file, header, size, at)) return false;
  const RecordHeaderRead read = read_record_header(&file, at);
  if (read.header.record_id != *c.record) return false;
  for (const std::uint32_t link : {get_u32(c.new_bytes.data() + 2), get_u32(c.new_bytes.data() + 6)}) {
    if (link != 0 && !whole_record_header_at(file, header, size, link)) return false;
  }
  // Met by the walk of the chain as it is, or as the plan leaves it (a
  // chain rebuilt).
  return on_chain(&file, header, size, at, read.header) == OnChain::Yes || on_chain_after(at);
}

}  // namespace

PlanCheck check_plan(const WritePlan& plan, File& file) {
  // The file as the plan read it: its size, and every old byte inside it.
  if (!file.seek_end()) return PlanCheck::Stale;
  const std::optional<std::uint64_t> size = file.tell();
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

  if (plan.changes.empty() || plan.size_after < plan.size_before) return PlanCheck::Breaks;
  const std::string& operation = plan.changes.front().operation;
  if (operation.empty() || operation.size() > JOURNAL_MAX_OPERATION) return PlanCheck::Breaks;
  for (std::size_t i = 0; i < plan.changes.size(); ++i) {
    const PlanChange& a = plan.changes[i];
    if (std::uint64_t{a.offset} + a.new_bytes.size() > plan.size_after) return PlanCheck::Breaks;
    for (std::size_t k = i + 1; k < plan.changes.size(); ++k) {
      const PlanChange& b = plan.changes[k];
      if (overlap(a.offset, a.new_bytes.size(), b.offset, b.new_bytes.size())) return PlanCheck::Breaks;
    }
  }

  // The header as the file holds it, and as the plan leaves it.
  const FileHeaderRead read = read_file_header(&file);
  if (!read.whole()) return PlanCheck::Breaks;
  const FileHeader before = read.header;
  FileHeader after = before;
  for (const PlanChange& c : plan.changes) {
    if (c.offset != 0) continue;
    if (!header_change_keeps_rules(c)) return PlanCheck::Breaks;
    after = FileHeader::decode(as_array<FileHeader::Bytes>(c.new_bytes));
  }
  std::optional<std::unordered_set<std::uint32_t>> after_walk;
  const auto on_chain_after = [&](std::uint32_t at) {
    if (!after_walk) after_walk = chain_after(plan, file, after, *size);
    return after_walk->count(at) != 0;
  };
  for (const PlanChange& c : plan.changes) {
    if (c.offset == 0) continue;
    const bool keeps = c.new_bytes.size() == GROUP_TABLE_SIZE ? table_change_keeps_rules(c, before, after)
                       : c.new_bytes.size() == kRecordWordsSize
                           ? links_change_keeps_rules(c, file, before, *size, on_chain_after)
                           : status_change_keeps_rules(c, file, before, *size);
    if (!keeps) return PlanCheck::Breaks;
  }
  return PlanCheck::Keeps;
}

Applied apply_plan(Store& store, File& file, const WritePlan& plan, std::string* not_created) {
  if (check_plan(plan, file) != PlanCheck::Keeps) return Applied::Refused;
  Journal journal;
  journal.operation = plan.changes.front().operation;
  journal.size_before = plan.size_before;
  journal.size_after = plan.size_after;
  for (const PlanChange& c : plan.changes) journal.regions.push_back({c.offset, c.old_bytes, c.new_bytes});
  switch (write_journaled(store.files(), store.config_path(), file, journal, not_created)) {
    case JournaledWrite::Written: return Applied::Written;
    case JournaledWrite::NotWritten: return Applied::NotWritten;
    case JournaledWrite::HalfChanged: return Applied::HalfChanged;
  }
  return Applied::NotWritten;
}

}  // namespace kalvero
