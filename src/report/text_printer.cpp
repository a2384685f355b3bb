#include "report/text_printer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "format/catalog.h"
#include "format/text_bytes.h"
#include "report/field_lines.h"
#include "report/plan_words.h"
#include "report/repair.h"
#include "report/text_style.h"

namespace kalvero {

namespace {

constexpr const char* kDigitPairs = output_detail::kPairs;

// --- The run -------------------------------------------------------------------

// Its last words come from the message table (report/messages.h).
constexpr const char* kBanner = "KALVERO version " KALVERO_VERSION " - Dorvel configuration file utility\n\n";
constexpr const char* kViewing = "Viewing: %s\n\n";
constexpr const char* kChecking = "Checking: %s\n\n";
// A dry run's plan: its title, then each change with the bytes it finds and
// leaves, the first kPlanBytesShown of each.
constexpr const char* kPlanTitle = "Plan for %s: %lu change(s), %lu byte(s)\n\n";
constexpr const char* kPlanChange = "  %-8lu %-5lu %s: %s\n";
constexpr const char* kPlanBytes = "           old %s\n           new %s\n";
constexpr std::size_t kPlanBytesShown = 16;
constexpr const char* kRepairing = "Repairing: %s\n\n";
constexpr const char* kChanging = "Changing: %s\n\n";

// --- The dump line ----------------------------------------------------------------
//
// "  <offset>  <length>   <description>           <value><note>\n": the offset
// in 7 columns, the length in 6, the description in 24 (a field without a
// value shows its description alone), all left-justified.
constexpr std::size_t kOffsetWidth = 7;
constexpr std::size_t kLengthWidth = 6;
constexpr std::size_t kLabelWidth = 24;
// Where the value starts; a field's explaining lines start there too.
constexpr std::size_t kValueColumn = 2 + kOffsetWidth + 2 + kLengthWidth + 3 + kLabelWidth;
// Room for the numbers before the description (a value's room is
// TextPrinter::kValueRoom: at most 32 binary digits, or a signed number and
// its hexadecimal, or a short text).
constexpr std::size_t kNumbersRoom = 2 + kMaxDigits + 2 + kMaxDigits + 3;
// A description up to this long goes into the same room as the numbers.
constexpr std::size_t kMaxLabelInPlace = 256;
static_assert(kNumbersRoom + kMaxLabelInPlace + TextPrinter::kValueRoom + 1 <= Output::kMaxRoom);

constexpr const char* kRule =
    "================================================================================\n";
constexpr const char* kColumns =
    "  OFFSET   LENGTH   DESCRIPTION             VALUE\n"
    "  ______   ______   ___________             ____________________\n";
constexpr const char* kHeaderRecord = "HEADER RECORD\n";
constexpr const char* kDataRecord = "DATA RECORD\n";
constexpr const char* kTitle = "%s (%s)";

// --- The structure report -------------------------------------------------------

constexpr const char* kHeaderTitle = "Header Record\n";
constexpr const char* kHeaderLength = "  Header Record Length: %d\n";
constexpr const char* kHeaderColumns =
    "    Pos     Len   Item               Value\n"
    "    ______  ____  _________________  _____\n";
constexpr const char* kIndexColumns =
    "\n"
    "    Group Index Table\n"
    "    Pos     Len   Group              Value\n"
    "    ______  ____  _________________  _____\n";
constexpr const char* kHeaderEnd = "    ___\n    116\n\f";

constexpr const char* kTableHeadingPaired = "%s Record / %s Record\n";
constexpr const char* kTableHeadingSingle = "%s Record Information\n";
constexpr const char* kTableLength = "  %s Record Length: %ld\n";
constexpr const char* kSlotHeading =
    "    Pos     Len   Type                                  Offset  Length\n"
    "    ______  ____  ____________________________________  ______  ______\n";
constexpr const char* kTableEnd = "    ___\n    %d\n\f";

// A line of either section: "    <pos>   <len>  <label>  <value>", the
// position left-justified in 5 columns and 3 blanks, the length in 4 and 2,
// the label in the section's width and 2. A line of two fields (an index
// entry, a slot) shows the lengths of the fields read from the file joined
// by '+', and the second value after the first's column.
struct ColumnStyle {
  std::size_t label_width;
  std::size_t first_value_width;
  std::size_t after_first_value;  // the blanks after the first value's column
  bool second_named;              // the second value follows its label and '=' ("Length=776")
};
constexpr std::size_t kPositionWidth = 5;
constexpr std::size_t kAfterPosition = 3;
constexpr std::size_t kSizeWidth = 4;
constexpr std::size_t kAfterSize = 2;
constexpr std::size_t kAfterLabel = 2;
constexpr ColumnStyle kHeaderStyle = {17, 5, 4, true};
constexpr ColumnStyle kTableStyle = {36, 6, 2, false};

// --- Where a file cut short ends ------------------------------------------------------

constexpr const char* kEndsInHeader = "  *** The file ends at offset %lu, inside the header: the fields after it show 0. ***\n";
constexpr const char* kEndsInRecordHeader =
    "  *** The file ends at offset %lu, inside this record's header: the fields after it show 0. ***\n";
constexpr const char* kEndsInRecordData =
    "  *** The file ends at offset %lu: %lu of this record's %u data bytes lie inside it. ***\n";
constexpr const char* kEndsInTable =
    "  *** The file ends at offset %lu, inside this table: %d of its 128 slots lie inside it. ***\n";
constexpr const char* kRunsPastEnd = "  (runs past the end of the file)";
// A structure that begins at or past the end, in place of what it holds.
constexpr const char* kTablePastEnd = "  *** The table at offset %lu lies past the end of the file at %lu. ***\n";
constexpr const char* kRecordPastEnd = "  *** The record at offset %lu lies past the end of the file at %lu. ***\n";

// --- The listing and the deleted records -------------------------------------------

constexpr const char* kListingTitle = "Sorted by occurrence:\n\n";
constexpr const char* kListingColumns =
    "Group                    Type                              offset  length\n"
    "-----------------------  --------------------------------  ------  ------\n";

constexpr const char* kNoDeleted = "No Deleted Records.\n\n";
constexpr const char* kDeletedTitle = "Deleted Records:\n\n";
constexpr const char* kDeletedColumns =
    "  Position  Record ID          Status  Next     Prevous  Length \n"
    "  --------  -----------------  ------  -------  -------  -------\n";
constexpr const char* kDeletedRow = "  %-7lu   %-7lu  (0x%04lx)  0x%04x  %-7lu  %-7lu  %lu\n";

// --- The comparison --------------------------------------------------------------------

constexpr const char* kComparing = "Comparing: %s\n     with: %s\n\n";
constexpr const char* kHeaderDiffers = "File header\n";
constexpr const char* kHeaderDifference = "  %-24s%ld  ->  %ld\n";
constexpr const char* kCompareTitle = "%s (%s), table %u, slot %u%s\n";
constexpr const char* kOnlyInFirst = ": only in the configuration file";
constexpr const char* kOnlyInSecond = ": only in the other file";
constexpr const char* kCutShortInFirst = ": runs past the end of the configuration file";
constexpr const char* kCutShortInSecond = ": runs past the end of the other file";
constexpr const char* kCompareColumns = "  OFFSET   OTHER    DESCRIPTION             VALUE  ->  OTHER VALUE\n";
constexpr const char* kNoField = "(none)";
constexpr const char* kBlock = "(%u bytes)";

// --- The check ------------------------------------------------------------------------

constexpr const char* kProblemLine = "  %-7lu  %s: %s\n";
constexpr const char* kRepairedLine = "           repaired: %s\n";
constexpr const char* kWouldRepairLine = "           would be repaired: %s\n";
constexpr const char* kLeftLine = "           left: %s\n";

// True when every byte of the text is printable ASCII, so it goes out as it is.
bool printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}


}  // namespace

