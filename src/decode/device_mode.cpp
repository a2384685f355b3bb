// Options, slot 1: Printer Device Mode.
//
// The record holds the printer set-up as a 68-byte DEVMODE (Windows 3.1
// layout) followed by Driver Extra bytes private to the printer driver. The
// Device Name text comes first, then the fixed numeric fields of the table
// below, then one Reserved line that only shows how many driver bytes follow;
// those bytes are not decoded.
#include <cstdint>
#include <span>
#include <string>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {
// The numeric fields' table, for the tests and for other printers of the record.

namespace {

constexpr std::uint32_t kDeviceNameWidth = 32;
constexpr std::uint32_t kDriverExtraPos = 38;
constexpr std::uint32_t kFixedSize = 68;

// --- Annotation tables -------------------------------------------------------

// Labels of the Fields mask, in the order they are listed. Bits not named here
// (0x0020 to 0x0080, 0x8000, bits 16 to 31) are never listed.
const ValueName kFieldLabels[] = {
    {0x0001, "Orient"}, {0x0002, "Size"}, {0x0004, "Len"},  {0x0008, "Wid"},
    {0x0010, "Scale"},  {0x0100, "Cop"},  {0x0200, "Src"},  {0x0400, "Qual"},
    {0x0800, "Col"},    {0x1000, "Dup"},  {0x2000, "Y Res"}, {0x4000, "TT Opt"},
};

// Paper size names, 1 to 41. Size 22 carries the three-quarter sign as the
// single byte 0xBE.
const ValueName kPaperSizeNames[] = {
    {1, "Letter 8 1/2 x 11 in"},
    {2, "Letter Small 8 1/2 x 11 in"},
    {3, "Tabloid 11 x 17 in"},
    {4, "Ledger 17 x 11 in"},
    {5, "Legal 8 1/2 x 14 in"},
    {6, "Statement 5 1/2 x 8 1/2 in"},
    {7, "Executive 7 1/4 x 10 1/2 in"},
    {8, "A3 297 x 420 mm"},
    {9, "A4 210 x 297 mm"},
    {10, "A4 Small 210 x 297 mm"},
    {11, "A5 148 x 210 mm"},
    {12, "B4 250 x 354"},
    {13, "B5 182 x 257 mm"},
    {14, "Folio 8 1/2 x 13 in"},
    {15, "Quarto 215 x 275 mm"},
    {16, "10x14 in"},
    {17, "11x17 in"},
    {18, "Note 8 1/2 x 11 in"},
    {19, "Envelope #9 3 7/8 x 8 7/8"},
    {20, "Envelope #10 4 1/8 x 9 1/2"},
    {21, "Envelope #11 4 1/2 x 10 3/8"},
    {22, "Envelope #12 4 \xBE"
         " x 11"},
    {23, "Envelope #14 5 x 11 1/2"},
    {24, "C size sheet"},
    {25, "D size sheet"},
    {26, "E size sheet"},
    {27, "Envelope DL 110 x 220 mm"},
    {28, "Envelope C5 162 x 229 mm"},
    {29, "Envelope C3  324 x 458 mm"},
    {30, "Envelope C4  229 x 324 mm"},
    {31, "Envelope C6  114 x 162 mm"},
    {32, "Envelope C65 114 x 229 mm"},
    {33, "Envelope B4  250 x 353 mm"},
    {34, "Envelope B5  176 x 250 mm"},
    {35, "Envelope B6  176 x 125 mm"},
    {36, "Envelope 110 x 230 mm"},
    {37, "Envelope Monarch 3.875 x 7.5 in"},
    {38, "6 3/4 Envelope 3 5/8 x 6 1/2 in"},
    {39, "US Std Fanfold 14 7/8 x 11 in"},
    {40, "German Std Fanfold 8 1/2 x 12 in"},
    {41, "German Legal Fanfold 8 1/2 x 13 in"},
};
// Sizes above this one are the driver's own, shown as user defined.
constexpr std::int32_t kLastStandardPaperSize = 50;

const ValueName kPaperSources[] = {
    {1, " (Upper)\n"},          {2, " (Lower)\n"},           {3, " (Middle)\n"},
    {4, " (Manual)\n"},         {5, " (Envelope)\n"},        {6, " (Envelope Manual)\n"},
    {7, " (Auto)\n"},           {8, " (Tractor)\n"},         {9, " (Small Format)\n"},
    {10, " (Large Format)\n"},  {11, " (Large Capacity)\n"}, {14, " (Cassette)\n"},
};

// Signed 16-bit values arrive sign-extended to 32 bits.
const ValueName kPrintQualities[] = {
    {static_cast<std::uint32_t>(-4), " (High Resolution)\n"},
    {static_cast<std::uint32_t>(-3), " (Medium Resolution)\n"},
    {static_cast<std::uint32_t>(-2), " (Low Resolution)\n"},
    {static_cast<std::uint32_t>(-1), " (Draft Resolution)\n"},
};

const ValueName kColors[] = {
    {1, " (Monochrome)\n"},
    {2, " (Color)\n"},
};

const ValueName kDuplexModes[] = {
    {1, " (Simplex)\n"},
    {2, " (Vertical)\n"},
    {3, " (HORIZONTAL)\n"},
};

const ValueName kTrueTypeOptions[] = {
    {1, " (Print as Graphics)\n"},
    {2, " (Download as Soft Fonts)\n"},
    {3, " (Substitute Device Fonts)\n"},
};

// --- Annotators --------------------------------------------------------------

void annotate_fields(Output& out, std::uint32_t mask) {
  bool listed = false;
  for (const ValueName& bit : kFieldLabels) {
    if ((mask & bit.value) == 0) continue;
    out.write(listed ? "|" : "(");
    out.write(bit.text);
    listed = true;
  }
  out.write(listed ? ")\n" : "\n");
}

void annotate_paper_size(Output& out, std::uint32_t value) {
  const auto size = static_cast<std::int32_t>(value);
  if (size > kLastStandardPaperSize) {
    out.write(" (User Defined)\n");
    return;
  }
  const char* name = lookup_name(kPaperSizeNames, value, nullptr);
  if (name != nullptr) {
    out.printf(" (%s)\n", name);
  } else {
    out.write("\n");
  }
}

void annotate_paper_source(Output& out, std::uint32_t value) {
  out.write(lookup_name(kPaperSources, value, "\n"));
}
void annotate_print_quality(Output& out, std::uint32_t value) {
  out.write(lookup_name(kPrintQualities, value, "\n"));
}
void annotate_color(Output& out, std::uint32_t value) { out.write(lookup_name(kColors, value, "\n")); }
void annotate_duplex(Output& out, std::uint32_t value) { out.write(lookup_name(kDuplexModes, value, "\n")); }
void annotate_true_type(Output& out, std::uint32_t value) {
  out.write(lookup_name(kTrueTypeOptions, value, "\n"));
}

// --- Layout ------------------------------------------------------------------

// The numeric fields after the Device Name, positions from the record's start.
const FieldRow kDeviceModeFields[] = {
    {32, 2, FieldKind::U16, "  %-7lu  2        Spec Version            0x%x\n"},
    {34, 2, FieldKind::U16, "  %-7lu  2        Driver Version          %u\n"},
    {36, 2, FieldKind::U16, "  %-7lu  2        Size                    %u\n"},
    {38, 2, FieldKind::U16, "  %-7lu  2        Driver Extra            %u\n"},
    {40, 4, FieldKind::U32, "  %-7lu  4        Fields                  %lu ", annotate_fields},
    {44, 2, FieldKind::S16, "  %-7lu  2        Orientation             %d\n"},
    {46, 2, FieldKind::S16, "  %-7lu  2        Paper Size              %d", annotate_paper_size},
    {48, 2, FieldKind::S16, "  %-7lu  2        Paper Length            %d\n"},
    {50, 2, FieldKind::S16, "  %-7lu  2        Paper Width             %d\n"},
    {52, 2, FieldKind::S16, "  %-7lu  2        Scale                   %d\n"},
    {54, 2, FieldKind::S16, "  %-7lu  2        Copies                  %d\n"},
    {56, 2, FieldKind::S16, "  %-7lu  2        Default Source          %d", annotate_paper_source},
    {58, 2, FieldKind::S16, "  %-7lu  2        Print Quality           %d", annotate_print_quality},
    {60, 2, FieldKind::S16, "  %-7lu  2        Color                   %d", annotate_color},
    {62, 2, FieldKind::S16, "  %-7lu  2        Duplex                  %d", annotate_duplex},
    {64, 2, FieldKind::S16, "  %-7lu  2        Y Resolution            %d\n"},
    {66, 2, FieldKind::S16, "  %-7lu  2        True Type Option        %d", annotate_true_type},
};

}  // namespace

std::span<const FieldRow> device_mode_fields() { return kDeviceModeFields; }

void decode_device_mode(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);

  // Device Name: up to its NUL within its 32 bytes, or to the end of the data.
  // The line always shows, and the offset always moves by, the full width.
  if (bytes.size() == 0) return;
  const std::string name(bytes.text(0, kDeviceNameWidth));
  out.printf("  %-7lu  %-6u   Device Name             %s\n", static_cast<unsigned long>(offset),
             static_cast<unsigned>(kDeviceNameWidth), name.c_str());
  offset += kDeviceNameWidth;

  if (!print_fields(out, bytes, 0, kDeviceModeFields, offset)) return;

  // The driver's own bytes: one line with their count, none of them read.
  static_assert(kDriverExtraPos + 2 <= kFixedSize, "Driver Extra lies inside the printed fields");
  const unsigned driver_extra = bytes.u16(kDriverExtraPos);
  if (driver_extra == 0) return;
  out.printf("  %-7lu  %-6u   Reserved\n", static_cast<unsigned long>(offset), driver_extra);
  offset += driver_extra;
}

}  // namespace kalvero
