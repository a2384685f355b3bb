// Pieces of the expected report texts, built from the report's own column
// rules (left-justified fields of fixed widths), and a way to run the program
// on a fixture file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "format/catalog.h"
#include "support/fixture.h"
#include "support/run.h"

namespace kalvero::test {

inline const std::string kBanner = "KALVERO version 1.0 - Dorvel configuration file utility\n\n";
inline const std::string kRule80 = std::string(80, '=') + "\n";
inline const std::string kDumpColumns =
    "  OFFSET   LENGTH   DESCRIPTION             VALUE\n"
    "  ______   ______   ___________             ____________________\n";

// `text` followed by blanks up to `width` characters; never cut.
inline std::string pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}
inline std::string pad(unsigned long long value, std::size_t width) { return pad(std::to_string(value), width); }

inline std::string viewing(const std::string& path) { return "Viewing: " + path + "\n\n"; }

// A fixture file written to its own directory, and runs of the program on it.
class FixtureFile {
 public:
  explicit FixtureFile(const std::vector<std::uint8_t>& bytes) : path_(dir_.write("dorvel.cfg", bytes)) {}
  const std::string& path() const { return path_; }
  // The program's arguments followed by the file's path.
  RunResult run(std::vector<std::string> args, FileSystem* files = nullptr) const {
    args.push_back(path_);
    return run_in_process(args, files);
  }
  RunResult run_built(std::vector<std::string> args) const {
    args.push_back(path_);
    return run_binary(args);
  }
  // What every view run prints before its reports.
  std::string lead() const { return kBanner + viewing(path_); }

 private:
  TempDir dir_;
  std::string path_;
};

// One record dump as the reader sees it: blank line, rule, centred title,
// rule, the header block at `at`, the data heading, the decoder's lines and
// the trailer.
struct ExpectedRecord {
  std::string title;
  std::uint32_t at = 0;
  std::uint32_t id = 0;
  std::uint16_t version = 1;
  std::uint16_t status = 0;
  std::uint32_t next = 0;
  std::uint32_t prev = 0;
  std::uint32_t crc = 0;
  std::string data_lines = "";
  // The lines that say where a file cut short ends, when it ends inside the
  // record's header or data (see ends_in_record_header, ends_in_record_data).
  std::string header_cut = "";
  std::string data_cut = "";
};

inline std::string ends_in_record_header(std::uint64_t at) {
  return "  *** The file ends at offset " + std::to_string(at) +
         ", inside this record's header: the fields after it show 0. ***\n";
}
inline std::string ends_in_record_data(std::uint64_t at, std::uint64_t inside, unsigned length) {
  return "  *** The file ends at offset " + std::to_string(at) + ": " + std::to_string(inside) + " of this record's " +
         std::to_string(length) + " data bytes lie inside it. ***\n";
}
inline std::string ends_in_table(std::uint64_t at, int slots) {
  return "  *** The file ends at offset " + std::to_string(at) + ", inside this table: " + std::to_string(slots) +
         " of its 128 slots lie inside it. ***\n";
}
inline std::string ends_in_header(std::uint64_t at) {
  return "  *** The file ends at offset " + std::to_string(at) + ", inside the header: the fields after it show 0. ***\n";
}
inline const std::string kRunsPastEnd = "  (runs past the end of the file)";
// A structure that begins at or past the end of the file.
inline std::string record_lies_past_end(std::uint64_t at, std::uint64_t file_ends) {
  return "  *** The record at offset " + std::to_string(at) + " lies past the end of the file at " +
         std::to_string(file_ends) + ". ***\n";
}
inline std::string table_lies_past_end(std::uint64_t at, std::uint64_t file_ends) {
  return "  *** The table at offset " + std::to_string(at) + " lies past the end of the file at " +
         std::to_string(file_ends) + ". ***\n";
}

inline std::string header_line(std::uint32_t at, const char* width, const char* description,
                               const std::string& value) {
  return "  " + pad(at, 7) + "  " + pad(width, 9) + pad(description, 24) + value + "\n";
}

inline std::string hex4(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%04x", v);
  return b;
}

