#include "report/text_printer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "format/catalog.h"
#include "format/text_bytes.h"

namespace kalvero {

namespace {

constexpr const char* kDigitPairs = output_detail::kPairs;

// --- The run -------------------------------------------------------------------

// Its last words come from the message table (report/messages.h).
constexpr const char* kBanner = "KALVERO version " KALVERO_VERSION " - Dorvel configuration file utility\n\n";
constexpr const char* kViewing = "Viewing: %s\n\n";
constexpr const char* kChecking = "Checking: %s\n\n";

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
// Room for the numbers before the description, and for a number's value
// (at most 32 binary digits, or a signed number and its hexadecimal).
constexpr std::size_t kNumbersRoom = 2 + kMaxDigits + 2 + kMaxDigits + 3;
constexpr std::size_t kNumberRoom = 64;
// A description up to this long goes into the same room as the numbers.
constexpr std::size_t kMaxLabelInPlace = 256;
static_assert(kNumbersRoom + kMaxLabelInPlace + 1 <= Output::kMaxRoom && kNumberRoom <= Output::kMaxRoom);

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
constexpr const char* kSignature = "    0       2     Signature          %s\n";
constexpr const char* kVersion = "    2       2     Version            %d\n";
constexpr const char* kRecordCount = "    4       4     Number of Recs     %ld\n";
constexpr const char* kDeletedSize = "    8       4     Size of Deleted    %ld\n";
constexpr const char* kFirstRecord = "    12      4     Offset to first    %ld\n";
constexpr const char* kLastRecord = "    16      4     Offset to last     %ld\n";
constexpr const char* kFirstDeleted = "    20      4     Offset to Deleted  %ld\n\n";
constexpr const char* kIndexColumns =
    "    Group Index Table\n"
    "    Pos     Len   Group              Value\n"
    "    ______  ____  _________________  _____\n";
constexpr const char* kIndexLine = "    %-2d      4     %-17s  %-5ld    Length=%ld\n";
constexpr const char* kNextTable = "\n    88      4     Next Table Offset  %ld\n";
constexpr const char* kUnused = "    92      20    Unused\n";
constexpr const char* kHeaderCrc = "    112     4     CRC Value          %lu\n";
constexpr const char* kHeaderEnd = "    ___\n    116\n\f";

constexpr const char* kTableHeadingPaired = "%s Record / %s Record\n";
constexpr const char* kTableHeadingSingle = "%s Record Information\n";
constexpr const char* kTableLength = "  %s Record Length: %ld\n";
constexpr const char* kSlotHeading =
    "    Pos     Len   Type                                  Offset  Length\n"
    "    ______  ____  ____________________________________  ______  ______\n";
constexpr const char* kSlotLine = "    %-5lu   4+2   %-36s  %-6lu  %d\n";
constexpr const char* kReservedLine = "    %-5lu   4     Reserved                              %ld\n";
constexpr const char* kCrcLine = "    %-5lu   4     CRC Value                             %lu\n";
constexpr const char* kTableEnd = "    ___\n    %d\n\f";

// --- Where a file cut short ends ------------------------------------------------------

constexpr const char* kEndsInHeader = "  *** The file ends at offset %lu, inside the header: the fields after it show 0. ***\n";
constexpr const char* kEndsInRecordHeader =
    "  *** The file ends at offset %lu, inside this record's header: the fields after it show 0. ***\n";
constexpr const char* kEndsInRecordData =
    "  *** The file ends at offset %lu: %lu of this record's %u data bytes lie inside it. ***\n";
constexpr const char* kEndsInTable =
    "  *** The file ends at offset %lu, inside this table: %d of its 128 slots lie inside it. ***\n";
constexpr const char* kRunsPastEnd = "  (runs past the end of the file)";

// --- The listing and the deleted records -------------------------------------------

constexpr const char* kListingTitle = "Sorted by occurrence:\n\n";
constexpr const char* kListingColumns =
    "Group                    Type                              offset  length\n"
    "-----------------------  --------------------------------  ------  ------\n";
constexpr const char* kListingLine = "%-23s  %-32s  %-6lu  %-4u+%u";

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
constexpr const char* kCompareColumns = "  OFFSET   OTHER    DESCRIPTION             VALUE  ->  OTHER VALUE\n";
constexpr const char* kNoField = "(none)";
constexpr const char* kBlock = "(%u bytes)";

// --- The check ------------------------------------------------------------------------

constexpr const char* kProblemLine = "  %-7lu  %s: %s\n";

long signed32(std::uint32_t v) { return static_cast<long>(as_signed(v)); }

// True when every byte of the text is printable ASCII, so it goes out as it is.
bool printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}


}  // namespace

