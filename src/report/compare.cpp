#include "report/compare.h"

#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

#include "decode/dispatch.h"

namespace kalvero {

namespace {

// Where a field comes in its record's walk: the list entry it belongs to (a
// font entry, a control, a pane...) and its place there, or its place among
// the fields outside any list; and its description. Two files' fields are
// the same field when these agree, so an entry one file has and the other
// lacks leaves the entries after it matched.
using FieldPlace = std::tuple<int, std::uint32_t, std::uint32_t, std::string_view>;

struct Collected {
  Field field;
  FieldPlace place;
};

// Keeps every field a record's walk hands on, in walk order. The fields'
// texts and raw bytes point into the record's buffer, which must outlive
// them.
class FieldCollector final : public FieldSink {
 public:
  std::vector<Collected> fields;
  void field(const Field& f) override {
    const std::uint32_t ordinal = group_ < 0 ? top_++ : in_group_++;
    fields.push_back({f, {group_, group_index_, ordinal, f.row->label}});
  }
  void begin_group(GroupKind kind, std::uint32_t index) override {
    group_ = static_cast<int>(kind);
    group_index_ = index;
    in_group_ = 0;
  }
  void end_group() override {
    group_ = -1;
    group_index_ = 0;
  }

 private:
  int group_ = -1;
  std::uint32_t group_index_ = 0;
  std::uint32_t in_group_ = 0;
  std::uint32_t top_ = 0;
};

// One record of one file, read and decoded.
struct Walked {
  RecordHeader header;
  std::vector<Collected> header_fields;
  std::vector<Collected> fields;
  std::unique_ptr<std::uint8_t[]> data;
  RecordHeader::Bytes header_bytes{};
};

void walk_record(ViewContext& view, const IndexEntry& e, Walked& w) {
  // Offsets of 2^31 or more are no positions: nothing is read there.
  std::size_t got = 0;
  w.data.reset(new std::uint8_t[e.length == 0 ? 1 : e.length]);
  if (as_signed(e.offset) >= 0) {
    read_at(view.handle, e.offset, w.header_bytes.data(), w.header_bytes.size());
    got = read_at(view.handle, std::uint64_t{e.offset} + RECORD_HEADER_SIZE, w.data.get(), e.length);
  }
  w.header = RecordHeader::decode(w.header_bytes);
  FieldCollector header;
  emit_record_header(header, w.header, e.offset);
  w.header_fields = std::move(header.fields);
  FieldCollector data;
  std::uint32_t offset = e.offset + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  decode_record(data, e.table, e.slot, w.data.get(), static_cast<std::uint32_t>(got), offset);
  w.fields = std::move(data.fields);
}

bool same_value(const Field& a, const Field& b) {
  switch (a.row->kind) {
    case FieldKind::Text:
      return a.text == b.text;
    case FieldKind::None:
      // A block without a value: the same when its bytes are.
      return a.length == b.length && a.raw.size() == b.raw.size() &&
             std::equal(a.raw.begin(), a.raw.end(), b.raw.begin());
    default:
      return a.number == b.number;
  }
}

// The record header fields that carry meaning: where a record lies, its
// links and its CRC differ whenever records move, so they are not compared.
bool header_field_compared(std::size_t index) { return index == 1 || index == 2; }  // Version, Status

class RecordComparison {
 public:
  RecordComparison(Printer& printer, const IndexEntry* first, const IndexEntry* second)
      : printer_(printer), first_(first), second_(second) {}

  void difference(const Field* a, const Field* b) {
    if (!open_) {
      printer_.compare_record(first_, second_);
      open_ = true;
    }
    printer_.compare_field(a, b);
    ++count_;
  }
  std::uint64_t finish() {
    if (open_) printer_.compare_record_end();
    return count_;
  }

 private:
  Printer& printer_;
  const IndexEntry* first_;
  const IndexEntry* second_;
  bool open_ = false;
  std::uint64_t count_ = 0;
};

std::uint64_t compare_record(Printer& printer, ViewContext& first, ViewContext& second, const IndexEntry& a,
                             const IndexEntry& b) {
  Walked wa, wb;
  walk_record(first, a, wa);
  walk_record(second, b, wb);
  RecordComparison cmp(printer, &a, &b);
  for (std::size_t i = 0; i < wa.header_fields.size() && i < wb.header_fields.size(); ++i) {
    const Field& fa = wa.header_fields[i].field;
    const Field& fb = wb.header_fields[i].field;
    if (header_field_compared(i) && !same_value(fa, fb)) cmp.difference(&fa, &fb);
  }
  // The first file's fields in walk order, each with the other file's field
  // of the same place, then the other file's fields the first lacks.
  std::map<FieldPlace, std::size_t> in_second;
  for (std::size_t k = 0; k < wb.fields.size(); ++k) in_second.emplace(wb.fields[k].place, k);
  std::vector<bool> matched(wb.fields.size(), false);
  for (const Collected& ca : wa.fields) {
    const auto found = in_second.find(ca.place);
    if (found == in_second.end()) {
      cmp.difference(&ca.field, nullptr);
      continue;
    }
    matched[found->second] = true;
    const Field& fb = wb.fields[found->second].field;
    if (!same_value(ca.field, fb)) cmp.difference(&ca.field, &fb);
  }
  for (std::size_t k = 0; k < wb.fields.size(); ++k) {
    if (!matched[k]) cmp.difference(nullptr, &wb.fields[k].field);
  }
  return cmp.finish();
}

int key(const IndexEntry& e) { return e.table * SLOT_COUNT + e.slot; }

}  // namespace

std::uint64_t compare_files(Printer& printer, ViewContext& first, ViewContext& second,
                            std::optional<CompareSelection> only) {
  std::uint64_t differences = 0;
  const FileHeader& ha = first.store.header_cache;
  const FileHeader& hb = second.store.header_cache;
  if (!only) {
    if (ha.record_count != hb.record_count) {
      printer.compare_header(HeaderDifference::RecordCount, ha.record_count, hb.record_count);
      ++differences;
    }
    if (ha.deleted_size != hb.deleted_size) {
      printer.compare_header(HeaderDifference::DeletedSize, ha.deleted_size, hb.deleted_size);
      ++differences;
    }
  }
  build_record_index(first, false);
  build_record_index(second, false);
  // Both indexes are in table and slot order, each slot at most once.
  std::size_t i = 0, j = 0;
  const RecordIndex& ia = first.index;
  const RecordIndex& ib = second.index;
  auto selected = [&](const IndexEntry& e) {
    return !only || (e.table == only->table && e.slot == only->slot);
  };
  while (i < ia.size() || j < ib.size()) {
    const bool take_a = j == ib.size() || (i < ia.size() && key(ia[i]) <= key(ib[j]));
    const bool take_b = i == ia.size() || (j < ib.size() && key(ib[j]) <= key(ia[i]));
    if (take_a && take_b) {
      if (selected(ia[i])) differences += compare_record(printer, first, second, ia[i], ib[j]);
      ++i;
      ++j;
    } else if (take_a) {
      if (selected(ia[i])) {
        printer.compare_record(&ia[i], nullptr);
        printer.compare_record_end();
        ++differences;
      }
      ++i;
    } else {
      if (selected(ib[j])) {
        printer.compare_record(nullptr, &ib[j]);
        printer.compare_record_end();
        ++differences;
      }
      ++j;
    }
  }
  return differences;
}

}  // namespace kalvero
