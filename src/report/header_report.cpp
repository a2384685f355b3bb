/*
 * Writes the file header as a fixed text table straight to view.out, without going through the
 * printer. The values come from the store's header_cache, so the header has to be loaded before
 * the call. Positions and lengths are literal text in the formats, except in the index lines,
 * where they are calculated.
 */
#include "format/catalog.h"
#include "report/view.h"

namespace kalvero {

namespace {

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

// The formats use %ld, which needs a long whatever the width of int.
long signed32(std::uint32_t v) { return static_cast<long>(as_signed(v)); }

}  // namespace

void print_header_report(ViewContext& view) {
  Output& out = view.out;
  const FileHeader& h = view.store.header_cache;
  out.write(kHeaderTitle);
  out.printf(kHeaderLength, 116);
  out.write(kHeaderColumns);
  // The signature's two bytes as a text, ending early at a NUL.
  char signature[3] = {static_cast<char>(h.signature & 0xFF), static_cast<char>(h.signature >> 8), '\0'};
  // The low byte comes first: 0x4241 prints as AB.
  out.printf(kSignature, signature);
  // Shown as a signed 16-bit number, so 0xFFFF prints as -1.
  out.printf(kVersion, static_cast<int>(static_cast<std::int16_t>(h.version)));
  out.printf(kRecordCount, signed32(h.record_count));
  out.printf(kDeletedSize, signed32(h.deleted_size));
  out.printf(kFirstRecord, signed32(h.first_record));
  out.printf(kLastRecord, signed32(h.last_record));
  out.printf(kFirstDeleted, signed32(h.first_deleted));

  out.write(kIndexColumns);
  for (int k = 0; k < TABLE_COUNT; ++k) {
    // A group ends where the next one starts, and the last at the first record: starts of 116 and
    // 516 give a length of 400.
    const std::uint32_t end = k == TABLE_COUNT - 1 ? h.first_record : h.group_index[k + 1];
    // Entries are four bytes apart from 24, so the fixed 88 in kNextTable fits only 16 tables. The
    // subtraction is unsigned and wraps if the end lies below the start.
    out.printf(kIndexLine, 24 + 4 * k, group_names[k], signed32(h.group_index[k]),
               signed32(end - h.group_index[k]));
  }
  out.printf(kNextTable, signed32(h.next_table_offset));
  out.write(kUnused);
  // Unlike the values above, printed unsigned.
  out.printf(kHeaderCrc, static_cast<unsigned long>(h.crc));
  out.write(kHeaderEnd);
}

}  // namespace kalvero
