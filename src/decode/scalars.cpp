// Options, slots 24 to 30 and 33 to 35: records that hold a single value (an
// MEID, a packed date or time, the user name, the post office path), each
// handed on as one field at the running offset. A date or a time takes four
// bytes although its fourth byte is not shown; a record too short for its
// value has no field.
#include <span>
#include <string_view>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {

namespace {

constexpr std::uint32_t kPackedSize = 4;
constexpr std::uint32_t kUserNameSize = 127;
constexpr std::uint32_t kPostOfficePathSize = 255;

const FieldRow kMeidRows[] = {
    {0, 4, FieldKind::S32, "MEID"},
};
const FieldRow kDateRow = {0, kPackedSize, FieldKind::Date, "Date"};
const FieldRow kTimeRow = {0, kPackedSize, FieldKind::Time, "Time"};
const FieldRow kUserNameRow = {0, kUserNameSize, FieldKind::Text, "User Name"};
const FieldRow kPostOfficePathRow = {0, kPostOfficePathSize, FieldKind::Text, "Post Office Path"};

// The two texts run to their NUL or to the end of the data; the length shows
// the size of their field, not of the text.
void decode_text(FieldSink& sink, const FieldRow& row, const std::uint8_t* data, std::uint32_t length,
                 std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (bytes.size() == 0) return;
  const std::string_view text = bytes.text(0);
  emit_sized(sink, row, offset, row.size, text, bytes.bytes(0, text.size()));
  offset += row.size;
}

}  // namespace

std::span<const FieldTable> scalar_tables() {
  static const FieldTable tables[] = {
      {"MEID", kMeidRows, 0, 4},
      {"date", {&kDateRow, 1}, 0, kPackedSize},
      {"time", {&kTimeRow, 1}, 0, kPackedSize},
      {"user name", {&kUserNameRow, 1}, 0, kUserNameSize},
      {"post office path", {&kPostOfficePathRow, 1}, 0, kPostOfficePathSize},
  };
  return tables;
}

void decode_meid(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  emit_fields(sink, RecordBytes(data, length), 0, kMeidRows, offset);
}

// A date or a time takes four bytes; the printers show it from its value.
void decode_date(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  emit_field(sink, RecordBytes(data, length), 0, kDateRow, offset);
}

void decode_time(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  emit_field(sink, RecordBytes(data, length), 0, kTimeRow, offset);
}

void decode_user_name(FieldSink& sink, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  decode_text(sink, kUserNameRow, data, length, offset);
}

void decode_post_office_path(FieldSink& sink, const std::uint8_t* data, std::uint32_t length,
                             std::uint32_t& offset) {
  decode_text(sink, kPostOfficePathRow, data, length, offset);
}

}  // namespace kalvero