// --- Fields ----------------------------------------------------------------------------

void TextPrinter::write_name(Output& out, const Note& note, std::uint8_t gap, bool keeps_room) {
  if (note.count > 0) {
    out.blanks(gap);
    out.put('(');
    for (std::uint8_t i = 0; i < note.count; ++i) {
      if (i > 0) out.write(joiner_text(note.joiner));
      out.write(note.parts[i]);
    }
    out.put(')');
  } else if (keeps_room) {
    out.blanks(gap);
  }
}

namespace {

// Printable ASCII goes out as it is; any other byte as its Windows-1252
// character in UTF-8, a control character in caret notation (^[ for ESC, ^?
// for DEL) and a byte the code page leaves undefined as <81>, so that no
// byte of the file can act on the terminal.
void write_file_text(Output& out, std::string_view text) {
  std::size_t plain = 0;
  while (plain < text.size() && text[plain] >= 0x20 && text[plain] < 0x7F) ++plain;
  out.write(text.substr(0, plain));
  for (std::size_t i = plain; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out.put(static_cast<char>(byte));
    } else if (byte < 0x20 || byte == 0x7F) {
      out.put('^');
      out.put(static_cast<char>(byte ^ 0x40));
    } else if (const std::uint32_t c = windows1252_code_point(byte); c != 0) {
      char utf8[4];
      out.write(std::string_view(utf8, utf8_encode(c, utf8)));
    } else {
      out.put('<');
      out.write_hex(byte, 2);
      out.put('>');
    }
  }
}

