// View records of tables 1 to 15, view kinds 1 to 6: a window's position, its
// column list, its sort order and its collapsed rows.
//
// Kinds 2 and 3 (Column Info, Search Column Info) share one decoder, and so do
// kinds 5 and 6 (Collapsed Row, Search Collapsed Row): the search variants
// hold exactly the same fields.
#include <cstdint>
#include <span>
#include <string_view>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {
namespace {

// --- Window Position (kind 1), 18 bytes --------------------------------------

constexpr FieldKind S16 = FieldKind::S16;
constexpr FieldKind U16 = FieldKind::U16;
constexpr FieldKind U32 = FieldKind::U32;
constexpr Shown Dec = Shown::Decimal;

const FieldRow kWindowRectFields[] = {
    {0, 2, S16, "Bounding Rect - Left"},
    {2, 2, S16, "Bounding Rect - Top"},
    {4, 2, S16, "Bounding Rect - Right"},
    {6, 2, S16, "Bounding Rect - Bottom"},
    {8, 2, S16, "Offset Rect - Left"},
    {10, 2, S16, "Offset Rect - Top"},
    {12, 2, S16, "Offset Rect - Right"},
    {14, 2, S16, "Offset Rect - Bottom"},
};

// Bit 0: the window is maximized; bit 1: it is minimized.
const FieldRow kWindowStatus = {16, 2, U16, "Status (binary)", Shown::Binary, nullptr, StyleKey::WindowStatus};

// --- Column Info (kinds 2 and 3): 50-byte entries, one per column ------------

constexpr std::uint32_t kColumnEntrySize = 50;

// The rectangle is stored Left, Right, Top, Bottom.
const FieldRow kColumnRectFields[] = {
    {0, 2, U16, "Left"},
    {2, 2, U16, "Right"},
    {4, 2, U16, "Top"},
    {6, 2, U16, "Bottom"},
};

// Type and Flags are signed bytes, shown widened to 16 bits with their sign.
// The type's name depends on the table, so the walk fills it in.
const FieldRow kColumnTypeRow = {8, 1, FieldKind::S8Widened, "Type", Dec, nullptr, StyleKey::ColumnType};
const FieldRow kColumnFlagsRow = {9, 1, FieldKind::S8Widened, "Flags"};

const FieldRow kColumnIdFields[] = {
    {10, 4, U32, "MEID"},
    {14, 4, U32, "HME"},
};

// The title runs to its NUL, 32 bytes at most.
constexpr std::uint32_t kColumnTitlePos = 18;
constexpr std::uint32_t kColumnTitleWidth = 32;
const FieldRow kColumnTitleRow = {kColumnTitlePos, kColumnTitleWidth, FieldKind::Text, "Column Title", Shown::Quoted};

// Column type codes. Codes 20 to 22 and 40 to 42 name a mailbox's folder
// columns in table 1 and other columns in every other table.
constexpr std::uint16_t kMailboxTable = 1;

const ValueName kColumnTypeNames[] = {
    {0, "Blank"},       {1, "Text"},      {2, "Integer"},     {3, "Long"},      {4, "Date"},
    {5, "Time"},        {6, "Icon"},      {10, "Sort Icon"},  {11, "From"},     {12, "Date"},
    {13, "Size"},       {14, "Subject"},  {15, "Name"},       {16, "Location"}, {17, "Last Login"},
    {18, "Comments"},   {19, "Container"}, {23, "Address"},   {24, "Comments"}, {30, "Container"},
};

const ValueName kMailboxColumnTypeNames[] = {
    {20, "# of Msgs"}, {21, "New Msgs"}, {22, "Cntr Path"},
    {40, "# of Msgs"}, {41, "New Msgs"}, {42, "Cntr Path"},
};

const ValueName kOtherColumnTypeNames[] = {
    {20, "Name"}, {21, "Location"}, {22, "Last Login"},
    {40, "Name"}, {41, "Location"}, {42, "Last Login"},
};

const char* column_type_name(std::int8_t code, std::uint16_t table) {
  const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(code));
  const std::span<const ValueName> by_table =
      table == kMailboxTable ? std::span<const ValueName>(kMailboxColumnTypeNames)
                             : std::span<const ValueName>(kOtherColumnTypeNames);
  const char* name = lookup_name(by_table, value, nullptr);
  return name != nullptr ? name : lookup_name(kColumnTypeNames, value, "Unknown");
}

