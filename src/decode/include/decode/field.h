// The field model every record decoder is built from: bounds-checked access
// to one record's data, field rows that describe a fixed layout, and the
// sink a decoder hands its typed fields to.
//
// A decoder never writes text. It reads each field's bytes, turns them into
// a value of the field's kind and, where the value has a name, the bare words
// of that name, and hands the result to a FieldSink. The printers (text and
// JSON, in the report layer) own every blank, bracket and newline.
//
// The bounds rule shared by every decoder: a field is handed on only when all
// of its bytes lie inside the record's data, and the first field that does
// not ends the decoder's walk of the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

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

  // Bytes pos .. pos + n - 1, cut at the end of the data.
  std::span<const std::uint8_t> bytes(std::uint64_t pos, std::uint64_t n) const;

 private:
  const std::uint8_t* data_;
  std::uint32_t size_;
};

// How a field's bytes are read:
//   U8, S8, U16, S16, U32, S32  a little-endian number of that width and sign
//   S8Widened                   a signed byte widened to 16 bits with its sign,
//                               the 16 bits taken as an unsigned number
//   Text                        bytes up to a NUL
//   Date, Time                  four packed bytes (see packed_date, packed_time)
//   None                        a block whose bytes are not decoded
enum class FieldKind : std::uint8_t { U8, S8, U16, S16, U32, S32, S8Widened, Text, Date, Time, None };

// What a kind reads and what its value is.
struct KindTraits {
  std::uint8_t width;  // the bytes a number, date or time reads: 1, 2 or 4; 0 for texts and blocks
  bool is_signed;      // the bytes are widened to 32 bits with their sign
  bool widened;        // the value is the low 16 bits of the widened bytes, unsigned
  bool number;         // the value is a number and nothing more (no text, date or time)
};
inline constexpr KindTraits kKindTraits[] = {
    {1, false, false, true},   // U8
    {1, true, false, true},    // S8
    {2, false, false, true},   // U16
    {2, true, false, true},    // S16
    {4, false, false, true},   // U32
    {4, true, false, true},    // S32
    {1, true, true, true},     // S8Widened
    {0, false, false, false},  // Text
    {4, false, false, false},  // Date
    {4, false, false, false},  // Time
    {0, false, false, false},  // None
};
static_assert(std::size(kKindTraits) == static_cast<std::size_t>(FieldKind::None) + 1);
constexpr const KindTraits& kind_traits(FieldKind kind) { return kKindTraits[static_cast<std::size_t>(kind)]; }

// How the value of a number is shown.
enum class Shown : std::uint8_t {
  Decimal,    // signed or unsigned as its kind
  Hex,        // hexadecimal digits
  Hex0x,      // hexadecimal digits after "0x"
  Binary,     // every bit, the top one first: 16 digits for U16, 32 for U32
  Quoted,     // a text between double quotes
  IdWithHex,  // a record ID, then its low 16 bits in hexadecimal
};

// The rows whose dump line the text report lays out apart from the others,
// each named for the field it is. What sets each apart (the room before its
// value's name, lines under it that explain the value, a blank line after
// it) is the report layer's text style table; every other row is Plain.
enum class StyleKey : std::uint8_t {
  Plain,
  FontWeight,
  FontCharSet,
  FontOutPrecision,
  FontClipPrecision,
  FontQuality,
  DeviceModeFields,
  MonitorSize,
  ControlRecordLength,
  ControlClass,
  ControlId,
  WindowStatus,
  ColumnType,
  SortOrder,
  PaneStyle,
  SliderType,
  SliderStyle,
};
inline constexpr std::size_t kStyleKeyCount = static_cast<std::size_t>(StyleKey::SliderStyle) + 1;

// How the words of a name with several parts are joined.
enum class Joiner : std::uint8_t { And, Bar, SpacedBar };

inline constexpr std::size_t kMaxNoteParts = 12;

// The name of a value: its words, bare, in one or more parts. Only the
// first `count` parts are set; the others are left as they are, because a
// note is made for every field and most have no name.
struct Note {
  Note() {}  // NOLINT: leaves `parts` unset on purpose
  const char* parts[kMaxNoteParts];
  std::uint8_t count = 0;
  Joiner joiner = Joiner::And;
  void add(const char* part) {
    if (count < kMaxNoteParts) parts[count++] = part;
  }
};

// A value and its name.
struct ValueName {
  std::uint32_t value;
  const char* text;
};
const ValueName* find_value_name(std::span<const ValueName> names, std::uint32_t value);
const char* lookup_name(std::span<const ValueName> names, std::uint32_t value, const char* fallback);
// Adds the name of `value`, or `fallback` when it has none (nothing when the
// fallback is nullptr).
void add_name(Note& note, std::span<const ValueName> names, std::uint32_t value, const char* fallback = nullptr);

// Fills the note of a value; the value comes as its 32-bit pattern, signed
// kinds sign-extended.
using Namer = void (*)(std::uint32_t value, Note& note);

