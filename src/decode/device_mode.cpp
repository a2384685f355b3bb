// Options, slot 1: Printer Device Mode.
//
// The record holds the printer set-up as a 68-byte DEVMODE (Windows 3.1
// layout) followed by Driver Extra bytes private to the printer driver. The
// Device Name text comes first, then the fixed numeric fields of the table
// below, then one Reserved line that only shows how many driver bytes follow;
// those bytes are not decoded.
#include <cstdint>
#include <span>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {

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

// Paper size names, 1 to 41. Like every name of the program they are UTF-8:
// size 22 carries the three-quarter sign as C2 BE.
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
    {22, "Envelope #12 4 \xC2\xBE x 11"},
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
    {1, "Upper"},          {2, "Lower"},           {3, "Middle"},
    {4, "Manual"},         {5, "Envelope"},        {6, "Envelope Manual"},
    {7, "Auto"},           {8, "Tractor"},         {9, "Small Format"},
    {10, "Large Format"},  {11, "Large Capacity"}, {14, "Cassette"},
};

// Signed 16-bit values arrive sign-extended to 32 bits.
const ValueName kPrintQualities[] = {
    {static_cast<std::uint32_t>(-4), "High Resolution"},
    {static_cast<std::uint32_t>(-3), "Medium Resolution"},
    {static_cast<std::uint32_t>(-2), "Low Resolution"},
    {static_cast<std::uint32_t>(-1), "Draft Resolution"},
};

const ValueName kColors[] = {
    {1, "Monochrome"},
    {2, "Color"},
};

const ValueName kDuplexModes[] = {
    {1, "Simplex"},
    {2, "Vertical"},
    {3, "HORIZONTAL"},
};

const ValueName kTrueTypeOptions[] = {
    {1, "Print as Graphics"},
    {2, "Download as Soft Fonts"},
    {3, "Substitute Device Fonts"},
};

// --- Namers ------------------------------------------------------------------

void name_fields(std::uint32_t mask, Note& note) {
  for (const ValueName& bit : kFieldLabels) {
    if ((mask & bit.value) != 0) note.add(bit.text);
  }
  note.joiner = Joiner::Bar;
}

void name_paper_size(std::uint32_t value, Note& note) {
  const auto size = static_cast<std::int32_t>(value);
  if (size > kLastStandardPaperSize) {
    note.add("User Defined");
    return;
  }
  add_name(note, kPaperSizeNames, value);
}

void name_paper_source(std::uint32_t v, Note& n) { add_name(n, kPaperSources, v); }
void name_print_quality(std::uint32_t v, Note& n) { add_name(n, kPrintQualities, v); }
void name_color(std::uint32_t v, Note& n) { add_name(n, kColors, v); }
void name_duplex(std::uint32_t v, Note& n) { add_name(n, kDuplexModes, v); }
void name_true_type(std::uint32_t v, Note& n) { add_name(n, kTrueTypeOptions, v); }

// --- Layout ------------------------------------------------------------------

// The numeric fields after the Device Name, positions from the record's start.
constexpr FieldKind U16 = FieldKind::U16;
constexpr FieldKind S16 = FieldKind::S16;
constexpr Shown Dec = Shown::Decimal;

// The numeric fields after the Device Name, positions from the record's start.
const FieldRow kDeviceModeFields[] = {
    {32, 2, U16, "Spec Version", Shown::Hex0x},
    {34, 2, U16, "Driver Version"},
    {36, 2, U16, "Size"},
    {38, 2, U16, "Driver Extra"},
    {40, 4, FieldKind::U32, "Fields", Dec, name_fields, StyleKey::DeviceModeFields},
    {44, 2, S16, "Orientation"},
    {46, 2, S16, "Paper Size", Dec, name_paper_size},
    {48, 2, S16, "Paper Length"},
    {50, 2, S16, "Paper Width"},
    {52, 2, S16, "Scale"},
    {54, 2, S16, "Copies"},
    {56, 2, S16, "Default Source", Dec, name_paper_source},
    {58, 2, S16, "Print Quality", Dec, name_print_quality},
    {60, 2, S16, "Color", Dec, name_color},
    {62, 2, S16, "Duplex", Dec, name_duplex},
    {64, 2, S16, "Y Resolution"},
    {66, 2, S16, "True Type Option", Dec, name_true_type},
};

const FieldRow kDeviceNameRow = {0, kDeviceNameWidth, FieldKind::Text, "Device Name"};
// The driver's own bytes: the line shows only how many there are.
const FieldRow kReservedRow = {kFixedSize, 0, FieldKind::None, "Reserved"};


}  // namespace

std::span<const FieldTable> device_mode_tables() {
  static const FieldTable tables[] = {
      {"device name", {&kDeviceNameRow, 1}, 0, kDeviceNameWidth},
      {"device mode", kDeviceModeFields, kDeviceNameWidth, kFixedSize},
      {"driver bytes", {&kReservedRow, 1}, kFixedSize, kFixedSize},
  };
  return tables;
}

void decode_device_mode(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);

  // Device Name: up to its NUL within its 32 bytes, or to the end of the data.
  // The line always shows, and the offset always moves by, the full width.
  if (bytes.size() == 0) return;
  emit_sized(sink, kDeviceNameRow, offset, kDeviceNameWidth, bytes.text(0, kDeviceNameWidth),
             bytes.bytes(0, kDeviceNameWidth));
  offset += kDeviceNameWidth;

  if (!emit_fields(sink, bytes, 0, kDeviceModeFields, offset)) return;

  // The driver's own bytes: one line with their count, none of them read.
  static_assert(kDriverExtraPos + 2 <= kFixedSize, "Driver Extra lies inside the fields handed on");
  const unsigned driver_extra = bytes.u16(kDriverExtraPos);
  if (driver_extra == 0) return;
  emit_sized(sink, kReservedRow, offset, driver_extra, {}, bytes.bytes(kFixedSize, driver_extra));
  offset += driver_extra;
}

}  // namespace kalvero
