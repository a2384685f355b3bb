// View records of kind 0 (Pane Info): how one window is divided into panes and
// the sliders between them.
//
// The running offset runs on from the header through every pane entry and
// then every slider entry, as if the lists followed the header back to back;
// the list offsets only say where the entries' bytes are read.
#include "decode/pane_info.h"

#include <iterator>
#include <span>

#include "decode/decoders.h"
#include "decode/field_tables.h"

namespace kalvero {
namespace {

// Values named by their whole 16 bits.
const ValueName kLimitNames[] = {
    {0xFFFF, "No Limit"},
    {0xFFFE, "Set Limit to Current Position"},
};
const ValueName kAnchorNames[] = {
    {0xFFFF, "No Anchor"},
    {0xFFFE, "Anchored to Parent"},
};
const ValueName kSliderRectNames[] = {
    {0xFFFE, "Pane will compute"},
};
const ValueName kAdjacentSliderNames[] = {
    {0xFFFF, "No Adjacent Slider"},
    {0xFFFE, "Refresh Parent on Move"},
};

// Flags named by the first set bit, in this order; only one name is shown.
const ValueName kPaneStyleFlags[] = {
    {0x0001, "Tile to Adjacent Slider"},
    {0x0002, "Anchor to Another Pane"},
    {0x0004, "Scalable Pane"},
};
const ValueName kSliderTypeFlags[] = {
    {0x0001, "Horizontal Slider"},
    {0x0002, "Vertical Slider"},
};
const ValueName kSliderStyleFlags[] = {
    {0x0100, "Horizontal Slider"},
    {0x0200, "Vertical Slider"},
};

struct AnnotationRule {
  bool by_flag;  // match the first set bit rather than the whole value
  std::span<const ValueName> names;
};

// Indexed by PaneAnnotation number.
const AnnotationRule kAnnotationRules[] = {
    {false, kLimitNames},     {true, kPaneStyleFlags},   {false, kAnchorNames},
    {true, kSliderTypeFlags}, {true, kSliderStyleFlags}, {false, kSliderRectNames},
    {false, kAdjacentSliderNames},
};
static_assert(std::size(kAnnotationRules) == static_cast<unsigned>(PaneAnnotation::AdjacentSlider) + 1);

template <PaneAnnotation Kind>
void name(std::uint32_t value, Note& note) {
  name_pane_value(static_cast<unsigned>(Kind), static_cast<std::uint16_t>(value), note);
}

// The Slider Style byte is the high byte of the entry's first word, whose
// flags are tested as 0x0100 and 0x0200. The low byte (the Slider Type) plays
// no part in that test.
void name_slider_style(std::uint32_t style_byte, Note& note) {
  name_pane_value(static_cast<unsigned>(PaneAnnotation::SliderStyle), static_cast<std::uint16_t>(style_byte << 8),
                  note);
}

constexpr auto kLimit = name<PaneAnnotation::Limit>;
constexpr auto kPaneStyle = name<PaneAnnotation::PaneStyle>;
constexpr auto kAnchor = name<PaneAnnotation::Anchor>;
constexpr auto kSliderType = name<PaneAnnotation::SliderType>;
constexpr auto kSliderRect = name<PaneAnnotation::SliderRect>;
constexpr auto kAdjacent = name<PaneAnnotation::AdjacentSlider>;

constexpr FieldKind U8 = FieldKind::U8;
constexpr FieldKind U16 = FieldKind::U16;
constexpr FieldKind S16 = FieldKind::S16;
constexpr Shown Dec = Shown::Decimal;

}  // namespace

void name_pane_value(unsigned kind, std::uint16_t value, Note& note) {
  if (kind >= std::size(kAnnotationRules)) return;
  const AnnotationRule& rule = kAnnotationRules[kind];
  for (const ValueName& n : rule.names) {
    if (rule.by_flag ? (value & n.value) != 0 : value == n.value) {
      note.add(n.text);
      return;
    }
  }
}

const FieldRow kPaneHeaderRows[11] = {
    {0, 2, S16, "Max # of Panes Allowed"},
    {2, 2, S16, "Current # of Panes"},
    {4, 2, S16, "Current # of Sliders"},
    {6, 2, U16, "Offset to pane list"},
    {8, 2, U16, "Offset to slider list"},
    {10, 2, S16, "Minimum extent - x", Dec, kLimit},
    {12, 2, S16, "Minimum extent - y", Dec, kLimit},
    {14, 2, S16, "Current extent - x"},
    {16, 2, S16, "Current extent - y"},
    {18, 2, U16, "Focus Window Handle"},
    {20, 2, U16, "Focus VLM Handle"},
};

const FieldRow kPaneEntryRows[14] = {
    {0, 2, U16, "Pane Style", Dec, kPaneStyle, StyleKey::PaneStyle},
    {2, 2, S16, "Bounding Rect - Left", Dec, kAnchor},
    {4, 2, S16, "Bounding Rect - Top", Dec, kAnchor},
    {6, 2, S16, "Bounding Rect - Right", Dec, kAnchor},
    {8, 2, S16, "Bounding Rect - Bottom", Dec, kAnchor},
    {10, 2, S16, "Anchor Rect - Left", Dec, kAnchor},
    {12, 2, S16, "Anchor Rect - Top", Dec, kAnchor},
    {14, 2, S16, "Anchor Rect - Right", Dec, kAnchor},
    {16, 2, S16, "Anchor Rect - Bottom", Dec, kAnchor},
    {18, 2, S16, "Anchor Offset - Left", Dec, kAnchor},
    {20, 2, S16, "Anchor Offset - Top", Dec, kAnchor},
    {22, 2, S16, "Anchor Offset - Right", Dec, kAnchor},
    {24, 2, S16, "Anchor Offset - Bottom", Dec, kAnchor},
    {26, 2, S16, "Window Handle of Object"},
};

const FieldRow kSliderEntryRows[13] = {
    {0, 1, U8, "Slider Type", Dec, kSliderType, StyleKey::SliderType},
    {1, 1, U8, "Slider Style", Dec, name_slider_style, StyleKey::SliderStyle},
    {2, 2, S16, "Bounding Rect - Left", Dec, kSliderRect},
    {4, 2, S16, "Bounding Rect - Top", Dec, kSliderRect},
    {6, 2, S16, "Bounding Rect - Right", Dec, kSliderRect},
    {8, 2, S16, "Bounding Rect - Bottom", Dec, kSliderRect},
    {10, 2, U16, "Minimum Range", Dec, kLimit},
    {12, 2, U16, "Maximum Range", Dec, kLimit},
    {14, 2, S16, "Adjacent Index - Left", Dec, kAdjacent},
    {16, 2, S16, "Adjacent Index - Top", Dec, kAdjacent},
    {18, 2, S16, "Adjacent Index - Right", Dec, kAdjacent},
    {20, 2, S16, "Adjacent Index - Bottom", Dec, kAdjacent},
    {22, 2, U16, "Default Position"},
};

namespace {

// Hands on `count` entries of `rows`, the first at data position `list`,
// each `entry_size` bytes after the one before, each a group of its own.
// Positions are 64-bit sums, so an entry past the data is never folded back
// into it. False when a field does not fit; the loop ends there, so it never
// runs past the data however large the count.
bool emit_entry_list(FieldSink& sink, const RecordBytes& bytes, GroupKind kind, std::uint64_t list,
                     std::uint32_t count, std::uint32_t entry_size, std::span<const FieldRow> rows,
                     std::uint32_t& offset) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t base = list + std::uint64_t{entry_size} * i;
    if (!bytes.holds(base + rows.front().pos, rows.front().size)) return false;
    sink.begin_group(kind, i);
    const bool whole = emit_fields(sink, bytes, base, rows, offset);
    sink.end_group();
    if (!whole) return false;
  }
  return true;
}

}  // namespace

std::span<const FieldTable> pane_info_tables() {
  static const FieldTable tables[] = {
      {"pane header", kPaneHeaderRows, 0, kPaneHeaderSize},
      {"pane entry", kPaneEntryRows, 0, kPaneEntrySize},
      {"slider entry", kSliderEntryRows, 0, kSliderEntrySize},
  };
  return tables;
}

void decode_pane_info(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (!emit_fields(sink, bytes, 0, kPaneHeaderRows, offset)) return;

  // The counts are stored signed but counted as unsigned 16-bit numbers.
  const std::uint32_t panes = bytes.u16(kPaneCountPos);
  const std::uint32_t sliders = bytes.u16(kSliderCountPos);
  if (!emit_entry_list(sink, bytes, GroupKind::Pane, bytes.u16(kPaneListPos), panes, kPaneEntrySize,
                       kPaneEntryRows, offset)) {
    return;
  }
  emit_entry_list(sink, bytes, GroupKind::Slider, bytes.u16(kSliderListPos), sliders, kSliderEntrySize,
                  kSliderEntryRows, offset);
}

}  // namespace kalvero