// A number's value as its row shows it, at p; returns the end.
char* put_number(char* p, const FieldRow& row, std::int64_t number) {
  const auto bits = static_cast<std::uint64_t>(number);
  switch (row.shown) {
    case Shown::Hex:
      return put_hex(p, bits);
    case Shown::Hex0x:
      p[0] = '0';
      p[1] = 'x';
      return put_hex(p + 2, bits);
    case Shown::Binary: {
      const unsigned digits = kind_traits(row.kind).width * 8u;
      for (unsigned i = 0; i < digits; ++i) p[i] = ((bits >> (digits - 1 - i)) & 1u) != 0 ? '1' : '0';
      return p + digits;
    }
    case Shown::IdWithHex:
      p = put_signed(p, number);
      std::memcpy(p, "  (0x", 5);
      p = put_hex(p + 5, bits & 0xFFFF, 4);
      *p++ = ')';
      return p;
    default:
      return put_signed(p, number);
  }
}

// A packed date's or time's text at p; returns the end.
char* put_packed(char* p, std::size_t (*packed)(std::uint32_t, char (&)[32]), std::int64_t number) {
  char text[32];
  const std::size_t n = packed(static_cast<std::uint32_t>(number), text);
  std::memcpy(p, text, n);
  return p + n;
}

// TextPrinter::put_value, inline in the dump line.
[[gnu::always_inline]] inline char* format_value(Output& out, char* p, const Field& f) {
  constexpr std::size_t kRoom = TextPrinter::kValueRoom;
  const FieldRow& row = *f.row;
  switch (row.kind) {
    case FieldKind::None:
      return p;
    case FieldKind::Text: {
      const bool quoted = row.shown == Shown::Quoted;
      if (f.text.size() + 3 <= kRoom && printable_ascii(f.text)) {
        // A short text of printable characters goes into the room too.
        if (quoted) *p++ = '"';
        std::memcpy(p, f.text.data(), f.text.size());
        p += f.text.size();
        if (quoted) *p++ = '"';
      } else {
        out.commit(p);
        if (quoted) out.put('"');
        write_file_text(out, f.text);
        if (quoted) out.put('"');
        p = out.reserve(kRoom + 1);
      }
      break;
    }
    case FieldKind::Date:
      p = put_packed(p, packed_date, f.number);
      std::memcpy(p, "   (0x", 6);
      p = put_hex(p + 6, static_cast<std::uint32_t>(f.number));
      *p++ = ')';
      break;
    case FieldKind::Time:
      p = put_packed(p, packed_time, f.number);
      break;
    default:
      p = put_number(p, row, f.number);
      break;
  }
  const TextStyle& style = text_style(row.style);
  if (f.note.count == 0 && !style.keeps_room) return p;
  out.commit(p);
  TextPrinter::write_name(out, f.note, name_gap(style, f.number), style.keeps_room);
  return out.reserve(kRoom + 1);
}

}  // namespace

char* TextPrinter::put_value(Output& out, char* p, const Field& f) { return format_value(out, p, f); }

