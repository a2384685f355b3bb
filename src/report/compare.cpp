#include "report/compare.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "decode/dispatch.h"
#include "decode/headers.h"

namespace kalvero {

namespace {

// Where a field comes in its record's walk: the list entry it belongs to (a
// font entry, a control, a pane...) and its place there, or its place among
// the fields outside any list, packed into one number. Two files' fields are
// the same field when their places and descriptions agree, so an entry one
// file has and the other lacks leaves the entries after it matched.
using FieldPlace = std::uint64_t;
FieldPlace place_of(int group, std::uint32_t index, std::uint32_t ordinal) {
  return (std::uint64_t(group + 1) << 56) | (std::uint64_t{index & 0xFFFFFFF} << 28) | (ordinal & 0xFFFFFFF);
}

// A field as kept for the comparison: its name's parts live in the
// collector's list, so that a long record's fields stay small.
struct Collected {
  const FieldRow* row;
  std::uint32_t offset;
  std::uint32_t length;
  std::int64_t number;
  std::string_view text;
  std::span<const std::uint8_t> raw;
  std::uint32_t note_at;
  std::uint8_t note_count;
  Joiner joiner;
  FieldPlace place;
};

// Keeps every field a record's walk hands on, in walk order. The fields'
// texts and raw bytes point into the record's buffer, which must outlive
// them.
class FieldCollector final : public FieldSink {
 public:
  std::vector<Collected> fields;
  std::vector<const char*> note_parts;

