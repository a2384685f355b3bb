// The fixed layouts of the record decoders as field tables, for anything
// that walks a record's fields without printing the text dump (the tests
// that check every row, and other output forms). The control list and pane
// layout tables are in control_list.h and pane_info.h.
#pragma once

#include <span>

#include "decode/field.h"

namespace kalvero {

std::span<const FieldRow> font_entry_fields();    // one 50-byte font entry, before its face name
std::span<const FieldRow> device_mode_fields();   // data offsets 32 to 67
std::span<const FieldRow> device_names_fields();  // the four words
std::span<const FieldRow> icon_bar_fields();
std::span<const FieldRow> frame_rect_fields();
std::span<const FieldRow> meid_fields();
std::span<const FieldRow> window_rect_fields();
std::span<const FieldRow> column_rect_fields();
std::span<const FieldRow> column_id_fields();
std::span<const FieldRow> sort_order_fields();

}  // namespace kalvero