// The offset's digits at p, and blanks after them to 16 bytes; returns the
// end of the digits.
char* TextPrinter::put_offset(char* p, std::uint32_t offset) {
  const std::uint32_t low = shown_offset_ % 100;
  if (offset >= shown_offset_ && offset - shown_offset_ < 100 - low && shown_offset_digits_ >= 2) {
    // Only the last two digits change.
    const std::uint32_t pair = (low + (offset - shown_offset_)) * 2;
    shown_offset_text_[shown_offset_digits_ - 2] = kDigitPairs[pair];
    shown_offset_text_[shown_offset_digits_ - 1] = kDigitPairs[pair + 1];
  } else {
    std::memset(shown_offset_text_, ' ', sizeof shown_offset_text_);
    shown_offset_digits_ = static_cast<unsigned>(put_decimal(shown_offset_text_, offset) - shown_offset_text_);
  }
  shown_offset_ = offset;
  std::memcpy(p, shown_offset_text_, sizeof shown_offset_text_);
  return p + shown_offset_digits_;
}

void TextPrinter::field(const Field& f) {
  const FieldRow& row = *f.row;
  // The offset, the length, the description and a number's value in their
  // columns, written over a run of blanks straight into the buffer.
  const std::size_t label = row.label_size;
  const bool in_place = label <= kMaxLabelInPlace;
  char* const line = out_.reserve(kNumbersRoom + std::max(in_place ? label : 0, kLabelWidth) + kValueRoom + 1);
  std::memset(line, ' ', kNumbersRoom + kLabelWidth);
  char* p = std::max(put_offset(line + 2, f.offset), line + 2 + kOffsetWidth) + 2;
  char* const length_at = p;
  p = std::max(put_decimal(length_at, f.length), length_at + kLengthWidth) + 3;
  if (!in_place) {
    out_.commit(p);
    out_.write_left(row.label, row.kind == FieldKind::None ? 0 : kLabelWidth);
    p = out_.reserve(kValueRoom + 1);
  } else {
    std::memcpy(p, row.label, label);
    p += row.kind == FieldKind::None ? label : std::max(label, kLabelWidth);
  }
  // A block without a value shows its description alone.
  if (row.kind != FieldKind::None) p = format_value(out_, p, f);
  *p++ = '\n';
  out_.commit(p);
  if (row.kind == FieldKind::None || row.style == StyleKey::Plain) return;
  const TextStyle& style = text_style(row.style);
  for (const char* legend_line : style.legend) {
    out_.blanks(kValueColumn);
    out_.write(legend_line);
    out_.put('\n');
  }
  if (style.blank_line_after) out_.put('\n');
}

// The blank lines between the parts of a record: between two font entries,
// two controls or two columns; before every pane and slider; before the
// first control text.
void TextPrinter::begin_group(GroupKind kind, std::uint32_t index) {
  bool blank = false;
  switch (kind) {
    case GroupKind::FontEntry:
    case GroupKind::Control:
    case GroupKind::Column:
      blank = index > 0;
      break;
    case GroupKind::Pane:
    case GroupKind::Slider:
      blank = true;
      break;
    case GroupKind::ControlText:
      blank = !text_shown_;
      text_shown_ = true;
      break;
    case GroupKind::IndexEntry:
    case GroupKind::Slot:
    case GroupKind::DeletedRecord:
      break;
  }
  if (blank) out_.put('\n');
}

// --- The run -------------------------------------------------------------------------------

void TextPrinter::write_banner(Output& out) { out.write(kBanner); }

void TextPrinter::begin(Command command) {
  command_ = command;
  if (banner_) out_.write(kBanner);
}

// A file as its report names it: standard input has no name of its own.
static std::string file_name(std::string_view path) {
  return path == "-" ? std::string("(standard input)") : shown_name(path);
}

void TextPrinter::file(std::string_view path) {
  path_ = file_name(path);
  const char* line = kViewing;
  switch (command_.heading) {
    case Heading::Viewing:
      break;
    case Heading::Checking:
      line = kChecking;
      break;
    case Heading::Repairing:
      line = kRepairing;
      break;
    case Heading::Changing:
      line = kChanging;
      break;
  }
  out_.printf(line, path_.c_str());
}