// Hands on the entry at data position `base`; false when a field did not fit.
bool emit_column_entry(FieldSink& sink, const RecordBytes& data, std::uint64_t base, std::uint16_t table,
                       std::uint32_t& offset) {
  if (!emit_fields(sink, data, base, kColumnRectFields, offset)) return false;

  // The type is always named, "Unknown" where its code has no name.
  if (!data.holds(base + kColumnTypeRow.pos, 1)) return false;
  Field type;
  type.row = &kColumnTypeRow;
  type.offset = offset;
  type.length = kColumnTypeRow.size;
  type.raw = data.bytes(base + kColumnTypeRow.pos, 1);
  type.number = read_number(data, base + kColumnTypeRow.pos, kColumnTypeRow.kind);
  type.note.add(column_type_name(static_cast<std::int8_t>(data.u8(base + kColumnTypeRow.pos)), table));
  sink.field(type);
  offset += kColumnTypeRow.size;

  if (!emit_field(sink, data, base, kColumnFlagsRow, offset)) return false;
  if (!emit_fields(sink, data, base, kColumnIdFields, offset)) return false;

  if (!data.holds(base + kColumnTitlePos, 1)) return false;
  emit_sized(sink, kColumnTitleRow, offset, kColumnTitleWidth, data.text(base + kColumnTitlePos, kColumnTitleWidth),
             data.bytes(base + kColumnTitlePos, kColumnTitleWidth));
  offset += kColumnTitleWidth;
  return true;
}

// --- Sort Order Info (kind 4) ------------------------------------------------

void name_sort_direction(std::uint32_t value, Note& note) { note.add(value != 0 ? "Ascending" : "Descending"); }

const FieldRow kSortOrderFields[] = {
    {0, 2, U16, "Sort Order", Dec, name_sort_direction, StyleKey::SortOrder},
};

// --- Collapsed Row (kinds 5 and 6) -------------------------------------------

// The mask field is 8 bytes wide; its digits show bytes 0 to 3 as one 32-bit
// value.
const FieldRow kCollapseMask = {0, 8, U32, "Collapse Mask (binary)", Shown::Binary};

}  // namespace

std::span<const FieldTable> view_settings_tables() {
  static const FieldTable tables[] = {
      {"window rectangles", kWindowRectFields, 0, 16},
      {"window status", {&kWindowStatus, 1}, 16, 18},
      {"column rectangle", kColumnRectFields, 0, 8},
      {"column type", {&kColumnTypeRow, 1}, 8, 9},
      {"column flags", {&kColumnFlagsRow, 1}, 9, 10},
      {"column IDs", kColumnIdFields, 10, kColumnTitlePos},
      {"column title", {&kColumnTitleRow, 1}, kColumnTitlePos, kColumnEntrySize},
      {"sort order", kSortOrderFields, 0, 2},
      {"collapse mask", {&kCollapseMask, 1}, 0, 8},
  };
  return tables;
}

void decode_window_position(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint16_t,
                            std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (!emit_fields(sink, bytes, 0, kWindowRectFields, offset)) return;
  emit_field(sink, bytes, 0, kWindowStatus, offset);
}

void decode_column_info(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint16_t table,
                        std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  // The length alone says how many entries there are; a last, short entry
  // hands on the fields that lie inside the data.
  std::uint32_t index = 0;
  for (std::uint64_t base = 0; base < length; base += kColumnEntrySize, ++index) {
    // An entry after the first begins only when its first field is inside
    // the data.
    if (base != 0 && !bytes.holds(base + kColumnRectFields[0].pos, kColumnRectFields[0].size)) return;
    sink.begin_group(GroupKind::Column, index);
    const bool whole = emit_column_entry(sink, bytes, base, table, offset);
    sink.end_group();
    if (!whole) return;
  }
}

void decode_sort_order(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint16_t,
                       std::uint32_t& offset) {
  emit_fields(sink, RecordBytes(data, length), 0, kSortOrderFields, offset);
}

void decode_collapsed_row(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint16_t,
                          std::uint32_t& offset) {
  emit_field(sink, RecordBytes(data, length), 0, kCollapseMask, offset);
}

}  // namespace kalvero
