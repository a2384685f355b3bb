// Options, slot 3 (Quick Icon): the saved state of the icon bar, 24 bytes.
// Options, slots 4 and 5 (Frame Position, Opt Max Set): one rectangle, 8 bytes.
#include <cstdint>
#include <span>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {
// The field tables, for the tests and for other printers of the records.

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

void annotate_status(Output& out, std::uint32_t status) {
  bool named = false;
  for (const ValueName& flag : kPlacementFlags) {
    if ((status & flag.value) == 0) continue;
    out.write(" (");
    out.write(flag.text);
    named = true;
    break;
  }
  for (const ValueName& flag : kDisplayFlags) {
    if ((status & flag.value) == 0) continue;
    out.write(named ? " | " : " (");
    out.write(flag.text);
    named = true;
  }
  if (named) out.write(")");
  out.write("\n");
}

// --- Last Position and Monitor Size -----------------------------------------

// Position codes; a code plus 10 names the same position.
const ValueName kPositions[] = {
    {1, " (LEFT)\n"}, {2, " (TOP)\n"}, {3, " (RIGHT)\n"}, {4, " (BOTTOM)\n"}, {5, " (FLOATING)\n"},
};
constexpr std::int32_t kPositionAlias = 10;

void annotate_last_position(Output& out, std::uint32_t value) {
  std::int32_t code = static_cast<std::int32_t>(value);
  if (code >= kPositionAlias) code -= kPositionAlias;
  out.write(lookup_name(kPositions, static_cast<std::uint32_t>(code), "\n"));
}

const ValueName kMonitorSizes[] = {
    {1, "  (SMALL)\n"},
    {2, "  (MEDIUM)\n"},
    {3, "  (LARGE)\n"},
};

void annotate_monitor_size(Output& out, std::uint32_t value) {
  out.write(lookup_name(kMonitorSizes, value, "\n"));
}

// --- Layouts -----------------------------------------------------------------

const FieldRow kIconBarFields[] = {
    {0, 2, FieldKind::S16, "  %-7lu  2        x                       %d\n"},
    {2, 2, FieldKind::S16, "  %-7lu  2        y                       %d\n"},
    {4, 2, FieldKind::S16, "  %-7lu  2        cx                      %d\n"},
    {6, 2, FieldKind::S16, "  %-7lu  2        cy                      %d\n"},
    {8, 4, FieldKind::U32, "  %-7lu  4        Status                  %lx", annotate_status},
    {12, 2, FieldKind::S16, "  %-7lu  2        Floating Rect - left    %d\n"},
    {14, 2, FieldKind::S16, "  %-7lu  2        Floating Rect - top     %d\n"},
    {16, 2, FieldKind::S16, "  %-7lu  2        Floating Rect - right   %d\n"},
    {18, 2, FieldKind::S16, "  %-7lu  2        Floating Rect - bottom  %d\n"},
    {20, 2, FieldKind::S16, "  %-7lu  2        Last Position           %d", annotate_last_position},
    {22, 2, FieldKind::S16, "  %-7lu  2        Monitor Size            %d", annotate_monitor_size},
};

const FieldRow kFrameRectFields[] = {
    {0, 2, FieldKind::S16, "  %-7lu  2        Left                    %d\n"},
    {2, 2, FieldKind::S16, "  %-7lu  2        Top                     %d\n"},
    {4, 2, FieldKind::S16, "  %-7lu  2        Right                   %d\n"},
    {6, 2, FieldKind::S16, "  %-7lu  2        Bottom                  %d\n"},
};

}  // namespace

std::span<const FieldRow> icon_bar_fields() { return kIconBarFields; }
std::span<const FieldRow> frame_rect_fields() { return kFrameRectFields; }

void decode_icon_bar(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  print_fields(out, RecordBytes(data, length), 0, kIconBarFields, offset);
}

void decode_frame_rect(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  print_fields(out, RecordBytes(data, length), 0, kFrameRectFields, offset);
}

}  // namespace kalvero
