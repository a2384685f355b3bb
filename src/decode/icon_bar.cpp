// Options, slot 3 (Quick Icon): the saved state of the icon bar, 24 bytes.
// Options, slots 4 and 5 (Frame Position, Opt Max Set): one rectangle, 8 bytes.
#include <cstdint>
#include <span>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {

namespace {

// --- Status flags ------------------------------------------------------------

// Where the bar sits. Only the first set mask, in this order, is named.
const ValueName kPlacementFlags[] = {
    {0x00000001, "FLOATING"}, {0x00000002, "LEFT"}, {0x00000004, "RIGHT"},
    {0x00000008, "TOP"},      {0x00000010, "BOTTOM"},
};

// How the bar shows; each set mask is named, in this order.
const ValueName kDisplayFlags[] = {
    {0x00000020, "TEXT"},
    {0x00000040, "HOVER"},
    {0x10000000, "ENABLED"},
};

// The placement's name comes first, then the display flags', all joined by
// " | ".
void name_status(std::uint32_t status, Note& note) {
  for (const ValueName& flag : kPlacementFlags) {
    if ((status & flag.value) == 0) continue;
    note.add(flag.text);
    break;
  }
  for (const ValueName& flag : kDisplayFlags) {
    if ((status & flag.value) != 0) note.add(flag.text);
  }
  note.joiner = Joiner::SpacedBar;
}

// --- Last Position and Monitor Size -----------------------------------------

// Position codes; a code plus 10 names the same position.
const ValueName kPositions[] = {
    {1, "LEFT"}, {2, "TOP"}, {3, "RIGHT"}, {4, "BOTTOM"}, {5, "FLOATING"},
};
constexpr std::int32_t kPositionAlias = 10;

void name_last_position(std::uint32_t value, Note& note) {
  std::int32_t code = static_cast<std::int32_t>(value);
  if (code >= kPositionAlias) code -= kPositionAlias;
  add_name(note, kPositions, static_cast<std::uint32_t>(code));
}

const ValueName kMonitorSizes[] = {
    {1, "SMALL"},
    {2, "MEDIUM"},
    {3, "LARGE"},
};

void name_monitor_size(std::uint32_t value, Note& note) { add_name(note, kMonitorSizes, value); }

// --- Layouts -----------------------------------------------------------------

constexpr FieldKind S16 = FieldKind::S16;
constexpr Shown Dec = Shown::Decimal;

const FieldRow kIconBarFields[] = {
    {0, 2, S16, "x"},
    {2, 2, S16, "y"},
    {4, 2, S16, "cx"},
    {6, 2, S16, "cy"},
    {8, 4, FieldKind::U32, "Status", Shown::Hex, name_status},
    {12, 2, S16, "Floating Rect - left"},
    {14, 2, S16, "Floating Rect - top"},
    {16, 2, S16, "Floating Rect - right"},
    {18, 2, S16, "Floating Rect - bottom"},
    {20, 2, S16, "Last Position", Dec, name_last_position},
    {22, 2, S16, "Monitor Size", Dec, name_monitor_size, StyleKey::MonitorSize},
};

const FieldRow kFrameRectFields[] = {
    {0, 2, S16, "Left"},
    {2, 2, S16, "Top"},
    {4, 2, S16, "Right"},
    {6, 2, S16, "Bottom"},
};

}  // namespace

std::span<const FieldTable> icon_bar_tables() {
  static const FieldTable tables[] = {
      {"quick icon", kIconBarFields, 0, 24},
      {"frame rectangle", kFrameRectFields, 0, 8},
  };
  return tables;
}

void decode_icon_bar(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  emit_fields(sink, RecordBytes(data, length), 0, kIconBarFields, offset);
}

void decode_frame_rect(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  emit_fields(sink, RecordBytes(data, length), 0, kFrameRectFields, offset);
}

}  // namespace kalvero
