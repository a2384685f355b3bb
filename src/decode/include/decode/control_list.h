// The control list of an option dialog's record: a Record Length word, a
// table of 8-byte control entries, then the extended data area holding the
// controls' texts. The fixed lines are kept here as tables so that every
// printer of the record walks the same layout.
#pragma once

#include <cstdint>

#include "decode/field.h"

namespace kalvero {

inline constexpr std::uint32_t kControlTableStart = 2;  // data offset of entry 0
inline constexpr std::uint32_t kControlEntrySize = 8;
inline constexpr std::uint8_t kStandardControlClass = 0x80;
inline constexpr std::uint8_t kTextControlClass = 0x81;  // always has text

// Data offset 0.
extern const FieldRow kControlRecordLengthRow;
// An entry's first three fields, at entry offsets 0, 2 and 4; the reserved
// bytes at 1 and 5 are no fields of their own.
extern const FieldRow kControlEntryRows[3];
// An entry's last field, at entry offset 6: its value, or where its text lies.
extern const FieldRow kControlDataRow;
extern const FieldRow kControlOffsetToDataRow;

// An entry has text when it gives a text length or is of the text class.
inline bool control_has_text(std::uint8_t control_class, std::uint8_t text_length) {
  return text_length != 0 || control_class == kTextControlClass;
}

// The name of a control by its ID, when it has one.
void name_control(std::uint16_t id, Note& note);

}  // namespace kalvero