// A record dump's first lines: a blank line and the centred title between rules.
inline std::string record_title_text(const std::string& title) {
  return "\n" + kRule80 + std::string((78 - title.size()) / 2, ' ') + title + "\n" + kRule80;
}

inline std::string record_text(const ExpectedRecord& r) {
  // Positions of the header fields are 32-bit file offsets.
  const auto plus = [&](std::uint32_t n) { return static_cast<std::uint32_t>(r.at + n); };
  return record_title_text(r.title) + "HEADER RECORD\n" + kDumpColumns + r.header_cut +
         header_line(r.at, "4", "Record ID", std::to_string(r.id) + "  (0x" + hex4(r.id & 0xFFFF) + ")") +
         header_line(plus(4), "2", "Version", std::to_string(r.version)) +
         header_line(plus(6), "2", "Status", std::to_string(r.status)) +
         header_line(plus(8), "4", "Next Record", std::to_string(r.next)) +
         header_line(plus(12), "4", "Prev Record", std::to_string(r.prev)) +
         header_line(plus(16), "4", "CRC", std::to_string(r.crc)) + kRule80 + "DATA RECORD\n" + kDumpColumns +
         r.data_lines + r.data_cut + kRule80 + "\f";
}

// The dump of a record whose header begins at or past the end of the file:
// its title, the line that says so and the closing rule.
inline std::string record_past_end_text(const std::string& title, std::uint64_t at, std::uint64_t file_ends) {
  return record_title_text(title) + record_lies_past_end(at, file_ends) + kRule80 + "\f";
}

// The record listing, from rows already laid out.
inline std::string listing_text(const std::string& rows) {
  return "Sorted by occurrence:\n\n"
         "Group                    Type                              offset  length\n"
         "-----------------------  --------------------------------  ------  ------\n" +
         rows + "\f";
}

// Lines of a group table section, laid out by their columns: position (5,
// wider when needed), name (36), offset (6) and the length as stored.
inline std::string slot_line(std::uint32_t pos, const std::string& name, std::uint32_t offset, int length) {
  return "    " + pad(pos, 5) + "   4+2   " + pad(name, 36) + "  " + pad(offset, 6) + "  " + std::to_string(length) +
         "\n";
}
inline std::string reserved_line(std::uint32_t pos, long value) {
  return "    " + pad(pos, 5) + "   4     Reserved" + std::string(30, ' ') + std::to_string(value) + "\n";
}
inline std::string crc_line(std::uint32_t pos, unsigned long value) {
  return "    " + pad(pos, 5) + "   4     CRC Value" + std::string(29, ' ') + std::to_string(value) + "\n";
}
inline const std::string kSlotHeading =
    "    Pos     Len   Type                                  Offset  Length\n"
    "    ______  ____  ____________________________________  ______  ______\n";
inline const std::string kTableEnd = "    ___\n    776\n\f";

// The type a slot line names, by the table's family of names.
inline std::string name_or_null(const char* name) { return name[0] == '\0' ? "(null)" : name; }
inline std::string options_slot_name(int s) { return s <= 36 ? name_or_null(type_names[s]) : "(null)"; }
inline std::string paired_table_slot_name(int s) { return name_or_null(type_names[37 + s]); }  // tables 1 to 6
inline std::string single_table_slot_name(int s) {                                             // tables 7 to 15
  return (s & 8) != 0 ? "(null)" : name_or_null(type_names[37 + s]);
}

// Every slot line of a table at `at` whose first `slots` slots were read;
// all slots empty except those in `filled` (slot -> offset, length).
struct Filled {
  int slot;
  std::uint32_t offset;
  int length;
};
inline std::string slot_lines(std::uint32_t at, int slots, std::string (*name)(int), const std::vector<Filled>& filled) {
  std::string text;
  for (int s = 0; s < slots; ++s) {
    std::uint32_t offset = 0;
    int length = 0;
    for (const Filled& f : filled) {
      if (f.slot == s) offset = f.offset, length = f.length;
    }
    text += slot_line(at + 6 * s, name(s), offset, length);
  }
  return text;
}

}  // namespace kalvero::test
