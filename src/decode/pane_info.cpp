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

namespace kalvero {
namespace {

// Values named by their whole 16 bits.
const ValueName kLimitNames[] = {
    {0xFFFF, " (No Limit)"},
    {0xFFFE, " (Set Limit to Current Position)"},
};
const ValueName kAnchorNames[] = {
    {0xFFFF, " (No Anchor)"},
    {0xFFFE, " (Anchored to Parent)"},
};
const ValueName kSliderRectNames[] = {
    {0xFFFE, " (Pane will compute)"},
};
const ValueName kAdjacentSliderNames[] = {
    {0xFFFF, " (No Adjacent Slider)"},
    {0xFFFE, " (Refresh Parent on Move)"},
};

// Flags named by the first set bit, in this order; only one name is shown.
const ValueName kPaneStyleFlags[] = {
    {0x0001, "  (Tile to Adjacent Slider)"},
    {0x0002, "  (Anchor to Another Pane)"},
    {0x0004, "  (Scalable Pane)"},
};
const ValueName kSliderTypeFlags[] = {
    {0x0001, "  (Horizontal Slider)"},
    {0x0002, "  (Vertical Slider)"},
};
const ValueName kSliderStyleFlags[] = {
    {0x0100, "  (Horizontal Slider)"},
    {0x0200, "  (Vertical Slider)"},
};

struct AnnotationRule {
  bool by_flag;  // match the first set bit rather than the whole value
  std::span<const ValueName> names;
};

// Indexed by PaneAnnotation number.
const AnnotationRule kAnnotationRules[] = {
    {false, kLimitNames},      {true, kPaneStyleFlags},  {false, kAnchorNames},
    {true, kSliderTypeFlags},  {true, kSliderStyleFlags}, {false, kSliderRectNames},
    {false, kAdjacentSliderNames},
};
static_assert(std::size(kAnnotationRules) == static_cast<unsigned>(PaneAnnotation::AdjacentSlider) + 1);

template <PaneAnnotation Kind>
void annotate(Output& out, std::uint32_t value) {
  print_pane_annotation(out, static_cast<unsigned>(Kind), static_cast<std::uint16_t>(value));
}

// The Slider Style byte is the high byte of the entry's first word, whose
// flags are tested as 0x0100 and 0x0200. The low byte (the Slider Type) plays
// no part in that test.
void annotate_slider_style(Output& out, std::uint32_t style_byte) {
  print_pane_annotation(out, static_cast<unsigned>(PaneAnnotation::SliderStyle),
                        static_cast<std::uint16_t>(style_byte << 8));
}

constexpr auto kLimit = annotate<PaneAnnotation::Limit>;
constexpr auto kPaneStyle = annotate<PaneAnnotation::PaneStyle>;
constexpr auto kAnchor = annotate<PaneAnnotation::Anchor>;
constexpr auto kSliderType = annotate<PaneAnnotation::SliderType>;
constexpr auto kSliderRect = annotate<PaneAnnotation::SliderRect>;
constexpr auto kAdjacent = annotate<PaneAnnotation::AdjacentSlider>;

constexpr FieldKind U8 = FieldKind::U8;
constexpr FieldKind U16 = FieldKind::U16;
constexpr FieldKind S16 = FieldKind::S16;

}  // namespace

void print_pane_annotation(Output& out, unsigned kind, std::uint16_t value) {
  if (kind < std::size(kAnnotationRules)) {
    const AnnotationRule& rule = kAnnotationRules[kind];
    for (const ValueName& n : rule.names) {
      if (rule.by_flag ? (value & n.value) != 0 : value == n.value) {
        out.write(n.text);
        break;
      }
    }
  }
  out.write("\n");
}

const FieldRow kPaneHeaderRows[11] = {
    {0, 2, S16, "  %-7lu  2        Max # of Panes Allowed  %d\n"},
    {2, 2, S16, "  %-7lu  2        Current # of Panes      %d\n"},
    {4, 2, S16, "  %-7lu  2        Current # of Sliders    %d\n"},
    {6, 2, U16, "  %-7lu  2        Offset to pane list     %u\n"},
    {8, 2, U16, "  %-7lu  2        Offset to slider list   %u\n"},
    {10, 2, S16, "  %-7lu  2        Minimum extent - x      %d", kLimit},
    {12, 2, S16, "  %-7lu  2        Minimum extent - y      %d", kLimit},
    {14, 2, S16, "  %-7lu  2        Current extent - x      %d\n"},
    {16, 2, S16, "  %-7lu  2        Current extent - y      %d\n"},
    {18, 2, U16, "  %-7lu  2        Focus Window Handle     %u\n"},
    {20, 2, U16, "  %-7lu  2        Focus VLM Handle        %u\n"},
};

const FieldRow kPaneEntryRows[14] = {
    {0, 2, U16, "  %-7lu  2        Pane Style              %u", kPaneStyle},
    {2, 2, S16, "  %-7lu  2        Bounding Rect - Left    %d", kAnchor},
    {4, 2, S16, "  %-7lu  2        Bounding Rect - Top     %d", kAnchor},
    {6, 2, S16, "  %-7lu  2        Bounding Rect - Right   %d", kAnchor},
    {8, 2, S16, "  %-7lu  2        Bounding Rect - Bottom  %d", kAnchor},
    {10, 2, S16, "  %-7lu  2        Anchor Rect - Left      %d", kAnchor},
    {12, 2, S16, "  %-7lu  2        Anchor Rect - Top       %d", kAnchor},
    {14, 2, S16, "  %-7lu  2        Anchor Rect - Right     %d", kAnchor},
    {16, 2, S16, "  %-7lu  2        Anchor Rect - Bottom    %d", kAnchor},
    {18, 2, S16, "  %-7lu  2        Anchor Offset - Left    %d", kAnchor},
    {20, 2, S16, "  %-7lu  2        Anchor Offset - Top     %d", kAnchor},
    {22, 2, S16, "  %-7lu  2        Anchor Offset - Right   %d", kAnchor},
    {24, 2, S16, "  %-7lu  2        Anchor Offset - Bottom  %d", kAnchor},
    {26, 2, S16, "  %-7lu  2        Window Handle of Object %d\n"},
};

const FieldRow kSliderEntryRows[13] = {
    {0, 1, U8, "  %-7lu  1        Slider Type             %u", kSliderType},
    {1, 1, U8, "  %-7lu  1        Slider Style            %u", annotate_slider_style},
    {2, 2, S16, "  %-7lu  2        Bounding Rect - Left    %d", kSliderRect},
    {4, 2, S16, "  %-7lu  2        Bounding Rect - Top     %d", kSliderRect},
    {6, 2, S16, "  %-7lu  2        Bounding Rect - Right   %d", kSliderRect},
    {8, 2, S16, "  %-7lu  2        Bounding Rect - Bottom  %d", kSliderRect},
    {10, 2, U16, "  %-7lu  2        Minimum Range           %u", kLimit},
    {12, 2, U16, "  %-7lu  2        Maximum Range           %u", kLimit},
    {14, 2, S16, "  %-7lu  2        Adjacent Index - Left   %d", kAdjacent},
    {16, 2, S16, "  %-7lu  2        Adjacent Index - Top    %d", kAdjacent},
    {18, 2, S16, "  %-7lu  2        Adjacent Index - Right  %d", kAdjacent},
    {20, 2, S16, "  %-7lu  2        Adjacent Index - Bottom %d", kAdjacent},
    {22, 2, U16, "  %-7lu  2        Default Position        %u\n"},
};

namespace {

// Prints `count` entries of `rows`, the first at data position `list`, each
// `entry_size` bytes after the one before, every one after a blank line that
// belongs to it. Positions are 64-bit sums, so an entry past the data is
// never folded back into it. False when a field does not fit; the loop ends
// there, so it never runs past the data however large the count.
bool print_entry_list(Output& out, const RecordBytes& bytes, std::uint64_t list, std::uint32_t count,
                      std::uint32_t entry_size, std::span<const FieldRow> rows, std::uint32_t& offset) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t base = list + std::uint64_t{entry_size} * i;
    if (!bytes.holds(base + rows.front().pos, rows.front().size)) return false;
    out.write("\n");
    if (!print_fields(out, bytes, base, rows, offset)) return false;
  }
  return true;
}

}  // namespace

void decode_pane_info(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (!print_fields(out, bytes, 0, kPaneHeaderRows, offset)) return;

  // The counts are stored signed but counted as unsigned 16-bit numbers.
  const std::uint32_t panes = bytes.u16(kPaneCountPos);
  const std::uint32_t sliders = bytes.u16(kSliderCountPos);
  if (!print_entry_list(out, bytes, bytes.u16(kPaneListPos), panes, kPaneEntrySize, kPaneEntryRows, offset)) {
    return;
  }
  print_entry_list(out, bytes, bytes.u16(kSliderListPos), sliders, kSliderEntrySize, kSliderEntryRows, offset);
}

}  // namespace kalvero
