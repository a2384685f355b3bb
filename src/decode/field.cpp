/*
 * Turns raw record bytes into Field values and hands them to a FieldSink. Table-driven decoders
 * call emit_fields, which goes row by row through emit_field and read_field, moving the running
 * offset past each field shown and stopping at the first that doesn't fit. Texts and computed
 * values go through emit_sized and emit_value instead, which leave the offset to the caller. The
 * text and byte views point into the record's data, so that data must outlive their use.
 */
#include "decode/field.h"

#include <cstdio>
#include <cstring>

namespace kalvero {

// A max_width of 0 means no limit but the end of the data. The NUL isn't part of the result, and a
// text without one fills the whole limit.
std::string_view RecordBytes::text(std::uint64_t pos, std::uint64_t max_width) const {
  if (pos >= size_) return {};
  std::uint64_t limit = size_ - pos;
  if (max_width != 0 && max_width < limit) limit = max_width;
  const auto* start = data_ + pos;
  const void* nul = std::memchr(start, 0, static_cast<std::size_t>(limit));
  std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start)
                      : static_cast<std::size_t>(limit);
  return std::string_view(reinterpret_cast<const char*>(start), n);
}

// Clips to what is there, so the span can be shorter than asked: 100 bytes wanted at position 68
// of a 108-byte record give 40.
std::span<const std::uint8_t> RecordBytes::bytes(std::uint64_t pos, std::uint64_t n) const {
  if (pos >= size_) return {};
  const std::uint64_t left = size_ - pos;
  return {data_ + pos, static_cast<std::size_t>(n < left ? n : left)};
}

const ValueName* find_value_name(std::span<const ValueName> names, std::uint32_t value) {
  for (const ValueName& n : names) {
    if (n.value == value) return &n;
  }
  return nullptr;
}

const char* lookup_name(std::span<const ValueName> names, std::uint32_t value, const char* fallback) {
  const ValueName* n = find_value_name(names, value);
  return n != nullptr ? n->text : fallback;
}

void add_name(Note& note, std::span<const ValueName> names, std::uint32_t value, const char* fallback) {
  const ValueName* n = find_value_name(names, value);
  if (n != nullptr) {
    note.add(n->text);
  } else if (fallback != nullptr) {
    note.add(fallback);
  }
}

bool read_field(const RecordBytes& data, std::uint64_t base, const FieldRow& row, std::uint32_t offset, Field& f) {
  const std::uint64_t pos = base + row.pos;
  // A field is as wide as its length column, even where its value is read
  // from fewer bytes.
  const unsigned width = kind_traits(row.kind).width;
  // Nothing in f is set before this check, so a failed read leaves it untouched.
  if (!data.holds(pos, row.size > width ? row.size : width)) return false;
  f.row = &row;
  f.offset = offset;
  f.length = row.size;
  f.raw = std::span<const std::uint8_t>(data.data() + pos, row.size);
  const std::uint32_t pattern = read_pattern(data, pos, row.kind);
  f.number = number_of(pattern, row.kind);
  // The namer gets the bit pattern, not the signed number, which is why name tables store negative
  // values cast to unsigned.
  if (row.name != nullptr) row.name(pattern, f.note);
  return true;
}

bool emit_field(FieldSink& sink, const RecordBytes& data, std::uint64_t base, const FieldRow& row,
                std::uint32_t& offset) {
  Field f;
  if (!read_field(data, base, row, offset, f)) return false;
  sink.field(f);
  offset += row.size;
  return true;
}

bool emit_fields(FieldSink& sink, const RecordBytes& data, std::uint64_t base, std::span<const FieldRow> rows,
                 std::uint32_t& offset) {
  for (const FieldRow& row : rows) {
    if (!emit_field(sink, data, base, row, offset)) return false;
  }
  return true;
}

void emit_value(FieldSink& sink, const FieldRow& row, std::uint32_t offset, std::int64_t number) {
  Field f;
  f.row = &row;
  f.offset = offset;
  f.number = number;
  sink.field(f);
}

void emit_sized(FieldSink& sink, const FieldRow& row, std::uint32_t offset, std::uint32_t length,
                std::string_view text, std::span<const std::uint8_t> raw) {
  Field f;
  f.row = &row;
  f.offset = offset;
  f.length = length;
  f.text = text;
  f.raw = raw;
  sink.field(f);
}

namespace {

// Bytes of a packed date or time are signed 8-bit values, widened with their
// sign.
int packed_byte(std::uint32_t value, unsigned index) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(value >> (8 * index)));
}

// snprintf returns the length it wanted, or a negative value on error; this turns it into the
// count of characters really in the 32-byte buffer, at most 31.
std::size_t cut(int n) { return n < 0 ? 0 : static_cast<std::size_t>(n) < 32 ? static_cast<std::size_t>(n) : 31; }

}  // namespace

// The low byte is the day, then month, then years since 1900: 0x005F0C19 gives 25, 12 and 95,
// shown as "12/25/1995".
std::size_t packed_date(std::uint32_t value, char (&out)[32]) {
  const int day = packed_byte(value, 0);
  const int month = packed_byte(value, 1);
  const int year = packed_byte(value, 2) + 1900;
  return cut(std::snprintf(out, sizeof out, "%d/%d/%d", month, day, year));
}

// The hours are compared unsigned, so a negative hour falls on the afternoon
// side and loses 12 more.
std::size_t packed_time(std::uint32_t value, char (&out)[32]) {
  const auto hours = static_cast<std::int16_t>(packed_byte(value, 2));
  const int minutes = packed_byte(value, 1);
  const int seconds = packed_byte(value, 0);
  const auto clock_hours = static_cast<std::uint16_t>(hours);
  if (clock_hours <= 11) {
    return cut(std::snprintf(out, sizeof out, "%02d:%02d:%02dAM", int{hours}, minutes, seconds));
  }
  // Noon stays 12 and 13 becomes 1, while midnight took the branch above and shows as 00 with AM.
  const auto shown = static_cast<std::int16_t>(clock_hours > 12 ? hours - 12 : hours);
  return cut(std::snprintf(out, sizeof out, "%02d:%02d:%02dPM", int{shown}, minutes, seconds));
}

}  // namespace kalvero
