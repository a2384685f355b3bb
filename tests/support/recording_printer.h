// A printer that keeps what a walk hands it, for tests that look at the
// walk itself rather than at any output form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/printer.h"

namespace kalvero::test {

struct Recorded {
  enum Kind { FieldEvent, GroupBegin, GroupEnd, RecordBegin, RecordEnd, RecordPastEnd };
  static Recorded of(Kind k) {
    Recorded r;
    r.kind = k;
    return r;
  }
  static Recorded of(Kind k, const IndexEntry& entry) {
    Recorded r = of(k);
    r.offset = entry.offset;
    r.length = entry.length;
    r.table = entry.table;
    r.slot = entry.slot;
    return r;
  }
  Kind kind = FieldEvent;
  std::string label;                 // fields: the row's label
  std::uint32_t offset = 0;          // fields: the offset; records: the record's offset
  std::uint32_t length = 0;          // fields: the length shown; records: the slot's data length
  std::vector<std::uint8_t> raw;     // fields: the bytes handed on
  GroupKind group = GroupKind::FontEntry;
  std::uint32_t index = 0;           // groups: the entry's number
  std::uint16_t table = 0, slot = 0; // records: where the index found them
};

class RecordingPrinter final : public Printer {
 public:
  std::vector<Recorded> events;
  std::vector<Problem> problems;  // as the check handed them on

  void field(const Field& f) override {
    Recorded r = Recorded::of(Recorded::FieldEvent);
    r.label = f.row->label;
    r.offset = f.offset;
    r.length = f.length;
    r.raw.assign(f.raw.begin(), f.raw.end());
    events.push_back(r);
  }
  void begin_group(GroupKind kind, std::uint32_t index) override {
    Recorded r = Recorded::of(Recorded::GroupBegin);
    r.group = kind;
    r.index = index;
    events.push_back(r);
  }
  void end_group() override { events.push_back(Recorded::of(Recorded::GroupEnd)); }
  void record_begin(const IndexEntry& entry, RecordHeaderBytes, std::optional<std::uint64_t>) override {
    events.push_back(Recorded::of(Recorded::RecordBegin, entry));
  }
  void record_end() override { events.push_back(Recorded::of(Recorded::RecordEnd)); }
  void record_past_end(const IndexEntry& entry, std::uint64_t) override {
    events.push_back(Recorded::of(Recorded::RecordPastEnd, entry));
  }

  void records_end() override {}
  void file_header(HeaderBytes, std::optional<std::uint64_t>) override {}
  void record_data_cut(std::uint64_t, std::uint64_t, std::uint32_t) override {}
  void table_section(const TableSection&) override {}
  void listing(std::span<const IndexEntry>, std::optional<std::uint64_t>) override {}
  void deleted_begin(bool) override {}
  void deleted_record(std::uint32_t, RecordHeaderBytes, std::uint32_t, bool) override {}
  void deleted_end() override {}
  void problem(const Problem& p) override { problems.push_back(p); }
  void check_end() override {}
  void repair(const Problem&, const RepairLine&) override {}
  void repair_plan(const WritePlan&, const FileHeader&, bool) override {}
  void comparing(std::string_view, std::optional<std::uint64_t>, std::string_view, std::optional<std::uint64_t>) override {}
  void compare_header(const Field&, const Field&) override {}
  void compare_record(const IndexEntry*, const IndexEntry*) override {}
  void compare_cut_short(const IndexEntry&, bool) override {}
  void compare_field(const Field*, const Field*) override {}
  void compare_record_end() override {}
  void compare_end() override {}
};

}  // namespace kalvero::test
