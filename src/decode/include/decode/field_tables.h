// Every fixed layout the record decoders walk, as field tables, for anything
// that needs to see them all (the test that checks each row against its
// layout, a printer that lists the fields a record can hold).
#pragma once

#include <cstdint>
#include <span>

#include "decode/field.h"

namespace kalvero {

// One fixed layout: its rows, in the order they are handed on, and the bytes
// they cover, as positions from the base the rows are walked from.
struct FieldTable {
  const char* name;
  std::span<const FieldRow> rows;
  std::uint32_t begin;  // the first byte of the layout
  std::uint32_t end;    // one past its last byte
  bool gaps = false;    // some bytes between the rows belong to none of them
};

std::span<const FieldTable> field_tables();

// Each decoder's own layouts, gathered by field_tables().
std::span<const FieldTable> font_list_tables();
std::span<const FieldTable> device_mode_tables();
std::span<const FieldTable> device_names_tables();
std::span<const FieldTable> icon_bar_tables();
std::span<const FieldTable> control_list_tables();
std::span<const FieldTable> scalar_tables();
std::span<const FieldTable> pane_info_tables();
std::span<const FieldTable> view_settings_tables();

}  // namespace kalvero
