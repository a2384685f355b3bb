// The pieces every record decoder is built from: bounds-checked access to one
// record's data, and field tables walked by one loop that prints dump lines.
//
// A dump line is "  <offset>  <length> <description> <value><annotation>\n".
// The decoders keep their line formats verbatim in their field tables; the
// running offset goes first ("%-7lu"), the field's value second.
//
// The bounds rule shared by every decoder: a field is printed only when all of
// its bytes lie inside the record's data, and the first field that does not
// ends the decoder's output for the record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "io/output.h"

namespace kalvero {

// One record's data bytes, exactly as many as were read from the file.
class RecordBytes {
 public:
  RecordBytes(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}

  std::uint32_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }

  // True when bytes pos .. pos + n - 1 all lie inside the data. Positions are
  // plain 64-bit sums, so nothing wraps back into the data.
  bool holds(std::uint64_t pos, std::uint64_t n) const {
    return pos <= size_ && n <= size_ - pos;
  }

  // The readers below expect holds(pos, width) to be true.
  std::uint8_t u8(std::uint64_t pos) const { return data_[pos]; }
  std::uint16_t u16(std::uint64_t pos) const {
    return static_cast<std::uint16_t>(data_[pos] | (data_[pos + 1] << 8));
  }
  std::int16_t s16(std::uint64_t pos) const { return static_cast<std::int16_t>(u16(pos)); }
  std::uint32_t u32(std::uint64_t pos) const {
    return static_cast<std::uint32_t>(data_[pos]) | (static_cast<std::uint32_t>(data_[pos + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[pos + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[pos + 3]) << 24);
  }
  std::int32_t s32(std::uint64_t pos) const { return static_cast<std::int32_t>(u32(pos)); }

  // The text starting at pos: up to its NUL, at most max_width bytes (0 means
  // no fixed width), and never past the end of the data. Expects pos < size().
  std::string_view text(std::uint64_t pos, std::uint64_t max_width = 0) const;

 private:
  const std::uint8_t* data_;
  std::uint32_t size_;
};

// How a field's bytes are read and handed to its format:
//   U8, U16 -> unsigned int  ("%u", "%x", "%04x")
//   S8      -> int           ("%d"), a byte read as signed
//   S16     -> int           ("%d")
//   U32     -> unsigned long ("%lu", "%lx")
//   S32     -> long          ("%ld")
enum class FieldKind : std::uint8_t { U8, S8, U16, S16, U32, S32 };

// Prints the annotation that names a value, ending the line ("  (Bold)\n", or
// "\n" alone when the value has no name).
using Annotator = void (*)(Output& out, std::uint32_t value);

// One dump line of a fixed layout. `pos` is the field's position in the data,
// relative to the base the table is walked from; `size` is the field's width,
// the number in the line's length column and the running offset's advance.
// `format` takes the running offset and then the value; without an annotator
// it ends with "\n" itself.
struct FieldRow {
  std::uint32_t pos;
  std::uint8_t size;
  FieldKind kind;
  const char* format;
  Annotator annotate = nullptr;
};

// Reads a field's value as its kind says (the caller has checked bounds). The
// value comes back as the 32-bit pattern; signed kinds are sign-extended.
std::uint32_t read_field(const RecordBytes& data, std::uint64_t pos, FieldKind kind);

// Prints one row at the running offset and advances it by row.size. Returns
// false, printing nothing, when the field's bytes are not all inside the data.
bool print_field(Output& out, const RecordBytes& data, std::uint64_t base, const FieldRow& row,
                 std::uint32_t& offset);

// Prints the rows in order; stops at, and returns false for, the first row
// that does not fit.
bool print_fields(Output& out, const RecordBytes& data, std::uint64_t base,
                  std::span<const FieldRow> rows, std::uint32_t& offset);

// Checks that a row's format takes exactly "%-7lu" and then one conversion
// matching its kind; used by the tests over every field table.
bool field_row_is_consistent(const FieldRow& row);

// Value names: a sorted-or-not list of (value, text) pairs with a fallback.
struct ValueName {
  std::uint32_t value;
  const char* text;
};
const char* lookup_name(std::span<const ValueName> names, std::uint32_t value, const char* fallback);

}  // namespace kalvero
