// The layout of a window's panes (view records of kind 0): a 22-byte header,
// then the pane entries (28 bytes each) and the slider entries (24 bytes
// each) wherever the header's list offsets put them. The fixed fields are kept
// here as tables so that every walker of the record sees the same layout.
#pragma once

#include <cstdint>

#include "decode/field.h"

namespace kalvero {

inline constexpr std::uint32_t kPaneHeaderSize = 22;
inline constexpr std::uint32_t kPaneEntrySize = 28;
inline constexpr std::uint32_t kSliderEntrySize = 24;

// Header fields read by the decoder itself (data offsets).
inline constexpr std::uint32_t kPaneCountPos = 2;
inline constexpr std::uint32_t kSliderCountPos = 4;
inline constexpr std::uint32_t kPaneListPos = 6;
inline constexpr std::uint32_t kSliderListPos = 8;

extern const FieldRow kPaneHeaderRows[11];
extern const FieldRow kPaneEntryRows[14];
extern const FieldRow kSliderEntryRows[13];

// The annotation kinds of a pane layout's values.
enum class PaneAnnotation : std::uint8_t {
  Limit = 0,           // extents and slider ranges
  PaneStyle = 1,       // pane style flags
  Anchor = 2,          // pane rectangles
  SliderType = 3,      // slider type flags
  SliderStyle = 4,     // slider style flags, in the high byte of the word
  SliderRect = 5,      // slider rectangle
  AdjacentSlider = 6,  // adjacent slider indexes
};

// Adds the name of `value` for annotation kind `kind` (a PaneAnnotation
// number), if it has one. The value is compared as 16 bits, so -1 and 0xFFFF
// are the same value. Any other kind names nothing.
void name_pane_value(unsigned kind, std::uint16_t value, Note& note);

}  // namespace kalvero
