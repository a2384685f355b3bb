// The text report's style table: for the few rows whose dump line is laid
// out apart from the others, the room before the value's name, the lines
// under the value that explain it and the blank line after it. A decoder
// names such a row by its StyleKey and says nothing of its blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "decode/field.h"

namespace kalvero {

// A value whose name stands further from it than the style's others.
struct ValueGap {
  std::int64_t value;
  std::uint8_t gap;
};

struct TextStyle {
  std::uint8_t gap = 1;                      // blanks between the value and its name
  bool keeps_room = false;                   // the blanks stay when the value has no name
  bool blank_line_after = false;             // a blank line follows the field's line
  std::span<const char* const> legend = {};  // lines under the value, from its column
  std::span<const ValueGap> value_gaps = {};
};

namespace text_style_detail {

// Bit 0 of a window's status: it is maximized; bit 1: it is minimized.
inline constexpr const char* kWindowStatusLegend[] = {
    "bit 0 set -- window is maximized",
    "bit 1 set -- window is minimized",
};

// OK and CANCEL stand three blanks from their ID where every other control's
// name stands one.
inline constexpr ValueGap kDialogButtonGaps[] = {{1, 3}, {2, 3}};

// Names of constants and flags that stand two blanks from their value.
inline constexpr TextStyle kFarName = {.gap = 2};

// In the order of StyleKey.
inline constexpr TextStyle kStyles[] = {
    {},         // Plain
    kFarName,   // FontWeight
    kFarName,   // FontCharSet
    kFarName,   // FontOutPrecision
    kFarName,   // FontClipPrecision
    kFarName,   // FontQuality
    // The Fields mask keeps one blank after its value whether or not it names
    // a bit, and its names follow that blank directly.
    {.keeps_room = true},                     // DeviceModeFields
    kFarName,                                 // MonitorSize
    {.blank_line_after = true},               // ControlRecordLength
    kFarName,                                 // ControlClass
    {.value_gaps = kDialogButtonGaps},        // ControlId
    {.legend = kWindowStatusLegend},          // WindowStatus
    kFarName,                                 // ColumnType
    kFarName,                                 // SortOrder
    kFarName,                                 // PaneStyle
    kFarName,                                 // SliderType
    kFarName,                                 // SliderStyle
};
static_assert(std::size(kStyles) == kStyleKeyCount);

}  // namespace text_style_detail

constexpr const TextStyle& text_style(StyleKey key) {
  return text_style_detail::kStyles[static_cast<std::size_t>(key)];
}

// The blanks before the name of `value` on a line of this style.
constexpr std::uint8_t name_gap(const TextStyle& style, std::int64_t value) {
  for (const ValueGap& g : style.value_gaps) {
    if (g.value == value) return g.gap;
  }
  return style.gap;
}

}  // namespace kalvero