void TextPrinter::plan_lines(Output& out, const WritePlan& plan, const FileHeader& header) const {
  out.printf(kPlanTitle, path_.c_str(), static_cast<unsigned long>(plan.changes.size()),
             static_cast<unsigned long>(plan_bytes(plan)));
  for (const PlanChange& c : plan.changes) {
    out.printf(kPlanChange, static_cast<unsigned long>(c.offset), static_cast<unsigned long>(c.new_bytes.size()),
               change_what(plan, c, header).c_str(), change_reason(c).c_str());
    out.printf(kPlanBytes, hex_bytes(c.old_bytes, kPlanBytesShown).c_str(),
               hex_bytes(c.new_bytes, kPlanBytesShown).c_str());
  }
}

void TextPrinter::plan(const WritePlan& plan, const FileHeader& header) {
  plan_lines(out_, plan, header);
  out_.put('\n');
}

void TextPrinter::end(const RunOutcome& outcome) {
  if (outcome.message) out_.write(message_words(*outcome.message, outcome.args));
  out_.write(plan_text_);
}

// --- The structure report ---------------------------------------------------------------

namespace {

void structure_line(Output& out, std::span<const Field> fields, const ColumnStyle& style) {
  constexpr std::size_t kValueRoom = TextPrinter::kValueRoom;
  if (fields.empty()) return;
  const Field& first = fields.front();
  out.blanks(4);
  out.write_unsigned(first.offset, kPositionWidth);
  out.blanks(kAfterPosition);
  // A line holds at most two fields; a value worked out rather than read
  // has no length of its own.
  fields = fields.first(std::min<std::size_t>(fields.size(), 2));
  char sizes[2 * (kMaxDigits + 1)];
  char* end = sizes;
  for (const Field& f : fields) {
    if (f.length == 0) continue;
    if (end != sizes) *end++ = '+';
    end = put_decimal(end, f.length);
  }
  out.write_left(std::string_view(sizes, static_cast<std::size_t>(end - sizes)), kSizeWidth);
  out.blanks(kAfterSize);
  if (first.row->kind == FieldKind::None) {
    // A block without a value shows its description alone.
    out.write(first.row->label);
    out.put('\n');
    return;
  }
  out.write_left(first.row->label, style.label_width);
  out.blanks(kAfterLabel);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    const bool last = i + 1 == fields.size();
    if (i > 0 && style.second_named) {
      out.write(f.row->label);
      out.put('=');
    }
    char* const start = out.reserve(kValueRoom + style.first_value_width + style.after_first_value + 1);
    char* p = TextPrinter::put_value(out, start, f);
    if (last) {
      *p++ = '\n';
    } else {
      // A number without a name stays where it was written, so its width
      // is known.
      const bool in_place = kind_traits(f.row->kind).number && f.note.count == 0 &&
                            !text_style(f.row->style).keeps_room;
      const auto width = in_place ? static_cast<std::size_t>(p - start) : style.first_value_width;
      const std::size_t pad = (width < style.first_value_width ? style.first_value_width - width : 0) +
                              style.after_first_value;
      std::memset(p, ' ', pad);
      p += pad;
    }
    out.commit(p);
  }
}

}  // namespace

void TextPrinter::file_header(HeaderBytes header, std::optional<std::uint64_t> file_ends) {
  out_.write(kHeaderTitle);
  if (file_ends) out_.printf(kEndsInHeader, static_cast<unsigned long>(*file_ends));
  out_.printf(kHeaderLength, 116);
  out_.write(kHeaderColumns);
  FieldLines lines([this](std::span<const Field> fields, std::optional<std::uint32_t>) {
    structure_line(out_, fields, kHeaderStyle);
  });
  emit_file_header_head(lines, header);
  out_.write(kIndexColumns);
  emit_group_index(lines, header);
  out_.put('\n');
  emit_file_header_tail(lines, header);
  out_.write(kHeaderEnd);
}

void TextPrinter::table_section(const TableSection& s) {
  const TableNames names = table_names(s.table);
  if (names.mobile_group != nullptr) {
    out_.printf(kTableHeadingPaired, names.group, names.mobile_group);
  } else {
    out_.printf(kTableHeadingSingle, names.group);
  }
  out_.printf(kTableLength, names.group, static_cast<long>(s.length));
  if (!s.present) {
    // The header names no table here.
    out_.write("\f");
    return;
  }
  out_.write(kSlotHeading);
  if (s.past_end && s.file_ends) {
    out_.printf(kTablePastEnd, static_cast<unsigned long>(s.at), static_cast<unsigned long>(*s.file_ends));
    out_.printf(kTableEnd, 776);
    return;
  }
  FieldLines lines([this](std::span<const Field> fields, std::optional<std::uint32_t>) {
    structure_line(out_, fields, kTableStyle);
  });
  emit_group_table(lines, s.table, s.at, s.bytes);
  if (s.file_ends) out_.printf(kEndsInTable, static_cast<unsigned long>(*s.file_ends), s.slots_inside);
  out_.printf(kTableEnd, 776);
}

