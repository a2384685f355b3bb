// The structures around the records as field rows: the file header and its
// group index, a group table's slots and last two words, a record's header,
// and a row of the deleted-records report. Each is handed to a FieldSink
// from the bytes read, as a record's data is by its decoder, so that every
// printer shows the same fields with the same values, and what is shown (a
// table's length, which of its slots, its last two words) is decided here.
//
// An entry that makes one line of its report (an index entry, a slot, a
// deleted record) comes as a group of its fields. A value worked out rather
// than read (a table's length, a record's position) is a field of no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/field.h"
#include "decode/field_tables.h"
#include "format/format.h"

namespace kalvero {

using HeaderBytes = std::span<const std::uint8_t, FILE_HEADER_SIZE>;
using RecordHeaderBytes = std::span<const std::uint8_t, RECORD_HEADER_SIZE>;

// --- The file header: all 116 bytes, zeros past what could be read -------------

// The fields before the group index (bytes 0 .. 23): the signature, the
// version, the record count, the deleted size and the chain's ends.
void emit_file_header_head(FieldSink& sink, HeaderBytes header);
// For each table t a group (GroupKind::IndexEntry, t): the entry at 24 + 4 t,
// under the table's group name, whose value is where the table lies; then
// the table's length.
void emit_group_index(FieldSink& sink, HeaderBytes header);
// The fields after the group index (bytes 88 .. 115): the next table's
// offset, the unused bytes and the CRC.
void emit_file_header_tail(FieldSink& sink, HeaderBytes header);

// The distance from a table to the next one the header names; the last table
// runs to the first record.
std::int32_t table_length(HeaderBytes header, int table);

// The header's record count and deleted size: the values of the header that
// a comparison of two files looks at.
std::span<const FieldRow> compared_header_rows();

// --- A group table ----------------------------------------------------------------

// The names a table's section goes under: its group's, and the mobile
// group's that keeps its records in the table's mobile slots (nullptr for a
// table without a mobile twin).
struct TableNames {
  const char* group;
  const char* mobile_group;
};
TableNames table_names(int table);

// The slots read in full, each a group (GroupKind::Slot, s) of the record's
// offset, under the slot's type name, and its data length; then the reserved
// word and the CRC, each when it was read in full. `bytes` are the bytes read
// of the table at file offset `at`.
void emit_group_table(FieldSink& sink, int table, std::uint32_t at, std::span<const std::uint8_t> bytes);

// --- A record's header ------------------------------------------------------------

std::span<const FieldRow> record_header_rows();
// Hands on the header's six fields, the first at file offset `offset`.
void emit_record_header(FieldSink& sink, RecordHeaderBytes header, std::uint32_t offset);

// --- A row of the deleted-records report ----------------------------------------

// A group (GroupKind::DeletedRecord, 0) of the record's position, its ID,
// status and links from the header at that position, and the length of the
// block it holds.
void emit_deleted_record(FieldSink& sink, std::uint32_t position, RecordHeaderBytes header,
                         std::uint32_t block_length);

// The fixed layouts above, for anything that needs to see them all.
std::span<const FieldTable> header_tables();

}  // namespace kalvero