// The length of a NUL-terminated text; in a constant expression, so a
// table's rows are still made when the program is compiled.
constexpr std::size_t text_length(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// The blanks before a text's first other character, and its length without
// the blanks at either end.
constexpr std::size_t leading_blanks(const char* text) {
  std::size_t n = 0;
  while (text[n] == ' ') ++n;
  return n;
}
constexpr std::size_t trimmed_length(const char* text) {
  const std::size_t lead = leading_blanks(text);
  std::size_t end = text_length(text);
  while (end > lead && text[end - 1] == ' ') --end;
  return end - lead;
}

// One field of a fixed layout. `pos` is the field's position in the data,
// relative to the base the row is walked from; `size` is the field's width:
// the length the dump shows, the bytes that must lie inside the data and the
// running offset's advance.
struct FieldRow {
  std::uint32_t pos;
  std::uint8_t size;
  FieldKind kind;
  const char* label;                 // the field's description
  Shown shown = Shown::Decimal;
  Namer name = nullptr;
  StyleKey style = StyleKey::Plain;  // the row's entry in the text report's style table
  // The description's length, worked out with the row (for a table's row,
  // when the program is compiled), so the printer need not count it per line.
  std::size_t label_size = text_length(label);
  // The description without the blanks around it: the field's name in a
  // document. Worked out with the row, as label_size is.
  std::size_t name_lead = leading_blanks(label);
  std::size_t name_size = trimmed_length(label);
  std::string_view bare_label() const { return std::string_view(label + name_lead, name_size); }
};

// One field as a decoder hands it on.
struct Field {
  const FieldRow* row = nullptr;
  std::uint32_t offset = 0;          // the file offset the dump shows for it
  std::uint32_t length = 0;          // the length the dump shows
  std::int64_t number = 0;           // numbers, dates and times: the value as shown
  std::string_view text;             // texts: the bytes up to the NUL
  std::span<const std::uint8_t> raw; // the field's bytes inside the data
  Note note;
};

// The parts of a record's data that hold lists of entries, and the entries
// of the structures around the records that make one line of their report
// each (see decode/headers.h).
enum class GroupKind : std::uint8_t {
  FontEntry,
  Control,
  ControlText,
  Pane,
  Slider,
  Column,
  IndexEntry,
  Slot,
  DeletedRecord,
};

// Where a decoder's fields go.
class FieldSink {
 public:
  virtual ~FieldSink() = default;
  virtual void field(const Field& f) = 0;
  // Every group that is opened is closed before the decoder returns; groups
  // do not nest.
  virtual void begin_group(GroupKind kind, std::uint32_t index) = 0;
  virtual void end_group() = 0;
};

// The bytes at pos as their kind reads them, a 32-bit pattern with signed
// kinds widened with their sign: what namers get. The caller has checked the
// bounds for the kind's width.
inline std::uint32_t read_pattern(const RecordBytes& data, std::uint64_t pos, FieldKind kind) {
  const KindTraits& t = kind_traits(kind);
  std::uint32_t v;
  switch (t.width) {
    case 1:
      v = data.u8(pos);
      break;
    case 2:
      v = data.u16(pos);
      break;
    case 4:
      return data.u32(pos);
    default:
      return 0;
  }
  if (!t.is_signed) return v;
  const unsigned shift = 32 - 8u * t.width;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v << shift) >> shift);
}

// The number a pattern of the kind holds: the value its line shows.
inline std::int64_t number_of(std::uint32_t pattern, FieldKind kind) {
  const KindTraits& t = kind_traits(kind);
  if (t.widened) return static_cast<std::uint16_t>(pattern);
  if (t.is_signed) return static_cast<std::int32_t>(pattern);
  return pattern;
}

// The number a row's bytes hold, as its line shows it (the caller has checked
// the bounds).
inline std::int64_t read_number(const RecordBytes& data, std::uint64_t pos, FieldKind kind) {
  return number_of(read_pattern(data, pos, kind), kind);
}

// The field of one row at file offset `offset`; false, leaving `f` as it
// was, when the field's bytes are not all inside the data.
bool read_field(const RecordBytes& data, std::uint64_t base, const FieldRow& row, std::uint32_t offset, Field& f);

// Hands one row on at the running offset and advances it by row.size. Returns
// false, handing nothing on, when the field's bytes are not all inside the
// data.
bool emit_field(FieldSink& sink, const RecordBytes& data, std::uint64_t base, const FieldRow& row,
                std::uint32_t& offset);

// Hands the rows on in order; stops at, and returns false for, the first row
// that does not fit.
bool emit_fields(FieldSink& sink, const RecordBytes& data, std::uint64_t base, std::span<const FieldRow> rows,
                 std::uint32_t& offset);

// Hands on a value worked out from the bytes rather than read from them (a
// table's length, a record's position): a field of no bytes of its own.
void emit_value(FieldSink& sink, const FieldRow& row, std::uint32_t offset, std::int64_t number);

// Hands on a text field or a block whose length is known only at run time.
void emit_sized(FieldSink& sink, const FieldRow& row, std::uint32_t offset, std::uint32_t length,
                std::string_view text, std::span<const std::uint8_t> raw);

// A packed date (byte 0 the day, byte 1 the month, byte 2 the year minus
// 1900, each a signed byte) as "month/day/year"; a packed time (byte 0 the
// seconds, 1 the minutes, 2 the hours of a 24-hour clock) as "hh:mm:ssAM" on
// a 12-hour clock. Both write into `out` and return the text's length.
std::size_t packed_date(std::uint32_t value, char (&out)[32]);
std::size_t packed_time(std::uint32_t value, char (&out)[32]);

}  // namespace kalvero
