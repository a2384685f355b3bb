// Options records of the option dialogs (slots 6 to 23 and 32): the saved
// state of each control of one dialog.
//
// First pass: the Record Length, then every control entry. Second pass: one
// text per control that has text, read from the extended data area and shown
// at its own file offset.
#include "decode/control_list.h"

#include <string_view>

#include "decode/decoders.h"
#include "decode/field_tables.h"

namespace kalvero {
namespace {

const ValueName kControlClassNames[] = {
    {kStandardControlClass, "Standard Class"},
};

void name_control_class(std::uint32_t value, Note& note) {
  add_name(note, kControlClassNames, value, "User Defined Class");
}

void name_control_id(std::uint32_t value, Note& note) { name_control(static_cast<std::uint16_t>(value), note); }

}  // namespace

const FieldRow kControlRecordLengthRow = {0, 2, FieldKind::S16, "Record Length", Shown::Decimal, nullptr,
                                          StyleKey::ControlRecordLength};

const FieldRow kControlEntryRows[3] = {
    {0, 1, FieldKind::U8, "Control Class", Shown::Hex, name_control_class, StyleKey::ControlClass},
    {2, 2, FieldKind::U16, "Control ID", Shown::Decimal, name_control_id, StyleKey::ControlId},
    {4, 1, FieldKind::U8, "Length of extended data"},
};

const FieldRow kControlDataRow = {6, 2, FieldKind::U16, "Data"};
const FieldRow kControlOffsetToDataRow = {6, 2, FieldKind::U16, "Offset to Data"};

namespace {

// A control's text, read from the extended data area.
const FieldRow kControlTextRow = {0, 0, FieldKind::Text, "Data"};

// Hands on one control entry whose bytes start at data position `base` and
// whose first field is at running offset `entry_offset`. Each field is shown
// at its place in the entry, so the reserved byte after the class and the
// one after the text length are passed over with the field before them.
// False when a field does not fit in the data.
bool emit_control_entry(FieldSink& sink, const RecordBytes& bytes, std::uint64_t base,
                        std::uint32_t entry_offset, std::uint32_t& offset) {
  for (const FieldRow& row : kControlEntryRows) {
    offset = entry_offset + row.pos;
    if (!emit_field(sink, bytes, base, row, offset)) return false;
  }
  const bool has_text = control_has_text(bytes.u8(base + kControlEntryRows[0].pos),
                                         bytes.u8(base + kControlEntryRows[2].pos));
  const FieldRow& last = has_text ? kControlOffsetToDataRow : kControlDataRow;
  offset = entry_offset + last.pos;
  if (!emit_field(sink, bytes, base, last, offset)) return false;
  offset = entry_offset + kControlEntrySize;
  return true;
}

}  // namespace

std::span<const FieldTable> control_list_tables() {
  static const FieldTable tables[] = {
      {"control record length", {&kControlRecordLengthRow, 1}, 0, kControlTableStart},
      {"control entry", kControlEntryRows, 0, 6, true},
      {"control data", {&kControlDataRow, 1}, 6, kControlEntrySize},
      {"control text offset", {&kControlOffsetToDataRow, 1}, 6, kControlEntrySize},
      {"control text", {&kControlTextRow, 1}, 0, 0},
  };
  return tables;
}

void decode_control_list(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  const std::uint32_t start = offset;
  if (!emit_field(sink, bytes, 0, kControlRecordLengthRow, offset)) return;

  // The Record Length is a byte count; a remainder short of a whole entry is
  // not an entry.
  const std::uint32_t count = bytes.u16(kControlRecordLengthRow.pos) / kControlEntrySize;
  const FieldRow& first = kControlEntryRows[0];
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t base = kControlTableStart + std::uint64_t{kControlEntrySize} * i;
    // An entry begins only when its first field is inside the data.
    if (!bytes.holds(base + first.pos, first.size)) return;
    const std::uint32_t entry_offset = start + kControlTableStart + kControlEntrySize * i;
    sink.begin_group(GroupKind::Control, i);
    const bool whole = emit_control_entry(sink, bytes, base, entry_offset, offset);
    sink.end_group();
    if (!whole) return;
  }

  // Every entry lies inside the data from here on. A text's place is counted
  // from the start of the extended data area, right after the entry table;
  // its field shows the text's file offset and leaves the running offset
  // alone.
  const std::uint64_t text_area = kControlTableStart + std::uint64_t{kControlEntrySize} * count;
  const std::uint32_t text_area_offset = start + kControlTableStart + kControlEntrySize * count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t base = kControlTableStart + std::uint64_t{kControlEntrySize} * i;
    const std::uint8_t text_length = bytes.u8(base + kControlEntryRows[2].pos);
    if (!control_has_text(bytes.u8(base + kControlEntryRows[0].pos), text_length)) continue;
    const std::uint16_t text_offset = bytes.u16(base + kControlOffsetToDataRow.pos);
    const std::uint64_t text_pos = text_area + text_offset;
    if (text_pos >= bytes.size()) return;
    // The text runs to its NUL or the end of the data; the length shown does
    // not cut it.
    const std::string_view text = bytes.text(text_pos);
    sink.begin_group(GroupKind::ControlText, i);
    emit_sized(sink, kControlTextRow, static_cast<std::uint32_t>(text_area_offset + text_offset), text_length, text,
               bytes.bytes(text_pos, text.size()));
    sink.end_group();
  }
}

}  // namespace kalvero
