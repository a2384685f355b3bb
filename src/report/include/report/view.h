// The walks of a show or list run: the structure report, the listing, the
// record dumps and the deleted records, each handing what it finds to the
// run's printer. They share the open file, the store's cached header, and the
// record index built from the tables.
#pragma once

#include <cstdint>
#include <vector>

#include "report/printer.h"
#include "store/store.h"

namespace kalvero {

// Filled entries in table and slot order until sorted, then in file order.
// Only slots with a non-zero offset are entered, so the list never holds an
// offset of 0; at most 16 x 128 entries.
using RecordIndex = std::vector<IndexEntry>;

struct ViewContext {
  Printer& printer;
  Store& store;
  File* handle;              // the read-only configuration file
  std::uint64_t file_size;   // taken right after opening
  RecordIndex index;
};

// The record index (and, when `print` is set, the group table sections of the
// structure report, each handed to the printer as its table is read).
void build_record_index(ViewContext& view, bool print);
// Orders the entries by file offset with the exchange sort: equal offsets
// are never exchanged, so their order is the one these steps leave.
void sort_record_index(RecordIndex& index);

// The header record and group index sections of the structure report.
void print_header_report(ViewContext& view);
// The listing; `alone` when no structure report comes before it.
void print_record_listing(ViewContext& view, bool alone);

// Dumps every entry (full dump) or the one of table and slot, then tells the
// printer the dumps are done; returns true when at least one record was
// dumped.
bool dump_records(ViewContext& view, bool full_dump, int table, int slot);
void print_deleted_records(ViewContext& view);

}  // namespace kalvero