  void field(const Field& f) override {
    const std::uint32_t ordinal = group_ < 0 ? top_++ : in_group_++;
    const auto at = static_cast<std::uint32_t>(note_parts.size());
    note_parts.insert(note_parts.end(), f.note.parts, f.note.parts + f.note.count);
    fields.push_back({f.row, f.offset, f.length, f.number, f.text, f.raw, at, f.note.count, f.note.joiner,
                      place_of(group_, group_index_, ordinal)});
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

  // The field as the decoder handed it on.
  Field expand(const Collected& c) const {
    Field f;
    f.row = c.row;
    f.offset = c.offset;
    f.length = c.length;
    f.number = c.number;
    f.text = c.text;
    f.raw = c.raw;
    for (std::uint8_t i = 0; i < c.note_count; ++i) f.note.add(note_parts[c.note_at + i]);
    f.note.joiner = c.joiner;
    return f;
  }

 private:
  int group_ = -1;
  std::uint32_t group_index_ = 0;
  std::uint32_t in_group_ = 0;
  std::uint32_t top_ = 0;
};

// One record of one file: its bytes, then its fields once decoded.
struct Walked {
  const IndexEntry* entry = nullptr;
  RecordRead read;  // what the fields' texts and raw bytes point into
  FieldCollector header_fields;
  FieldCollector fields;
};

void read_walked(ViewContext& view, const IndexEntry& e, Walked& w) {
  w.entry = &e;
  w.read = read_record(view.handle, e.offset, e.length);
  emit_record_header(w.header_fields, w.read.header_bytes, e.offset);
}

void decode_fields(Walked& w) {
  // The decoder gets the block of exactly the bytes read.
  std::uint32_t offset = w.entry->offset + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  decode_record(w.fields, w.entry->table, w.entry->slot, w.read.data.get(), w.read.data_size, offset);
}

// A record's data bytes as one block.
const FieldRow kRecordDataRow = {0, 0, FieldKind::None, "Record Data"};
Field whole_data(const Walked& w) {
  Field f;
  f.row = &kRecordDataRow;
  f.offset = w.entry->offset + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  f.length = w.entry->length;
  f.raw = w.read.data_bytes();
  return f;
}

bool same_value(const Collected& a, const Collected& b) {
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
  std::uint64_t count() const { return count_; }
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
  read_walked(first, a, wa);
  read_walked(second, b, wb);
  RecordComparison cmp(printer, &a, &b);
  const std::vector<Collected>& ha = wa.header_fields.fields;
  const std::vector<Collected>& hb = wb.header_fields.fields;
  for (std::size_t i = 0; i < ha.size() && i < hb.size(); ++i) {
    if (header_field_compared(i) && !same_value(ha[i], hb[i])) {
      const Field fa = wa.header_fields.expand(ha[i]), fb = wb.header_fields.expand(hb[i]);
      cmp.difference(&fa, &fb);
    }
  }
  // The same data bytes in the same slot decode to the same values.
  if (std::ranges::equal(wa.read.data_bytes(), wb.read.data_bytes())) return cmp.finish();
  decode_fields(wa);
  decode_fields(wb);
  const std::vector<Collected>& fa = wa.fields.fields;
  const std::vector<Collected>& fb = wb.fields.fields;
  // The first file's fields in walk order, each with the other file's field
  // of the same place, then the other file's fields the first lacks.
  std::vector<std::pair<FieldPlace, std::uint32_t>> in_second;
  in_second.reserve(fb.size());
  for (std::size_t k = 0; k < fb.size(); ++k) in_second.emplace_back(fb[k].place, static_cast<std::uint32_t>(k));
  std::sort(in_second.begin(), in_second.end());
  std::vector<bool> matched(fb.size(), false);
  for (const Collected& ca : fa) {
    const auto found = std::lower_bound(in_second.begin(), in_second.end(), std::make_pair(ca.place, 0u));
    const bool same_place = found != in_second.end() && found->first == ca.place &&
                            std::strcmp(fb[found->second].row->label, ca.row->label) == 0;
    if (!same_place) {
      const Field a1 = wa.fields.expand(ca);
      cmp.difference(&a1, nullptr);
      continue;
    }
    matched[found->second] = true;
    const Collected& cb = fb[found->second];
    if (!same_value(ca, cb)) {
      const Field a1 = wa.fields.expand(ca), b1 = wb.fields.expand(cb);
      cmp.difference(&a1, &b1);
    }
  }
  for (std::size_t k = 0; k < fb.size(); ++k) {
    if (!matched[k]) {
      const Field b1 = wb.fields.expand(fb[k]);
      cmp.difference(nullptr, &b1);
    }
  }
  if (cmp.count() == 0) {
    // The bytes differ where no field shows them (a record without decoded
    // fields, or bytes between or after its fields): the data as a whole is
    // the difference.
    const Field da = whole_data(wa), db = whole_data(wb);
    cmp.difference(&da, &db);
  }
  return cmp.finish();
}

int key(const IndexEntry& e) { return e.table * SLOT_COUNT + e.slot; }

}  // namespace

std::uint64_t compare_files(Printer& printer, ViewContext& first, ViewContext& second,
                            std::optional<CompareSelection> only) {
  std::uint64_t differences = 0;
  if (!only) {
    const RecordBytes ha(first.store.header_bytes().data(), FILE_HEADER_SIZE);
    const RecordBytes hb(second.store.header_bytes().data(), FILE_HEADER_SIZE);
    for (const FieldRow& row : compared_header_rows()) {
      Field a, b;
      if (!read_field(ha, 0, row, row.pos, a) || !read_field(hb, 0, row, row.pos, b) || a.number == b.number) {
        continue;
      }
      printer.compare_header(a, b);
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
      // Where both files end at the same place inside a record that both
      // place alike, the same bytes are missing from both: what is there
      // is compared as usual, and nothing missing is taken for a value.
      const bool cut_alike = ia[i].past_end && ib[j].past_end && first.file_size == second.file_size &&
                             ia[i].offset == ib[j].offset && ia[i].length == ib[j].length;
      if (selected(ia[i]) && (ia[i].past_end || ib[j].past_end) && !cut_alike) {
        // Bytes missing from one file are no values to compare.
        printer.compare_cut_short(ia[i].past_end ? ia[i] : ib[j], ia[i].past_end);
        printer.compare_record_end();
        ++differences;
      } else if (selected(ia[i])) {
        differences += compare_record(printer, first, second, ia[i], ib[j]);
      }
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
  printer.compare_end();
  return differences;
}

}  // namespace kalvero
