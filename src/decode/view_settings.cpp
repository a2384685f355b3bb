// View records of tables 1 to 15, view kinds 1 to 6: a window's position, its
// column list, its sort order and its collapsed rows.
//
// Kinds 2 and 3 (Column Info, Search Column Info) share one decoder, and so do
// kinds 5 and 6 (Collapsed Row, Search Collapsed Row): the search variants
// print exactly the same lines.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {
namespace {

// A flags field shown bit by bit, top bit first: the line's text takes only the
// running offset, the digits follow it, then `tail` ends the line. The field is
// `size` bytes wide (the length column, the bounds check and the advance); its
// 16 or 32 digits show the little-endian value of its first 2 or 4 bytes.
struct BinaryRow {
  std::uint32_t pos;
  std::uint8_t size;
  std::uint8_t digits;
  const char* format;
  const char* tail;
};

bool print_binary(Output& out, const RecordBytes& data, const BinaryRow& row, std::uint32_t& offset) {
  if (!data.holds(row.pos, row.size)) return false;
  const std::uint32_t value = row.digits == 16 ? data.u16(row.pos) : data.u32(row.pos);
  out.printf(row.format, static_cast<unsigned long>(offset));
  char bits[32];
  for (unsigned i = 0; i < row.digits; ++i) {
    bits[i] = ((value >> (row.digits - 1 - i)) & 1u) != 0 ? '1' : '0';
  }
  out.write(bits, row.digits);
  out.write(row.tail);
  offset += row.size;
  return true;
}

// --- Window Position (kind 1), 18 bytes --------------------------------------

const FieldRow kWindowRectFields[] = {
    {0, 2, FieldKind::S16, "  %-7lu  2        Bounding Rect - Left    %d\n"},
    {2, 2, FieldKind::S16, "  %-7lu  2        Bounding Rect - Top     %d\n"},
    {4, 2, FieldKind::S16, "  %-7lu  2        Bounding Rect - Right   %d\n"},
    {6, 2, FieldKind::S16, "  %-7lu  2        Bounding Rect - Bottom  %d\n"},
    {8, 2, FieldKind::S16, "  %-7lu  2        Offset Rect - Left      %d\n"},
    {10, 2, FieldKind::S16, "  %-7lu  2        Offset Rect - Top       %d\n"},
    {12, 2, FieldKind::S16, "  %-7lu  2        Offset Rect - Right     %d\n"},
    {14, 2, FieldKind::S16, "  %-7lu  2        Offset Rect - Bottom    %d\n"},
};

// Bit 0: the window is maximized; bit 1: it is minimized. The 44 blanks put
// the explanations under the first digit.
const BinaryRow kWindowStatus = {
    16, 2, 16, "  %-7lu  2        Status (binary)         ",
    "\n                                            bit 0 set -- window is maximized\n"
    "                                            bit 1 set -- window is minimized\n"};

// --- Column Info (kinds 2 and 3): 50-byte entries, one per column ------------

constexpr std::uint32_t kColumnEntrySize = 50;

// The rectangle is stored Left, Right, Top, Bottom.
const FieldRow kColumnRectFields[] = {
    {0, 2, FieldKind::U16, "  %-7lu  2        Left                    %u\n"},
    {2, 2, FieldKind::U16, "  %-7lu  2        Right                   %u\n"},
    {4, 2, FieldKind::U16, "  %-7lu  2        Top                     %u\n"},
    {6, 2, FieldKind::U16, "  %-7lu  2        Bottom                  %u\n"},
};

// Type and Flags are signed bytes, shown widened to 16 bits with their sign.
constexpr std::uint32_t kColumnTypePos = 8;
constexpr const char* kColumnTypeFormat = "  %-7lu  1        Type                    %u  (%s)\n";
constexpr std::uint32_t kColumnFlagsPos = 9;
constexpr const char* kColumnFlagsFormat = "  %-7lu  1        Flags                   %u\n";

const FieldRow kColumnIdFields[] = {
    {10, 4, FieldKind::U32, "  %-7lu  4        MEID                    %lu\n"},
    {14, 4, FieldKind::U32, "  %-7lu  4        HME                     %lu\n"},
};

// The title runs to its NUL, 32 bytes at most.
constexpr std::uint32_t kColumnTitlePos = 18;
constexpr std::uint32_t kColumnTitleWidth = 32;
constexpr const char* kColumnTitleFormat = "  %-7lu  32       Column Title            \"%s\"\n";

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

// A signed byte as the 16-bit value its "%u" shows: 0x80 to 0xFF give 65408 to 65535.
unsigned widened_byte(std::uint8_t byte) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(byte)));
}

