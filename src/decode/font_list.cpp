// Options, slot 0 (Font): the record's data is a list of LOGFONT entries of
// 50 bytes each, with no count; bytes after the last whole entry are not
// shown. Every field is one dump line, most numeric fields named with the
// words of the Windows font constants.
#include <span>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {
namespace {

constexpr std::uint32_t kEntrySize = 50;
constexpr std::uint32_t kFaceNamePos = 18;
constexpr std::uint32_t kFaceNameWidth = 32;

// Weights are named only at the multiples of 100 up to 900.
const ValueName kWeightNames[] = {
    {0, "Don't Care"}, {100, "Thin"},   {200, "Extra Light"}, {300, "Light"},      {400, "Normal"},
    {500, "Medium"},   {600, "Semi Bold"}, {700, "Bold"},     {800, "Extra Bold"}, {900, "Heavy"},
};

const ValueName kCharSetNames[] = {
    {0, "ANSI"},      {1, "DEFAULT"},         {2, "SYMBOL"}, {128, "SHIFTJIS"},
    {129, "HANGEUL"}, {136, "CHINESE BIG 5"}, {255, "OEM"},
};

const ValueName kOutPrecisionNames[] = {
    {0, "Default"},   {1, "String"}, {2, "Character"}, {3, "Stroke"},
    {4, "True Type"}, {5, "Device"}, {6, "Raster"},    {7, "True Type Only"},
};

// The whole byte is compared: combinations of these flags have no name.
const ValueName kClipPrecisionNames[] = {
    {0, "Default"},    {1, "Character"},         {2, "Stroke"},    {15, "Mask"},
    {16, "LH Angles"}, {32, "True Type Always"}, {128, "Embedded"},
};

const ValueName kQualityNames[] = {
    {0, "Default"},
    {1, "Draft"},
    {2, "Proof"},
};

// Pitch and family share one name of two parts, "Fixed & Swiss".
const ValueName kPitchNames[] = {
    {0, "Default"},
    {1, "Fixed"},
    {2, "Variable"},
};

const ValueName kFamilyNames[] = {
    {0, "Don't Care"}, {1, "Roman"},  {2, "Swiss"},
    {3, "Modern"},     {4, "Script"}, {5, "Decorative"},
};

void name_weight(std::uint32_t v, Note& n) { add_name(n, kWeightNames, v); }
void name_char_set(std::uint32_t v, Note& n) { add_name(n, kCharSetNames, v, "UNKNOWN"); }
void name_out_precision(std::uint32_t v, Note& n) { add_name(n, kOutPrecisionNames, v, "Unknown"); }
void name_clip_precision(std::uint32_t v, Note& n) { add_name(n, kClipPrecisionNames, v, "Unknown"); }
void name_quality(std::uint32_t v, Note& n) { add_name(n, kQualityNames, v, "Unknown"); }
void name_pitch_and_family(std::uint32_t v, Note& n) {
  add_name(n, kPitchNames, v & 0x0Fu, "Unknown");
  add_name(n, kFamilyNames, (v >> 4) & 0x0Fu, "Unknown");
  n.joiner = Joiner::And;
}

constexpr FieldKind S16 = FieldKind::S16;
constexpr FieldKind U16 = FieldKind::U16;
constexpr FieldKind U8 = FieldKind::U8;
constexpr Shown Dec = Shown::Decimal;

// The numeric fields of one entry, positions relative to the entry's start.
// The face name follows them at position 18.
const FieldRow kFontEntryRows[] = {
    {0, 2, S16, "Font Height"},
    {2, 2, S16, "Font Width"},
    {4, 2, S16, "Font Escapement"},
    {6, 2, S16, "Font Orientation"},
    {8, 2, U16, "Font Weight", Dec, name_weight, StyleKey::FontWeight},
    {10, 1, U8, "Font Italic"},
    {11, 1, U8, "Font Underline"},
    {12, 1, U8, "Font StrikeOut"},
    {13, 1, U8, "Font CharSet", Dec, name_char_set, StyleKey::FontCharSet},
    {14, 1, U8, "Font OutPrecision", Dec, name_out_precision, StyleKey::FontOutPrecision},
    {15, 1, U8, "Font ClipPrecision", Dec, name_clip_precision, StyleKey::FontClipPrecision},
    {16, 1, U8, "Font Quality", Dec, name_quality, StyleKey::FontQuality},
    {17, 1, U8, "Font Pitch And Family", Dec, name_pitch_and_family},
};

const FieldRow kFaceNameRow = {kFaceNamePos, kFaceNameWidth, FieldKind::Text, "Font Face Name"};

}  // namespace

std::span<const FieldTable> font_list_tables() {
  static const FieldTable tables[] = {
      {"font entry", kFontEntryRows, 0, kFaceNamePos},
      {"font face name", {&kFaceNameRow, 1}, kFaceNamePos, kFaceNamePos + kFaceNameWidth},
  };
  return tables;
}

void decode_font_list(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  const std::uint32_t entries = length / kEntrySize;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint64_t base = std::uint64_t{i} * kEntrySize;
    // Only whole entries are walked, so every field fits.
    sink.begin_group(GroupKind::FontEntry, i);
    emit_fields(sink, bytes, base, kFontEntryRows, offset);
    emit_sized(sink, kFaceNameRow, offset, kFaceNameWidth, bytes.text(base + kFaceNamePos, kFaceNameWidth),
               bytes.bytes(base + kFaceNamePos, kFaceNameWidth));
    offset += kFaceNameWidth;
    sink.end_group();
  }
}

}  // namespace kalvero