void TextPrinter::listing(std::span<const IndexEntry> records, std::optional<std::uint64_t> header_file_ends) {
  out_.write(kListingTitle);
  out_.write(kListingColumns);
  if (header_file_ends) out_.printf(kEndsInHeader, static_cast<unsigned long>(*header_file_ends));
  for (const IndexEntry& e : records) {
    const DisplayNames names = record_display_names(e.table, e.slot);
    // "%-23s  %-32s  %-6lu  %-4u+%u", column by column: a listing is most of
    // what /l does.
    out_.write_left(names.group != nullptr ? names.group : "(null)", 23);
    out_.blanks(2);
    out_.write_left(names.type != nullptr ? names.type : "(null)", 32);
    out_.blanks(2);
    out_.write_unsigned(e.offset, 6);
    out_.blanks(2);
    out_.write_unsigned(e.length, 4);
    out_.put('+');
    out_.write_unsigned(RECORD_HEADER_SIZE);
    if (e.past_end) out_.write(kRunsPastEnd);
    out_.put('\n');
  }
  out_.write("\f");
}

// --- Record dumps ------------------------------------------------------------------------------

void TextPrinter::record_title(const IndexEntry& e) {
  const DisplayNames names = record_display_names(e.table, e.slot);
  char title[128];
  const int n = std::snprintf(title, sizeof title, kTitle, names.group, names.type);
  const int pad = n < 78 ? (78 - n) / 2 : 0;
  out_.write("\n");
  out_.write(kRule);
  out_.printf("%*s%s\n", pad, "", title);
  out_.write(kRule);
}

void TextPrinter::record_begin(const IndexEntry& e, RecordHeaderBytes h, std::optional<std::uint64_t> file_ends) {
  text_shown_ = false;
  record_title(e);
  out_.write(kHeaderRecord);
  out_.write(kColumns);
  if (file_ends) out_.printf(kEndsInRecordHeader, static_cast<unsigned long>(*file_ends));
  emit_record_header(*this, h, e.offset);
  out_.write(kRule);
  out_.write(kDataRecord);
  out_.write(kColumns);
}

void TextPrinter::record_data_cut(std::uint64_t file_ends, std::uint64_t inside, std::uint32_t length) {
  out_.printf(kEndsInRecordData, static_cast<unsigned long>(file_ends), static_cast<unsigned long>(inside),
              static_cast<unsigned>(length));
}

void TextPrinter::record_end() {
  out_.write(kRule);
  out_.write("\f");
}

void TextPrinter::record_past_end(const IndexEntry& e, std::uint64_t file_ends) {
  record_title(e);
  out_.printf(kRecordPastEnd, static_cast<unsigned long>(e.offset), static_cast<unsigned long>(file_ends));
  record_end();
}

// --- Deleted records -------------------------------------------------------------------------

void TextPrinter::deleted_begin(bool any) {
  if (!any) {
    out_.write(kNoDeleted);
    return;
  }
  out_.write(kDeletedTitle);
  out_.write(kDeletedColumns);
}

void TextPrinter::deleted_record(std::uint32_t position, RecordHeaderBytes header, std::uint32_t block_length,
                                 bool) {
  // The row's fields in order: the position, the record ID (shown also in
  // hexadecimal), the status, the next and prev links and the length.
  FieldLines lines([this](std::span<const Field> f, std::optional<std::uint32_t>) {
    if (f.size() != 6) return;
    const auto n = [&f](std::size_t i) { return static_cast<unsigned long>(f[i].number); };
    out_.printf(kDeletedRow, n(0), n(1), n(1), static_cast<unsigned>(f[2].number), n(3), n(4), n(5));
  });
  emit_deleted_record(lines, position, header, block_length);
}

void TextPrinter::deleted_end() { out_.write("\f"); }