// --- Fields ----------------------------------------------------------------------------

void TextPrinter::write_note(Output& out, const Note& note, std::uint8_t gap, bool gap_always) {
  if (note.count > 0) {
    out.blanks(note.gap != 0 ? note.gap : gap);
    out.put('(');
    for (std::uint8_t i = 0; i < note.count; ++i) {
      if (i > 0) out.write(joiner_text(note.joiner));
      out.write(note.parts[i]);
    }
    out.put(')');
  } else if (gap_always) {
    out.blanks(gap);
  }
  out.put('\n');
}

namespace {

// A number's value as its row shows it, at p; returns the end.
char* put_value(char* p, const FieldRow& row, std::int64_t number) {
  const auto bits = static_cast<std::uint64_t>(number);
  switch (row.shown) {
    case Shown::Hex:
      return put_hex(p, bits);
    case Shown::Hex0x:
      p[0] = '0';
      p[1] = 'x';
      return put_hex(p + 2, bits);
    case Shown::Binary: {
      const unsigned digits = kind_width(row.kind) * 8;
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

}  // namespace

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
  char* const line = out_.reserve(kNumbersRoom + std::max(in_place ? label : 0, kLabelWidth) + kNumberRoom + 1);
  std::memset(line, ' ', kNumbersRoom + kLabelWidth);
  char* p = std::max(put_offset(line + 2, f.offset), line + 2 + kOffsetWidth) + 2;
  char* const length_at = p;
  p = std::max(put_decimal(length_at, f.length), length_at + kLengthWidth) + 3;
  if (!in_place) {
    out_.commit(p);
    out_.write_left(row.label, row.kind == FieldKind::None ? 0 : kLabelWidth);
    p = out_.reserve(kNumberRoom + 1);
  } else {
    std::memcpy(p, row.label, label);
    p += row.kind == FieldKind::None ? label : std::max(label, kLabelWidth);
  }
  switch (row.kind) {
    case FieldKind::None:
      *p++ = '\n';
      out_.commit(p);
      return;
    case FieldKind::Text: {
      const bool quoted = row.shown == Shown::Quoted;
      if (f.text.size() + 3 <= kNumberRoom && printable_ascii(f.text)) {
        // A short text of printable characters goes into the room too.
        if (quoted) *p++ = '"';
        std::memcpy(p, f.text.data(), f.text.size());
        p += f.text.size();
        if (quoted) *p++ = '"';
        if (f.note.count == 0 && !row.gap_always) {
          *p++ = '\n';
          out_.commit(p);
          break;
        }
        out_.commit(p);
      } else {
        out_.commit(p);
        if (quoted) out_.put('"');
        write_file_text(f.text);
        if (quoted) out_.put('"');
      }
      write_note(out_, f.note, row.gap, row.gap_always);
      break;
    }
    case FieldKind::Date: {
      out_.commit(p);
      char text[32];
      out_.write(std::string_view(text, packed_date(static_cast<std::uint32_t>(f.number), text)));
      out_.write("   (0x");
      out_.write_hex(static_cast<std::uint32_t>(f.number));
      out_.put(')');
      write_note(out_, f.note, row.gap, row.gap_always);
      break;
    }
    case FieldKind::Time: {
      out_.commit(p);
      char text[32];
      out_.write(std::string_view(text, packed_time(static_cast<std::uint32_t>(f.number), text)));
      write_note(out_, f.note, row.gap, row.gap_always);
      break;
    }
    default:
      p = put_value(p, row, f.number);
      if (f.note.count == 0 && !row.gap_always) {
        *p++ = '\n';
        out_.commit(p);
      } else {
        out_.commit(p);
        write_note(out_, f.note, row.gap, row.gap_always);
      }
      break;
  }
  for (const char* legend_line : row.legend) {
    out_.blanks(kValueColumn);
    out_.write(legend_line);
    out_.put('\n');
  }
  if (row.ends_section) out_.put('\n');
}

// Printable ASCII goes out as it is; any other byte as its Windows-1252
// character in UTF-8, a control character in caret notation (^[ for ESC, ^?
// for DEL) and a byte the code page leaves undefined as <81>, so that no
// byte of the file can act on the terminal.
void TextPrinter::write_file_text(std::string_view text) {
  std::size_t plain = 0;
  while (plain < text.size() && text[plain] >= 0x20 && text[plain] < 0x7F) ++plain;
  out_.write(text.substr(0, plain));
  for (std::size_t i = plain; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out_.put(static_cast<char>(byte));
    } else if (byte < 0x20 || byte == 0x7F) {
      out_.put('^');
      out_.put(static_cast<char>(byte ^ 0x40));
    } else if (const std::uint32_t c = windows1252_code_point(byte); c != 0) {
      char utf8[4];
      out_.write(std::string_view(utf8, utf8_encode(c, utf8)));
    } else {
      out_.put('<');
      out_.write_hex(byte, 2);
      out_.put('>');
    }
  }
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
  }
  if (blank) out_.put('\n');
}

