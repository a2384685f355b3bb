// Options, slot 0 (Font): the record's data is a list of LOGFONT entries of
// 50 bytes each, with no count; bytes after the last whole entry are not
// shown. Every field is one dump line, most numeric fields named with the
// words of the Windows font constants.
#include <span>
#include <string>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {
// The field table, for the tests and for other printers of the record.

namespace {

constexpr std::uint32_t kEntrySize = 50;
constexpr std::uint32_t kFaceNamePos = 18;
constexpr std::uint32_t kFaceNameWidth = 32;

// Weights are named only at the multiples of 100 up to 900.
const ValueName kWeightNames[] = {
    {0, "  (Don't Care)\n"}, {100, "  (Thin)\n"},      {200, "  (Extra Light)\n"}, {300, "  (Light)\n"},
    {400, "  (Normal)\n"},   {500, "  (Medium)\n"},    {600, "  (Semi Bold)\n"},   {700, "  (Bold)\n"},
    {800, "  (Extra Bold)\n"}, {900, "  (Heavy)\n"},
};

const ValueName kCharSetNames[] = {
    {0, "  (ANSI)\n"},       {1, "  (DEFAULT)\n"},         {2, "  (SYMBOL)\n"}, {128, "  (SHIFTJIS)\n"},
    {129, "  (HANGEUL)\n"},  {136, "  (CHINESE BIG 5)\n"}, {255, "  (OEM)\n"},
};

const ValueName kOutPrecisionNames[] = {
    {0, "  (Default)\n"}, {1, "  (String)\n"}, {2, "  (Character)\n"}, {3, "  (Stroke)\n"},
    {4, "  (True Type)\n"}, {5, "  (Device)\n"}, {6, "  (Raster)\n"}, {7, "  (True Type Only)\n"},
};

// The whole byte is compared: combinations of these flags have no name.
const ValueName kClipPrecisionNames[] = {
    {0, "  (Default)\n"},    {1, "  (Character)\n"},       {2, "  (Stroke)\n"},    {15, "  (Mask)\n"},
    {16, "  (LH Angles)\n"}, {32, "  (True Type Always)\n"}, {128, "  (Embedded)\n"},
};

const ValueName kQualityNames[] = {
    {0, "  (Default)\n"},
    {1, "  (Draft)\n"},
    {2, "  (Proof)\n"},
};

// Pitch and family share one parenthesis: the pitch text opens it, the
// family text closes it and ends the line.
const ValueName kPitchNames[] = {
    {0, " (Default & "},
    {1, " (Fixed & "},
    {2, " (Variable & "},
};

const ValueName kFamilyNames[] = {
    {0, "Don't Care)\n"}, {1, "Roman)\n"},  {2, "Swiss)\n"},
    {3, "Modern)\n"},     {4, "Script)\n"}, {5, "Decorative)\n"},
};

void annotate_weight(Output& out, std::uint32_t v) { out.write(lookup_name(kWeightNames, v, "\n")); }
void annotate_char_set(Output& out, std::uint32_t v) {
  out.write(lookup_name(kCharSetNames, v, "  (UNKNOWN)\n"));
}
void annotate_out_precision(Output& out, std::uint32_t v) {
  out.write(lookup_name(kOutPrecisionNames, v, "  (Unknown)\n"));
}
void annotate_clip_precision(Output& out, std::uint32_t v) {
  out.write(lookup_name(kClipPrecisionNames, v, "  (Unknown)\n"));
}
void annotate_quality(Output& out, std::uint32_t v) { out.write(lookup_name(kQualityNames, v, "  (Unknown)\n")); }
void annotate_pitch_and_family(Output& out, std::uint32_t v) {
  out.write(lookup_name(kPitchNames, v & 0x0Fu, " (Unknown & "));
  out.write(lookup_name(kFamilyNames, (v >> 4) & 0x0Fu, "Unknown)\n"));
}

// The numeric fields of one entry, positions relative to the entry's start.
// The face name follows them at position 18.
const FieldRow kFontEntryRows[] = {
    {0, 2, FieldKind::S16, "  %-7lu  2        Font Height             %d\n"},
    {2, 2, FieldKind::S16, "  %-7lu  2        Font Width              %d\n"},
    {4, 2, FieldKind::S16, "  %-7lu  2        Font Escapement         %d\n"},
    {6, 2, FieldKind::S16, "  %-7lu  2        Font Orientation        %d\n"},
    {8, 2, FieldKind::U16, "  %-7lu  2        Font Weight             %u", annotate_weight},
    {10, 1, FieldKind::U8, "  %-7lu  1        Font Italic             %u\n"},
    {11, 1, FieldKind::U8, "  %-7lu  1        Font Underline          %u\n"},
    {12, 1, FieldKind::U8, "  %-7lu  1        Font StrikeOut          %u\n"},
    {13, 1, FieldKind::U8, "  %-7lu  1        Font CharSet            %u", annotate_char_set},
    {14, 1, FieldKind::U8, "  %-7lu  1        Font OutPrecision       %u", annotate_out_precision},
    {15, 1, FieldKind::U8, "  %-7lu  1        Font ClipPrecision      %u", annotate_clip_precision},
    {16, 1, FieldKind::U8, "  %-7lu  1        Font Quality            %u", annotate_quality},
    {17, 1, FieldKind::U8, "  %-7lu  1        Font Pitch And Family   %u", annotate_pitch_and_family},
};

}  // namespace

std::span<const FieldRow> font_entry_fields() { return kFontEntryRows; }

void decode_font_list(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  const std::uint32_t entries = length / kEntrySize;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint64_t base = std::uint64_t{i} * kEntrySize;
    if (i != 0) out.write("\n");
    // Only whole entries are walked, so every field fits.
    if (!print_fields(out, bytes, base, kFontEntryRows, offset)) return;
    const std::string face(bytes.text(base + kFaceNamePos, kFaceNameWidth));
    out.printf("  %-7lu  %-6u   Font Face Name          %s\n", static_cast<unsigned long>(offset),
               static_cast<unsigned>(kFaceNameWidth), face.c_str());
    offset += kFaceNameWidth;
  }
}

}  // namespace kalvero
