// Options, slot 2 (Printer Device Names): a DEVNAMES structure, four words
// followed by the driver, printer and port names they locate. The words are
// printed first; then each named text, at the running offset, which grows by
// each text's length without its NUL (the offset words only locate them).
#include <span>
#include <string>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {
// The field table, for the tests and for other printers of the record.

namespace {

void annotate_default(Output& out, std::uint32_t v) { out.write(v == 1 ? " (Default Printer)\n" : "\n"); }

const FieldRow kDeviceNamesRows[] = {
    {0, 2, FieldKind::U16, "  %-7lu  2        Driver Offset           %u\n"},
    {2, 2, FieldKind::U16, "  %-7lu  2        Device Offset           %u\n"},
    {4, 2, FieldKind::U16, "  %-7lu  2        Output Offset           %u\n"},
    {6, 2, FieldKind::U16, "  %-7lu  2        Default                 %u", annotate_default},
};

// The texts in the order they are printed: the position of the word that
// locates each, and its line (offset, length, text).
struct NamedText {
  std::uint32_t word_pos;
  const char* format;
};
const NamedText kTexts[] = {
    {0, "  %-7lu  %-6u   Driver                  %s\n"},
    {2, "  %-7lu  %-6u   Device                  %s\n"},
    {4, "  %-7lu  %-6u   Output                  %s\n"},
};

}  // namespace

std::span<const FieldRow> device_names_fields() { return kDeviceNamesRows; }

void decode_device_names(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (!print_fields(out, bytes, 0, kDeviceNamesRows, offset)) return;
  for (const NamedText& t : kTexts) {
    const std::uint16_t pos = bytes.u16(t.word_pos);
    if (pos == 0) continue;
    // A text that starts outside the data ends the record's lines; one that
    // has no NUL runs to the end of the data.
    if (pos >= bytes.size()) return;
    const std::string text(bytes.text(pos));
    const auto n = static_cast<std::uint32_t>(text.size());
    out.printf(t.format, static_cast<unsigned long>(offset), static_cast<unsigned>(n), text.c_str());
    offset += n;
  }
}

}  // namespace kalvero