// --- The run -------------------------------------------------------------------------------

void TextPrinter::begin(Command command) {
  command_ = command;
  out_.write(kBanner);
}

void TextPrinter::file(std::string_view path) {
  const std::string p = shown_name(path);
  out_.printf(command_ == Command::Check ? kChecking : kViewing, p.c_str());
}

void TextPrinter::end(const RunOutcome& outcome) {
  if (outcome.message) out_.write(message_words(*outcome.message, outcome.args));
}

// --- The structure report ---------------------------------------------------------------

void TextPrinter::file_header(const FileHeader& h, std::optional<std::uint64_t> file_ends) {
  out_.write(kHeaderTitle);
  if (file_ends) out_.printf(kEndsInHeader, static_cast<unsigned long>(*file_ends));
  out_.printf(kHeaderLength, 116);
  out_.write(kHeaderColumns);
  // The signature's two bytes as a text, ending early at a NUL.
  char signature[3] = {static_cast<char>(h.signature & 0xFF), static_cast<char>(h.signature >> 8), '\0'};
  out_.printf(kSignature, signature);
  out_.printf(kVersion, static_cast<int>(static_cast<std::int16_t>(h.version)));
  out_.printf(kRecordCount, signed32(h.record_count));
  out_.printf(kDeletedSize, signed32(h.deleted_size));
  out_.printf(kFirstRecord, signed32(h.first_record));
  out_.printf(kLastRecord, signed32(h.last_record));
  out_.printf(kFirstDeleted, signed32(h.first_deleted));

  out_.write(kIndexColumns);
  for (int k = 0; k < TABLE_COUNT; ++k) {
    const std::uint32_t end = k == TABLE_COUNT - 1 ? h.first_record : h.group_index[k + 1];
    out_.printf(kIndexLine, 24 + 4 * k, group_names[k], signed32(h.group_index[k]),
                signed32(end - h.group_index[k]));
  }
  out_.printf(kNextTable, signed32(h.next_table_offset));
  out_.write(kUnused);
  out_.printf(kHeaderCrc, static_cast<unsigned long>(h.crc));
  out_.write(kHeaderEnd);
}

void TextPrinter::table_section(const TableSection& s) {
  const int t = s.table;
  if (has_mobile_twin(t)) {
    out_.printf(kTableHeadingPaired, group_names[t], group_names[mobile_twin_group(t)]);
  } else {
    out_.printf(kTableHeadingSingle, group_names[t]);
  }
  out_.printf(kTableLength, group_names[t], static_cast<long>(s.length));
  if (!s.present) {
    // The header names no table here.
    out_.write("\f");
    return;
  }
  out_.write(kSlotHeading);
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    // Only slots read in full are shown.
    if (static_cast<std::size_t>(6 * slot + 6) > s.bytes_read) break;
    const TypeSlot& entry = s.slots->slots[slot];
    out_.printf(kSlotLine, static_cast<unsigned long>(s.at + 6u * static_cast<unsigned>(slot)), slot_name(t, slot),
                static_cast<unsigned long>(entry.offset), static_cast<int>(static_cast<std::int16_t>(entry.length)));
  }
  if (s.bytes_read >= 772) {
    out_.printf(kReservedLine, static_cast<unsigned long>(s.at + 768u), static_cast<long>(as_signed(s.slots->reserved)));
  }
  if (s.bytes_read >= 776) {
    out_.printf(kCrcLine, static_cast<unsigned long>(s.at + 772u), static_cast<unsigned long>(s.slots->crc));
  }
  if (s.file_ends) out_.printf(kEndsInTable, static_cast<unsigned long>(*s.file_ends), s.slots_inside);
  out_.printf(kTableEnd, 776);
}

void TextPrinter::listing(std::span<const IndexEntry> records) {
  out_.write(kListingTitle);
  out_.write(kListingColumns);
  for (const IndexEntry& e : records) {
    const DisplayNames names = record_display_names(e.table, e.slot);
    out_.printf(kListingLine, names.group, names.type, static_cast<unsigned long>(e.offset),
                static_cast<unsigned>(e.length), static_cast<unsigned>(RECORD_HEADER_SIZE));
    if (e.past_end) out_.write(kRunsPastEnd);
    out_.put('\n');
  }
  out_.write("\f");
}

