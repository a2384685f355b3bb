// Options, slot 2 (Printer Device Names): a DEVNAMES structure, four words
// followed by the driver, printer and port names they locate. The words are
// handed on first; then each named text, at the running offset, which grows by
// each text's length without its NUL (the offset words only locate them).
#include <span>
#include <string_view>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {

namespace {

void name_default(std::uint32_t v, Note& n) {
  if (v == 1) n.add("Default Printer");
}

constexpr FieldKind U16 = FieldKind::U16;

const FieldRow kDeviceNamesRows[] = {
    {0, 2, U16, "Driver Offset"},
    {2, 2, U16, "Device Offset"},
    {4, 2, U16, "Output Offset"},
    {6, 2, U16, "Default", Shown::Decimal, name_default},
};

// The texts in the order they are shown: the position of the word that
// locates each, and its row.
struct NamedText {
  std::uint32_t word_pos;
  FieldRow row;
};
const NamedText kTexts[] = {
    {0, {0, 0, FieldKind::Text, "Driver"}},
    {2, {0, 0, FieldKind::Text, "Device"}},
    {4, {0, 0, FieldKind::Text, "Output"}},
};

}  // namespace

std::span<const FieldTable> device_names_tables() {
  static const FieldTable tables[] = {
      {"device name offsets", kDeviceNamesRows, 0, 8},
      {"driver", {&kTexts[0].row, 1}, 0, 0},
      {"device", {&kTexts[1].row, 1}, 0, 0},
      {"output", {&kTexts[2].row, 1}, 0, 0},
  };
  return tables;
}

void decode_device_names(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (!emit_fields(sink, bytes, 0, kDeviceNamesRows, offset)) return;
  for (const NamedText& t : kTexts) {
    const std::uint16_t pos = bytes.u16(t.word_pos);
    if (pos == 0) continue;
    // A text that starts outside the data ends the record's fields; one that
    // has no NUL runs to the end of the data.
    if (pos >= bytes.size()) return;
    const std::string_view text = bytes.text(pos);
    const auto n = static_cast<std::uint32_t>(text.size());
    emit_sized(sink, t.row, offset, n, text, bytes.bytes(pos, n));
    offset += n;
  }
}

}  // namespace kalvero
