/*
 * Shows the fixed structures around the records: the file header, the group tables, the record
 * headers and the rows of deleted records. Each emit function wraps the bytes in RecordBytes and
 * sends rows from constant tables through the shared field helpers, while values that are computed
 * or passed in go out through emit_value. Offsets given to the sink are positions in the file, so
 * functions for structures further in take their start from the caller. Rows that depend on group
 * or slot names are built once, on first use, and then kept.
 */
#include "decode/headers.h"

#include <algorithm>
#include <array>
#include <vector>

#include "format/catalog.h"

namespace kalvero {

namespace {

constexpr FieldKind U16 = FieldKind::U16;
constexpr FieldKind S16 = FieldKind::S16;
constexpr FieldKind U32 = FieldKind::U32;
constexpr FieldKind S32 = FieldKind::S32;

// --- The file header ----------------------------------------------------------------

// The signature's two bytes are a text, ending early at a NUL.
const FieldRow kFileHeaderHead[] = {
    {0, 2, FieldKind::Text, "Signature"},
    {2, 2, S16, "Version"},
    {4, 4, S32, "Number of Recs"},
    {8, 4, S32, "Size of Deleted"},
    {12, 4, S32, "Offset to first"},
    {16, 4, S32, "Offset to last"},
    {20, 4, S32, "Offset to Deleted"},
};
// The index starts where the head's last row ends, 20 + 4, and runs up to the tail at 88, which
// leaves room for 16 entries of four bytes.
constexpr std::uint32_t kGroupIndexPos = 24;
constexpr std::uint32_t kFirstRecordPos = 12;
const FieldRow kFileHeaderTail[] = {
    {88, 4, S32, "Next Table Offset"},
    {92, 20, FieldKind::None, "Unused"},
    {112, 4, U32, "CRC Value"},
};
// Position and size are 0 because the length is worked out by table_length and not read from the
// header.
const FieldRow kTableLengthRow = {0, 0, S32, "Length"};

// One index entry's row a table, under the table's group name.
const std::vector<FieldRow>& index_entry_rows() {
  static const std::vector<FieldRow> rows = [] {
    std::vector<FieldRow> made;
    for (int t = 0; t < TABLE_COUNT; ++t) {
      made.push_back({kGroupIndexPos + 4 * static_cast<std::uint32_t>(t), 4, S32, group_names[t]});
    }
    return made;
  }();
  return rows;
}

RecordBytes header_data(HeaderBytes header) {
  return RecordBytes(header.data(), static_cast<std::uint32_t>(header.size()));
}

// --- A group table ------------------------------------------------------------------

// A slot's offset row, under the slot's type name, at position 0 of the
// slot; its length row is the same for all. The 2048 slots share a few
// names, so there is one row a name.
const FieldRow& slot_offset_row(int table, int slot) {
  struct Rows {
    std::vector<FieldRow> named;
    std::array<std::uint16_t, TABLE_COUNT * SLOT_COUNT> of_slot;
  };
  // Built on the first call and constant from then on, so references to its rows stay valid
  // although they sit in a vector.
  static const Rows rows = [] {
    Rows made;
    for (int t = 0; t < TABLE_COUNT; ++t) {
      for (int s = 0; s < SLOT_COUNT; ++s) {
        const char* name = slot_name(t, s);
        const auto found = std::find_if(made.named.begin(), made.named.end(),
                                        [name](const FieldRow& row) { return row.label == name; });
        // Taken before the push_back, which may invalidate the iterator. For a new name the search
        // ends at end(), so the index equals the old size, exactly where the new row will land.
        const auto index = static_cast<std::uint16_t>(found - made.named.begin());
        if (found == made.named.end()) made.named.push_back({0, 4, U32, name});
        made.of_slot[static_cast<std::size_t>(t * SLOT_COUNT + s)] = index;
      }
    }
    return made;
  }();
  return rows.named[rows.of_slot[static_cast<std::size_t>(table * SLOT_COUNT + slot)]];
}
const FieldRow kSlotLengthRow = {4, 2, S16, "Length"};
// These follow the slots, whose offset and length take 6 bytes each: 128 slots fill the 768 bytes
// before the reserved word.
const FieldRow kTableTail[] = {
    {768, 4, S32, "Reserved"},
    {772, 4, U32, "CRC Value"},
};

// --- A record's header --------------------------------------------------------------

const FieldRow kRecordHeaderRows[] = {
    {0, 4, U32, "Record ID", Shown::IdWithHex},
    {4, 2, U16, "Version"},
    {6, 2, U16, "Status"},
    {8, 4, U32, "Next Record"},
    {12, 4, U32, "Prev Record"},
    {16, 4, U32, "CRC"},
};

// --- A row of the deleted-records report ------------------------------------------

const FieldRow kPositionRow = {0, 0, U32, "Position"};
// The header's fields a deleted record's row shows; its version and CRC are
// passed over.
const FieldRow kDeletedHeaderRows[] = {
    {0, 4, U32, "Record ID"},
    {6, 2, U16, "Status"},
    {8, 4, U32, "Next"},
    {12, 4, U32, "Prev"},
};
const FieldRow kBlockLengthRow = {0, 0, U32, "Length"};

}  // namespace

void emit_file_header_head(FieldSink& sink, HeaderBytes header) {
  const RecordBytes data = header_data(header);
  const FieldRow& signature = kFileHeaderHead[0];
  // The signature goes out separately because emit_field doesn't fill in a field's text. The
  // remaining rows follow each other without gaps, so one running offset starting at 2 matches
  // their positions.
  emit_sized(sink, signature, signature.pos, signature.size, data.text(signature.pos, signature.size),
             data.bytes(signature.pos, signature.size));
  std::uint32_t offset = kFileHeaderHead[1].pos;
  emit_fields(sink, data, 0, std::span<const FieldRow>(kFileHeaderHead).subspan(1), offset);
}

void emit_group_index(FieldSink& sink, HeaderBytes header) {
  const RecordBytes data = header_data(header);
  const std::vector<FieldRow>& rows = index_entry_rows();
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const FieldRow& row = rows[static_cast<std::size_t>(t)];
    std::uint32_t offset = row.pos;
    sink.begin_group(GroupKind::IndexEntry, static_cast<std::uint32_t>(t));
    emit_field(sink, data, 0, row, offset);
    // Uses row.pos again, not the offset that emit_field has just advanced, so the computed length
    // is shown at the entry it belongs to.
    emit_value(sink, kTableLengthRow, row.pos, table_length(header, t));
    sink.end_group();
  }
}