// --- Record dumps ------------------------------------------------------------------------------

void TextPrinter::record_begin(const IndexEntry& e, const RecordHeader& h, std::optional<std::uint64_t> file_ends) {
  text_shown_ = false;
  const DisplayNames names = record_display_names(e.table, e.slot);
  char title[128];
  const int n = std::snprintf(title, sizeof title, kTitle, names.group, names.type);
  const int pad = n < 78 ? (78 - n) / 2 : 0;
  out_.write("\n");
  out_.write(kRule);
  out_.printf("%*s%s\n", pad, "", title);
  out_.write(kRule);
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

// --- Deleted records -------------------------------------------------------------------------

void TextPrinter::deleted_begin(bool any) {
  if (!any) {
    out_.write(kNoDeleted);
    return;
  }
  out_.write(kDeletedTitle);
  out_.write(kDeletedColumns);
}

void TextPrinter::deleted_record(std::uint32_t position, const RecordHeader& r, std::uint32_t block_length) {
  out_.printf(kDeletedRow, static_cast<unsigned long>(position), static_cast<unsigned long>(r.record_id),
              static_cast<unsigned long>(r.record_id), static_cast<unsigned>(r.status),
              static_cast<unsigned long>(r.next), static_cast<unsigned long>(r.prev),
              static_cast<unsigned long>(block_length));
}

void TextPrinter::deleted_end() { out_.write("\f"); }

// --- The check ----------------------------------------------------------------------------------

void TextPrinter::problem(const Problem& p) {
  const std::string structure = structure_words(p.subject);
  const std::string words = problem_words(p);
  out_.printf(kProblemLine, static_cast<unsigned long>(p.offset), structure.c_str(), words.c_str());
}

// --- The comparison --------------------------------------------------------------------------

std::string TextPrinter::shown_value(const Field& f) {
  if (f.row->kind == FieldKind::None) {
    char text[32];
    std::snprintf(text, sizeof text, kBlock, static_cast<unsigned>(f.length));
    return text;
  }
  // The field's own dump line, at offset and length 0 so that the value
  // starts at its column.
  StringSink sink;
  {
    Output out(&sink);
    TextPrinter line(out);
    Field g = f;
    g.offset = 0;
    g.length = 0;
    line.field(g);
  }
  // The value stands after the description's column, or right after a
  // description longer than its column.
  const std::size_t at = kValueColumn - kLabelWidth + std::max(f.row->label_size, kLabelWidth);
  std::string value = sink.text.substr(0, sink.text.find('\n'));
  value = value.size() > at ? value.substr(at) : std::string();
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

void TextPrinter::comparing(std::string_view first, std::optional<std::uint64_t>, std::string_view second,
                            std::optional<std::uint64_t>) {
  const std::string a = shown_name(first), b = shown_name(second);
  out_.printf(kComparing, a.c_str(), b.c_str());
}

void TextPrinter::compare_header(HeaderDifference what, std::uint32_t first, std::uint32_t second) {
  if (!header_differs_) out_.write(kHeaderDiffers);
  header_differs_ = true;
  out_.printf(kHeaderDifference, what == HeaderDifference::RecordCount ? "Number of Recs" : "Size of Deleted",
              signed32(first), signed32(second));
}

void TextPrinter::compare_record(const IndexEntry* first, const IndexEntry* second) {
  if (header_differs_) out_.put('\n');
  header_differs_ = false;
  const IndexEntry& e = first != nullptr ? *first : *second;
  const DisplayNames names = record_display_names(e.table, e.slot);
  const char* only = second == nullptr ? kOnlyInFirst : first == nullptr ? kOnlyInSecond : "";
  out_.printf(kCompareTitle, names.group, names.type, static_cast<unsigned>(e.table), static_cast<unsigned>(e.slot),
              only);
  if (first != nullptr && second != nullptr) out_.write(kCompareColumns);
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
  out_.write(first != nullptr ? shown_value(*first) : kNoField);
  out_.write("  ->  ");
  out_.write(second != nullptr ? shown_value(*second) : kNoField);
  out_.put('\n');
}

void TextPrinter::compare_record_end() { out_.put('\n'); }

void TextPrinter::compare_end() {
  if (header_differs_) out_.put('\n');
  header_differs_ = false;
}

}  // namespace kalvero
