// Options records of the option dialogs (slots 6 to 23 and 32): the saved
// state of each control of one dialog.
//
// First pass: the Record Length line, then every control entry, a blank line
// between two entries. Second pass: one line per control that has text, the
// text read from the extended data area and shown at its own file offset.
#include "decode/control_list.h"

#include <string>

#include "decode/decoders.h"

namespace kalvero {
namespace {

const ValueName kControlClassNames[] = {
    {kStandardControlClass, "  (Standard Class)\n"},
};

void annotate_control_class(Output& out, std::uint32_t value) {
  out.write(lookup_name(kControlClassNames, value, "  (User Defined Class)\n"));
}

void annotate_control_id(Output& out, std::uint32_t value) {
  print_control_name(out, static_cast<std::uint16_t>(value));
}

}  // namespace

const FieldRow kControlRecordLengthRow = {0, 2, FieldKind::S16,
                                          "  %-7lu  2        Record Length           %d\n\n"};

const FieldRow kControlEntryRows[3] = {
    {0, 1, FieldKind::U8, "  %-7lu  1        Control Class           %x", annotate_control_class},
    {2, 2, FieldKind::U16, "  %-7lu  2        Control ID              %u", annotate_control_id},
    {4, 1, FieldKind::U8, "  %-7lu  1        Length of extended data %u\n"},
};

const FieldRow kControlDataRow = {6, 2, FieldKind::U16, "  %-7lu  2        Data                    %u\n"};
const FieldRow kControlOffsetToDataRow = {6, 2, FieldKind::U16,
                                          "  %-7lu  2        Offset to Data          %u\n"};

namespace {

// Prints one control entry whose bytes start at data position `base` and whose
// first line is at running offset `entry_offset`. Each line is shown at its
// field's place in the entry, so the reserved byte after the class and the one
// after the text length are passed over with the line before them. False when
// a field does not fit in the data.
bool print_control_entry(Output& out, const RecordBytes& bytes, std::uint64_t base,
                         std::uint32_t entry_offset, std::uint32_t& offset) {
  for (const FieldRow& row : kControlEntryRows) {
    offset = entry_offset + row.pos;
    if (!print_field(out, bytes, base, row, offset)) return false;
  }
  const bool has_text = control_has_text(bytes.u8(base + kControlEntryRows[0].pos),
                                         bytes.u8(base + kControlEntryRows[2].pos));
  const FieldRow& last = has_text ? kControlOffsetToDataRow : kControlDataRow;
  offset = entry_offset + last.pos;
  if (!print_field(out, bytes, base, last, offset)) return false;
  offset = entry_offset + kControlEntrySize;
  return true;
}

}  // namespace

void decode_control_list(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  const std::uint32_t start = offset;
  if (!print_field(out, bytes, 0, kControlRecordLengthRow, offset)) return;

  // The Record Length is a byte count; a remainder short of a whole entry is
  // not an entry.
  const std::uint32_t count = bytes.u16(kControlRecordLengthRow.pos) / kControlEntrySize;
  const FieldRow& first = kControlEntryRows[0];
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t base = kControlTableStart + std::uint64_t{kControlEntrySize} * i;
    // The blank line between two entries belongs to the second one: it is
    // shown only when that entry's first field is.
    if (!bytes.holds(base + first.pos, first.size)) return;
    if (i > 0) out.write("\n");
    const std::uint32_t entry_offset = start + kControlTableStart + kControlEntrySize * i;
    if (!print_control_entry(out, bytes, base, entry_offset, offset)) return;
  }

  // Every entry lies inside the data from here on. A text's place is counted
  // from the start of the extended data area, right after the entry table;
  // its line shows the text's file offset and leaves the running offset alone.
  const std::uint64_t text_area = kControlTableStart + std::uint64_t{kControlEntrySize} * count;
  const std::uint32_t text_area_offset = start + kControlTableStart + kControlEntrySize * count;
  bool blank_line_shown = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t base = kControlTableStart + std::uint64_t{kControlEntrySize} * i;
    const std::uint8_t text_length = bytes.u8(base + kControlEntryRows[2].pos);
    if (!control_has_text(bytes.u8(base + kControlEntryRows[0].pos), text_length)) continue;
    const std::uint16_t text_offset = bytes.u16(base + kControlOffsetToDataRow.pos);
    const std::uint64_t text_pos = text_area + text_offset;
    if (text_pos >= bytes.size()) return;
    if (!blank_line_shown) {
      out.write("\n");
      blank_line_shown = true;
    }
    // The text runs to its NUL or the end of the data; the length shown in
    // the length column does not cut it.
    const std::string text(bytes.text(text_pos));
    out.printf("  %-7lu  %-6u   Data                    %s\n",
               static_cast<unsigned long>(static_cast<std::uint32_t>(text_area_offset + text_offset)),
               static_cast<unsigned>(text_length), text.c_str());
  }
}

}  // namespace kalvero