// --- The check ----------------------------------------------------------------------------------

void TextPrinter::problem(const Problem& p) {
  const std::string structure = structure_words(p.subject);
  const std::string words = problem_words(p);
  out_.printf(kProblemLine, static_cast<unsigned long>(p.offset), structure.c_str(), words.c_str());
}

void TextPrinter::repair(const Problem& p, const RepairLine& line) {
  problem(p);
  switch (line.state) {
    case RepairState::Repaired:
      out_.printf(kRepairedLine, line.action.c_str());
      break;
    case RepairState::WouldRepair:
      out_.printf(kWouldRepairLine, line.action.c_str());
      break;
    case RepairState::Left:
      out_.printf(kLeftLine, line.reason.c_str());
      break;
  }
}

// A repair's plan follows its count line, after a blank line.
void TextPrinter::repair_plan(const WritePlan& plan, const FileHeader& header, bool shown) {
  if (!shown) return;
  StringSink text;
  Output out(&text);
  out.put('\n');
  plan_lines(out, plan, header);
  out.flush();
  plan_text_ = std::move(text.text);
}

// --- The comparison --------------------------------------------------------------------------

void TextPrinter::write_compared_value(const Field& f) {
  if (f.row->kind == FieldKind::None) {
    out_.printf(kBlock, static_cast<unsigned>(f.length));
    return;
  }
  if (!scratch_) {
    scratch_sink_ = std::make_unique<StringSink>();
    scratch_ = std::make_unique<Output>(scratch_sink_.get());
  }
  scratch_->commit(put_value(*scratch_, scratch_->reserve(kValueRoom + 1), f));
  scratch_->flush();
  std::string& text = scratch_sink_->text;
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  out_.write(std::string_view(text.data(), end));
  text.clear();
}

void TextPrinter::comparing(std::string_view first, std::optional<std::uint64_t>, std::string_view second,
                            std::optional<std::uint64_t>) {
  const std::string a = file_name(first), b = file_name(second);
  out_.printf(kComparing, a.c_str(), b.c_str());
}

void TextPrinter::compare_header(const Field& first, const Field& second) {
  if (!header_differs_) out_.write(kHeaderDiffers);
  header_differs_ = true;
  out_.printf(kHeaderDifference, first.row->label, static_cast<long>(first.number), static_cast<long>(second.number));
}

void TextPrinter::compare_title(const IndexEntry& e, const char* suffix) {
  if (header_differs_) out_.put('\n');
  header_differs_ = false;
  const DisplayNames names = record_display_names(e.table, e.slot);
  out_.printf(kCompareTitle, names.group, names.type, static_cast<unsigned>(e.table), static_cast<unsigned>(e.slot),
              suffix);
}

void TextPrinter::compare_record(const IndexEntry* first, const IndexEntry* second) {
  const char* only = second == nullptr ? kOnlyInFirst : first == nullptr ? kOnlyInSecond : "";
  compare_title(first != nullptr ? *first : *second, only);
  if (first != nullptr && second != nullptr) out_.write(kCompareColumns);
}

void TextPrinter::compare_cut_short(const IndexEntry& e, bool in_first) {
  compare_title(e, in_first ? kCutShortInFirst : kCutShortInSecond);
}

void TextPrinter::compare_field(const Field* first, const Field* second) {
  out_.write("  ");
  if (first != nullptr) {
    out_.write_unsigned(first->offset, kOffsetWidth);
  } else {
    out_.write_left("-", kOffsetWidth);
  }
  out_.write("  ");
  if (second != nullptr) {
    out_.write_unsigned(second->offset, kOffsetWidth);
  } else {
    out_.write_left("-", kOffsetWidth);
  }
  out_.write("  ");
  out_.write_left((first != nullptr ? first : second)->row->label, kLabelWidth);
  if (first != nullptr) {
    write_compared_value(*first);
  } else {
    out_.write(kNoField);
  }
  out_.write("  ->  ");
  if (second != nullptr) {
    write_compared_value(*second);
  } else {
    out_.write(kNoField);
  }
  out_.put('\n');
}

void TextPrinter::compare_record_end() { out_.put('\n'); }

void TextPrinter::compare_end() {
  if (header_differs_) out_.put('\n');
  header_differs_ = false;
}

}  // namespace kalvero
