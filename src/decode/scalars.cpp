// Options, slots 24 to 30 and 33 to 35: records that hold a single value (an
// MEID, a packed date or time, the user name, the post office path), each
// printed as one dump line at the running offset. A date or a time takes
// four bytes although its fourth byte is not shown; a record too short for
// its value prints nothing.
#include <span>
#include <string>

#include "decode/field_tables.h"
#include "decode/decoders.h"
#include "decode/field.h"

namespace kalvero {
// The field table, for the tests and for other printers of the record.

namespace {

constexpr std::uint32_t kPackedSize = 4;
constexpr std::uint32_t kUserNameSize = 127;
constexpr std::uint32_t kPostOfficePathSize = 255;

const FieldRow kMeidRows[] = {
    {0, 4, FieldKind::S32, "  %-7lu  4        MEID                    %ld\n"},
};

// Bytes of a packed date or time are signed 8-bit values, widened with their
// sign.
std::int16_t packed_byte(const RecordBytes& bytes, std::uint64_t pos) {
  return static_cast<std::int8_t>(bytes.u8(pos));
}

}  // namespace

std::span<const FieldRow> meid_fields() { return kMeidRows; }

void decode_meid(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  print_fields(out, RecordBytes(data, length), 0, kMeidRows, offset);
}

// Byte 0 the day, byte 1 the month as stored, byte 2 the year minus 1900;
// the four bytes also show as one hexadecimal number.
void decode_date(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (!bytes.holds(0, kPackedSize)) return;
  const int day = packed_byte(bytes, 0);
  const int month = packed_byte(bytes, 1);
  const int year = packed_byte(bytes, 2) + 1900;
  out.printf("  %-7lu  4        Date                    %d/%d/%d   (0x%lx)\n", static_cast<unsigned long>(offset),
             month, day, year, static_cast<unsigned long>(bytes.u32(0)));
  offset += kPackedSize;
}

// Byte 0 the seconds, byte 1 the minutes, byte 2 the hours of a 24-hour
// clock, shown on a 12-hour clock. The hours are compared unsigned, so a
// negative hour falls on the afternoon side and loses 12 more.
void decode_time(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (!bytes.holds(0, kPackedSize)) return;
  const std::int16_t hours = packed_byte(bytes, 2);
  const int minutes = packed_byte(bytes, 1);
  const int seconds = packed_byte(bytes, 0);
  const auto clock_hours = static_cast<std::uint16_t>(hours);
  const unsigned long at = offset;
  if (clock_hours <= 11) {
    out.printf("  %-7lu  4        Time                    %02d:%02d:%02dAM\n", at, int{hours}, minutes, seconds);
  } else {
    const auto shown = static_cast<std::int16_t>(clock_hours > 12 ? hours - 12 : hours);
    out.printf("  %-7lu  4        Time                    %02d:%02d:%02dPM\n", at, int{shown}, minutes, seconds);
  }
  offset += kPackedSize;
}

// The two texts run to their NUL or to the end of the data; the length
// column shows the size of their field, not of the text.
void decode_user_name(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (bytes.size() == 0) return;
  const std::string name(bytes.text(0));
  out.printf("  %-7lu  127      User Name               %s\n", static_cast<unsigned long>(offset), name.c_str());
  offset += kUserNameSize;
}

void decode_post_office_path(Output& out, const std::uint8_t* data, std::uint32_t length, std::uint32_t& offset) {
  const RecordBytes bytes(data, length);
  if (bytes.size() == 0) return;
  const std::string path(bytes.text(0));
  out.printf("  %-7lu  255      Post Office Path        %s\n", static_cast<unsigned long>(offset), path.c_str());
  offset += kPostOfficePathSize;
}

}  // namespace kalvero