void emit_file_header_tail(FieldSink& sink, HeaderBytes header) {
  std::uint32_t offset = kFileHeaderTail[0].pos;
  emit_fields(sink, header_data(header), 0, kFileHeaderTail, offset);
}

// A table ends where the next one begins, and the last one ends at the first record. Entries of
// 1000 and 1776 give 776. The subtraction is unsigned and then read as signed, so an end of 1500
// for a table at 2000 comes out as -500.
std::int32_t table_length(HeaderBytes header, int table) {
  const std::uint8_t* entry = header.data() + kGroupIndexPos + 4 * table;
  const std::uint32_t end = table == TABLE_COUNT - 1 ? get_u32(header.data() + kFirstRecordPos) : get_u32(entry + 4);
  return as_signed(end - get_u32(entry));
}

// Number of Recs and Size of Deleted, the head's third and fourth rows.
std::span<const FieldRow> compared_header_rows() { return std::span<const FieldRow>(kFileHeaderHead).subspan(2, 2); }

TableNames table_names(int table) {
  return {group_names[table], has_mobile_twin(table) ? group_names[mobile_twin_group(table)] : nullptr};
}

// The bytes may be cut short: slots are shown while slot_read_in_full accepts them, and that test
// is the loop's only end. Anything beyond GROUP_TABLE_SIZE is left out.
void emit_group_table(FieldSink& sink, int table, std::uint32_t at, std::span<const std::uint8_t> bytes) {
  const RecordBytes data(bytes.data(), static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), GROUP_TABLE_SIZE)));
  for (int s = 0; slot_read_in_full(s, data.size()); ++s) {
    const std::uint32_t base = static_cast<std::uint32_t>(SLOT_SIZE) * static_cast<std::uint32_t>(s);
    // For a table at 1000, slot 2 has base 12, so its offset field shows at 1012 and its length,
    // after emit_field has added 4, at 1016.
    std::uint32_t offset = at + base;
    sink.begin_group(GroupKind::Slot, static_cast<std::uint32_t>(s));
    emit_field(sink, data, base, slot_offset_row(table, s), offset);
    emit_field(sink, data, base, kSlotLengthRow, offset);
    sink.end_group();
  }
  // The reserved word and the CRC each show only when read in full.
  for (const FieldRow& row : kTableTail) {
    std::uint32_t offset = at + row.pos;
    // The CRC lies behind the reserved word, so if the first doesn't fit, the second can't either.
    if (!emit_field(sink, data, 0, row, offset)) break;
  }
}

std::span<const FieldRow> record_header_rows() { return kRecordHeaderRows; }

void emit_record_header(FieldSink& sink, RecordHeaderBytes header, std::uint32_t offset) {
  emit_fields(sink, RecordBytes(header.data(), static_cast<std::uint32_t>(header.size())), 0, kRecordHeaderRows,
              offset);
}

// The block length comes from the caller, as the header doesn't hold it; its line and the
// position's line both carry the record's own position.
void emit_deleted_record(FieldSink& sink, std::uint32_t position, RecordHeaderBytes header,
                         std::uint32_t block_length) {
  const RecordBytes data(header.data(), static_cast<std::uint32_t>(header.size()));
  sink.begin_group(GroupKind::DeletedRecord, 0);
  emit_value(sink, kPositionRow, position, position);
  for (const FieldRow& row : kDeletedHeaderRows) {
    // Worked out afresh for each row because the rows skip bytes. With a record at 5000, the
    // status shows at 5006, where a running offset would say 5004.
    std::uint32_t offset = position + row.pos;
    emit_field(sink, data, 0, row, offset);
  }
  emit_value(sink, kBlockLengthRow, position, block_length);
  sink.end_group();
}

// The rows built at run time, for the group index and the slot offsets, are not in this list, and
// field_tables() doesn't include these tables.
std::span<const FieldTable> header_tables() {
  static const FieldTable tables[] = {
      {"file header", kFileHeaderHead, 0, kGroupIndexPos},
      {"file header tail", kFileHeaderTail, 88, FILE_HEADER_SIZE},
      {"group table tail", kTableTail, 768, GROUP_TABLE_SIZE},
      {"record header", kRecordHeaderRows, 0, RECORD_HEADER_SIZE},
      {"deleted record", kDeletedHeaderRows, 0, 16, true},
  };
  return tables;
}

}  // namespace kalvero