// Prints the entry at data position `base`; false when a field did not fit.
bool print_column_entry(Output& out, const RecordBytes& data, std::uint64_t base, std::uint16_t table,
                        std::uint32_t& offset) {
  if (!print_fields(out, data, base, kColumnRectFields, offset)) return false;

  if (!data.holds(base + kColumnTypePos, 1)) return false;
  const std::uint8_t type = data.u8(base + kColumnTypePos);
  out.printf(kColumnTypeFormat, static_cast<unsigned long>(offset), widened_byte(type),
             column_type_name(static_cast<std::int8_t>(type), table));
  offset += 1;

  if (!data.holds(base + kColumnFlagsPos, 1)) return false;
  out.printf(kColumnFlagsFormat, static_cast<unsigned long>(offset),
             widened_byte(data.u8(base + kColumnFlagsPos)));
  offset += 1;

  if (!print_fields(out, data, base, kColumnIdFields, offset)) return false;

  if (!data.holds(base + kColumnTitlePos, 1)) return false;
  const std::string title(data.text(base + kColumnTitlePos, kColumnTitleWidth));
  out.printf(kColumnTitleFormat, static_cast<unsigned long>(offset), title.c_str());
  offset += kColumnTitleWidth;
  return true;
}

// --- Sort Order Info (kind 4) ------------------------------------------------

void annotate_sort_direction(Output& out, std::uint32_t value) {
  out.write(value != 0 ? "  (Ascending)\n" : "  (Descending)\n");
}

const FieldRow kSortOrderFields[] = {
    {0, 2, FieldKind::U16, "  %-7lu  2        Sort Order              %u", annotate_sort_direction},
};

// --- Collapsed Row (kinds 5 and 6) -------------------------------------------

// The mask field is 8 bytes wide; its digits show bytes 0 to 3 as one 32-bit
// value.
const BinaryRow kCollapseMask = {0, 8, 32, "  %-7lu  8        Collapse Mask (binary)  ", "\n"};

}  // namespace

std::span<const FieldRow> window_rect_fields() { return kWindowRectFields; }
std::span<const FieldRow> column_rect_fields() { return kColumnRectFields; }
std::span<const FieldRow> column_id_fields() { return kColumnIdFields; }
std::span<const FieldRow> sort_order_fields() { return kSortOrderFields; }

void decode_window_position(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint16_t,
                            std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (!print_fields(out, bytes, 0, kWindowRectFields, offset)) return;
  print_binary(out, bytes, kWindowStatus, offset);
}

void decode_column_info(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint16_t table,
                        std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  // The length alone says how many entries there are; a last, short entry
  // prints the fields that lie inside the data.
  for (std::uint64_t base = 0; base < length; base += kColumnEntrySize) {
    if (base != 0) {
      // The blank line between entries belongs to the entry after it.
      if (!bytes.holds(base + kColumnRectFields[0].pos, kColumnRectFields[0].size)) return;
      out.write("\n");
    }
    if (!print_column_entry(out, bytes, base, table, offset)) return;
  }
}

void decode_sort_order(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint16_t,
                       std::uint32_t& offset) {
  print_fields(out, RecordBytes(data, length), 0, kSortOrderFields, offset);
}

void decode_collapsed_row(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint16_t,
                          std::uint32_t& offset) {
  print_binary(out, RecordBytes(data, length), kCollapseMask, offset);
}

}  // namespace kalvero
